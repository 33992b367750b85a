#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "toolkit/core/Codecs.h"
#include "toolkit/events/EventDelegate.h"

namespace prelude {

class UIWidget;

// A bar that shows a value from 0 to 1 by drawing that part of its foreground widget. The
// foreground keeps its full size (what is measured for layout); only what is drawn changes.
class UIProgressBar : public Component {
public:
    enum class FillDirection : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<UIWidget> foregroundWidget;
    FillDirection fillDirection = FillDirection::LeftToRight;
    std::vector<EventDelegate> onChange;

    static void DescribeFields(auto& f);

    float value() const { return value_; }
    // Clamped to 0..1; NaN counts as 0. Handlers run when the value changes.
    void set_value(float value);
    // The bar being changed while its handlers run.
    static UIProgressBar* current();
    // Applies the value to the foreground again (after the foreground was replaced).
    void ForceUpdate();

protected:
    void Awake() override { ForceUpdate(); }

private:
    float value_ = 1;
};

template <>
struct EnumNames<UIProgressBar::FillDirection> {
    static constexpr std::array<std::string_view, 4> names{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
};

void UIProgressBar::DescribeFields(auto& f) {
    f("foregroundWidget", &UIProgressBar::foregroundWidget)("fillDirection", &UIProgressBar::fillDirection)(
        "onChange", &UIProgressBar::onChange);
    f.Property("value", &UIProgressBar::value, &UIProgressBar::set_value);
}

}  // namespace prelude
