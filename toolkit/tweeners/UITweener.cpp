/*
 * Moves a factor between 0 and 1 on each Update and hands its eased value to OnUpdate, which the
 * subclasses implement. The first Update after enabling fixes the start time, and the factor
 * stands still until then. A Once tween applies its last value, disables itself and only then runs
 * onFinished, so a handler can start it again.
 */
#include "toolkit/tweeners/UITweener.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace prelude {
namespace {
Ref<UITweener> currentTweener;
}

UITweener* UITweener::current() { return currentTweener.Get(); }

void UITweener::set_tweenFactor(float factor) { factor_ = std::clamp(factor, 0.0f, 1.0f); }

// Playing in reverse, the beginning is factor 1. Clearing started_ makes the delay count anew,
// while the sample shows the starting value at once.
void UITweener::ResetToBeginning() {
    started_ = false;
    factor_ = direction_ < 0 ? 1.0f : 0.0f;
    Sample(factor_, false);
}

void UITweener::Play(bool forward) {
    direction_ = forward ? 1.0f : -1.0f;
    set_enabled(true);
}

void UITweener::Sample(float factor, bool isFinished) {
    float t = std::clamp(factor, 0.0f, 1.0f);
    OnUpdate(ease == Ease::Linear ? t : EaseValue(ease, t), isFinished);
}

void UITweener::Update() {
    const Time& time = world().time();
    double now = ignoreTimeScale ? time.unscaledTime : time.time;
    float delta = float(ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime);
    if (!started_) {
        started_ = true;
        startTime_ = now + delay;
    }
    if (now < startTime_ - 1e-9) return;
    float perSecond = duration > 0 ? 1.0f / duration : 1e6f;
    factor_ += direction_ * perSecond * delta;
    if (style == Style::Loop) {
        // Wrapping keeps the overshoot, so the pace stays even: 1.3 becomes 0.3 and -0.3 becomes
        // 0.7.
        if (factor_ > 1) factor_ -= std::floor(factor_);
        else if (factor_ < 0) factor_ += std::ceil(-factor_);
    } else if (style == Style::PingPong) {
        // The overshoot is reflected instead: 1.3 turns back to 0.7, and -0.3 to 0.3.
        if (factor_ > 1) {
            factor_ = 1 - (factor_ - std::floor(factor_));
            direction_ = -direction_;
        } else if (factor_ < 0) {
            factor_ = -factor_;
            factor_ -= std::floor(factor_);
            direction_ = -direction_;
        }
    }
    if (style == Style::Once && (duration <= 0 || (direction_ > 0 ? factor_ >= 1 : factor_ <= 0))) {
        factor_ = std::clamp(factor_, 0.0f, 1.0f);
        Sample(factor_, true);
        Ref<UITweener> self = this;
        set_enabled(false);
        // Restored afterwards, since a handler may lead to another tweener finishing inside this
        // call.
        Ref<UITweener> previous = currentTweener;
        currentTweener = this;
        EventDelegate::Execute(onFinished);
        currentTweener = previous;
        return;
    }
    Sample(factor_, false);
}

}  // namespace prelude
