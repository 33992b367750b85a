/*
 * Builds the drop-down list as a temporary tree of objects under the UI root and tears it down
 * again. Show creates a panel above the others, holding a backdrop, a background and one row per
 * item. The handlers on these objects lead back to the popup through a weak reference: a row sets
 * the value and closes, the backdrop only closes. The reference to the list's object is also the
 * open state, so Close must clear it before Show can build again.
 */
#include "toolkit/widgets/UIPopupList.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/events/UIEventListener.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UISprite.h"

namespace prelude {
namespace {
Ref<UIPopupList> currentList;

// With a top-left pivot, left and top are the widget's corner, and it extends right and down from
// there.
UIWidget* Place(UIWidget* w, float left, float top, int width, int height, int depth) {
    w->set_pivot(Pivot::TopLeft);
    w->SetDimensions(width, height);
    w->set_depth(depth);
    w->sceneObject()->set_localPosition({left, top, 0});
    return w;
}
}  // namespace

UIPopupList* UIPopupList::current() { return currentList.Get(); }

// The label is refreshed even when the value is the same, but handlers run only on a change and
// only while the component is on an object.
void UIPopupList::set_value(std::string value) {
    bool changed = value != value_;
    value_ = std::move(value);
    if (UILabel* l = label.Get()) l->set_text(value_);
    if (changed && sceneObject() && !onChange.empty()) {
        // A handler may set the value of another list, so the outer list is kept and put back for
        // current().
        Ref<UIPopupList> previous = currentList;
        currentList = this;
        EventDelegate::Execute(onChange);
        currentList = previous;
    }
}

void UIPopupList::OnClick() {
    if (isOpen()) Close();
    else Show();
}

// Does nothing when no list is open, so OnDisable and OnDestroy can both call it. Deactivating
// first hides the list whenever the destruction takes effect.
void UIPopupList::Close() {
    if (SceneObject* list = list_.Get()) {
        list->SetActive(false);
        world().Destroy(list);
    }
    list_ = nullptr;
}

void UIPopupList::Show() {
    SceneObject* self = sceneObject();
    UIRoot* root = UIRoot::Find(self);
    if (isOpen() || items.empty() || !root) return;
    SceneObject* rootObject = root->sceneObject();
    World& w = world();

    int depth = 0;
    // The new panel goes one above the deepest found: panels at 0 and 3 put the list at 4.
    for (auto* p : rootObject->GetComponentsInChildren<UIPanel>(true)) depth = std::max(depth, p->depth());
    SceneObject* list = w.CreateObject("Drop-down List", rootObject);
    list->AddComponent<UIPanel>()->set_depth(depth + 1);
    list_ = list;
    Ref<UIPopupList> self_ = this;

    SceneObject* backdrop = w.CreateObject("Backdrop", list);
    auto* catcher = backdrop->AddComponent<UIWidget>();
    catcher->collider = true;
    // Within the list the backdrop is at -1, the background at 0, rows at 1 and their labels at 2,
    // so the backdrop lies under everything else.
    catcher->set_depth(-1);
    catcher->SetAnchor(rootObject);
    UIEventListener::Get(backdrop)->onPress = [self_](bool down) {
        if (down && self_) self_->Close();
    };

    // This is the popup's own rectangle in the root's space; the list hangs from its lower edge.
    RectF below = UIWidget::TargetRect(*self, rootObject);
    const int itemHeight = fontSize + 10;
    const int width = std::max(int(below.width()), 80);
    const int padding = 4;
    auto* background = w.CreateObject("Background", list)->AddComponent<UISprite>();
    background->set_color(backgroundColor);
    // At font size 16 a row is 26 high, so three items make a background of 3 * 26 + 8 = 86.
    Place(background, below.xMin, below.yMin, width, int(items.size()) * itemHeight + 2 * padding, 0);

    for (std::size_t i = 0; i < items.size(); ++i) {
        float top = below.yMin - float(padding) - float(i * itemHeight);
        SceneObject* row = w.CreateObject("Item " + std::to_string(i), list);
        auto* highlight = row->AddComponent<UISprite>();
        Color off = highlightColor;
        // The row of the present value stays lit at 60% of the highlight's alpha and the others
        // are invisible. Leaving a row with the pointer restores this colour.
        off.a = items[i] == value_ ? highlightColor.a * 0.6f : 0;
        highlight->set_color(off);
        Place(highlight, below.xMin + float(padding), top, width - 2 * padding, itemHeight, 1);

        auto* text = w.CreateObject("Label", row)->AddComponent<UILabel>();
        text->set_text(items[i]);
        text->set_trueTypeFont(trueTypeFont_);
        text->set_bitmapFont(bitmapFont_);
        text->set_fontSize(fontSize);
        text->set_color(textColor);
        text->set_overflowMethod(UILabel::Overflow::ClampContent);
        text->set_pivot(Pivot::Left);
        text->SetDimensions(width - 4 * padding, itemHeight);
        text->set_depth(2);
        // The row's origin is its top-left corner, so half a row down with a left pivot centres
        // the label vertically.
        text->sceneObject()->set_localPosition({float(padding), -float(itemHeight) / 2, 0});

        auto* listener = UIEventListener::Get(row);
        // The handler keeps its own copy of the text, since items may be changed while the list is
        // open.
        std::string item = items[i];
        Ref<UISprite> mark = highlight;
        listener->onHover = [mark, off, on = highlightColor](bool over) {
            if (mark) mark->set_color(over ? on : off);
        };
        listener->onClick = [self_, item] {
            if (!self_) return;
            self_->set_value(item);
            self_->Close();
        };
    }
}

}  // namespace prelude
