/*
 * Turns hover, press and enabled state into a tint on the target widget. The widget's colour is
 * captured once, in Awake or at the first Show, and each tint multiplies that base, so repeated
 * tints do not add up. A click runs the handlers with this button published through current().
 */
#include "toolkit/widgets/UIButton.h"

#include "engine/core/SceneObject.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {
namespace {
Ref<UIButton> currentButton;
}

UIButton* UIButton::current() { return currentButton.Get(); }

UIWidget* UIButton::Target() const {
    SceneObject* o = tweenTarget ? tweenTarget.Get() : sceneObject();
    return o ? o->GetComponent<UIWidget>() : nullptr;
}

void UIButton::Awake() {
    if (UIWidget* w = Target()) {
        defaultColor_ = w->color();
        colorKnown_ = true;
    }
    if (!isEnabled_) Show(disabledColor);
}

void UIButton::Show(Color tint) {
    UIWidget* w = Target();
    if (!w) return;
    if (!colorKnown_) {
        defaultColor_ = w->color();
        colorKnown_ = true;
    }
    // Alpha stays the widget's: fades of the dialog around the button must not be undone.
    Color c = defaultColor_ * Color{tint.r, tint.g, tint.b, 1};
    c.a = w->color().a;
    w->set_color(c);
}

void UIButton::set_isEnabled(bool enabled) {
    isEnabled_ = enabled;
    // With no object yet only the flag is stored; Awake applies the disabled tint later.
    if (!sceneObject()) return;
    Show(enabled ? (hovered_ ? hover : Color{}) : disabledColor);
}

void UIButton::OnHover(bool isOver) {
    hovered_ = isOver;
    if (isEnabled_) Show(isOver ? hover : Color{});
}

void UIButton::OnPress(bool isPressed) {
    // Releasing falls back to the hover tint while the pointer is still over the button.
    if (isEnabled_) Show(isPressed ? pressed : hovered_ ? hover : Color{});
}

void UIButton::OnClick() {
    if (!isEnabled_ || !isActiveAndEnabled()) return;
    // Saved so that a click raised inside a handler hands current() back to the outer button.
    Ref<UIButton> previous = currentButton;
    currentButton = this;
    EventDelegate::Execute(onClick);
    currentButton = previous;
}

void UIButton::OnDisable() {
    hovered_ = false;
    // A disabled button keeps its tint, and without a captured colour there is no tint to remove.
    if (isEnabled_ && colorKnown_) Show(Color{});
}

}  // namespace prelude
