#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "toolkit/core/Codecs.h"
#include "toolkit/events/EventDelegate.h"
#include "toolkit/events/UIEventReceiver.h"

namespace prelude {

class UIWidget;

// A clickable widget: runs its onClick handlers when clicked, and tints the widget of its
// tween target (its own object by default) while hovered, pressed or disabled.
class UIButton : public Component, public UIEventReceiver {
public:
    std::vector<EventDelegate> onClick;
    Ref<SceneObject> tweenTarget;
    Color hover{0.88f, 0.88f, 0.88f, 1};
    Color pressed{0.72f, 0.72f, 0.72f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 1};

    static void DescribeFields(auto& f) {
        f("onClick", &UIButton::onClick)("tweenTarget", &UIButton::tweenTarget)("hover", &UIButton::hover)("pressed", &UIButton::pressed)(
            "disabledColor", &UIButton::disabledColor);
        f.Property("isEnabled", &UIButton::isEnabled, &UIButton::set_isEnabled);
    }

    bool isEnabled() const { return isEnabled_; }
    void set_isEnabled(bool enabled);
    // The button whose click handlers are running; none outside them.
    static UIButton* current();

    void OnHover(bool isOver) override;
    void OnPress(bool isPressed) override;
    void OnClick() override;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    UIWidget* Target() const;
    void Show(Color tint);

    bool isEnabled_ = true;
    bool hovered_ = false;
    bool colorKnown_ = false;
    Color defaultColor_;
};

}  // namespace prelude
