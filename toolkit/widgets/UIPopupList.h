#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "toolkit/events/EventDelegate.h"
#include "toolkit/events/UIEventReceiver.h"
#include "toolkit/text/BitmapFont.h"
#include "toolkit/text/Font.h"

namespace prelude {

class UILabel;

// A choice of texts: a click opens the items as a list above everything else of the UI root, a
// click on one makes it the value and closes the list, a press anywhere else just closes it.
// The value shows in `label` when one is set.
class UIPopupList : public Component, public UIEventReceiver {
public:
    std::vector<std::string> items;
    Ref<UILabel> label;
    std::vector<EventDelegate> onChange;
    int fontSize = 16;
    Color textColor{1, 1, 1, 1};
    Color backgroundColor{0.15f, 0.15f, 0.18f, 0.95f};
    Color highlightColor{0.35f, 0.45f, 0.7f, 1};

    static void DescribeFields(auto& f) {
        f("items", &UIPopupList::items)("label", &UIPopupList::label)("onChange", &UIPopupList::onChange)
            .Within("fontSize", &UIPopupList::fontSize, 1, Font::kMaxPixelSize)("textColor", &UIPopupList::textColor)("backgroundColor", &UIPopupList::backgroundColor)(
            "highlightColor", &UIPopupList::highlightColor)("trueTypeFont", &UIPopupList::trueTypeFont_)(
            "bitmapFont", &UIPopupList::bitmapFont_);
        f.Property("value", &UIPopupList::value, &UIPopupList::set_value);
    }

    std::string value() const { return value_; }
    // Shows the value in the label; handlers run when it changes.
    void set_value(std::string value);
    const std::shared_ptr<Font>& trueTypeFont() const { return trueTypeFont_; }
    void set_trueTypeFont(std::shared_ptr<Font> font) { trueTypeFont_ = std::move(font); }
    const std::shared_ptr<BitmapFont>& bitmapFont() const { return bitmapFont_; }
    void set_bitmapFont(std::shared_ptr<BitmapFont> font) { bitmapFont_ = std::move(font); }

    void Clear() { items.clear(); }
    void AddItem(std::string text) { items.push_back(std::move(text)); }
    void Show();
    void Close();
    bool isOpen() const { return bool(list_); }
    // The list being changed while its handlers run.
    static UIPopupList* current();

    void OnClick() override;

protected:
    void OnDisable() override { Close(); }
    void OnDestroy() override { Close(); }

private:
    std::string value_;
    std::shared_ptr<Font> trueTypeFont_;
    std::shared_ptr<BitmapFont> bitmapFont_;
    Ref<SceneObject> list_;
};

}  // namespace prelude
