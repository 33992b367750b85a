/*
 * Turns a value from 0 to 1 into the part of the foreground widget that is drawn. set_value stores
 * and applies the value before it runs the handlers, so they see the bar already updated.
 */
#include "toolkit/widgets/UIProgressBar.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/UIWidget.h"

namespace prelude {
namespace {
Ref<UIProgressBar> currentBar;
}

UIProgressBar* UIProgressBar::current() { return currentBar.Get(); }

void UIProgressBar::set_value(float value) {
    // NaN is caught first because clamp would let it through, and NaN differs from itself, so each
    // call would count as a change.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    bool changed = value != value_;
    value_ = value;
    ForceUpdate();
    if (changed && sceneObject() && !onChange.empty()) {
        Ref<UIProgressBar> previous = currentBar;
        currentBar = this;
        EventDelegate::Execute(onChange);
        currentBar = previous;
    }
}

void UIProgressBar::ForceUpdate() {
    UIWidget* fg = foregroundWidget.Get();
    if (!fg) return;
    float v = value_;
    switch (fillDirection) {
        case FillDirection::LeftToRight: fg->set_drawRegion({0, 0, v, 1}); break;
        // The filled part hangs on the right edge: a value of 0.25 draws x from 0.75 to 1.
        case FillDirection::RightToLeft: fg->set_drawRegion({1 - v, 0, 1, 1}); break;
        case FillDirection::BottomToTop: fg->set_drawRegion({0, 0, 1, v}); break;
        case FillDirection::TopToBottom: fg->set_drawRegion({0, 1 - v, 1, 1}); break;
    }
}

}  // namespace prelude
