#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "toolkit/core/Codecs.h"
#include "toolkit/events/EventDelegate.h"
#include "tween/Ease.h"

namespace prelude {

// A component that animates one property of its object from `from` to `to` while it is enabled.
// It waits `delay` seconds after it is enabled, then runs for `duration` seconds along its ease
// curve: once (then it disables itself and runs onFinished), in a loop, or back and forth.
// Disabling pauses it; ResetToBeginning puts it back at the start, so "reset and enable" replays it.
class UITweener : public Component {
public:
    enum class Style : int { Once, Loop, PingPong };

    Style style = Style::Once;
    Ease ease = Ease::Linear;
    float duration = 1;
    float delay = 0;
    bool ignoreTimeScale = true;
    std::vector<EventDelegate> onFinished;

    // 0 at `from`, 1 at `to` (before the ease).
    float tweenFactor() const { return factor_; }
    void set_tweenFactor(float factor);
    bool playingForward() const { return direction_ > 0; }

    void ResetToBeginning();
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    // Sets the direction and enables the tweener.
    void Play(bool forward);
    // Applies the value at this factor now.
    void Sample(float factor, bool isFinished);
    // The tweener whose onFinished handlers are running.
    static UITweener* current();

protected:
    template <class T>
    static void DescribeTweenerFields(FieldList<T>& f) {
        BaseField(f, "style", &UITweener::style);
        BaseField(f, "ease", &UITweener::ease);
        BaseField(f, "duration", &UITweener::duration);
        BaseField(f, "delay", &UITweener::delay);
        BaseField(f, "ignoreTimeScale", &UITweener::ignoreTimeScale);
        BaseField(f, "onFinished", &UITweener::onFinished);
    }
    // Apply the eased factor (0 = from, 1 = to; ease curves may overshoot).
    virtual void OnUpdate(float factor, bool isFinished) = 0;
    void OnEnable() override { started_ = false; }
    void Update() override;

private:
    float factor_ = 0;
    float direction_ = 1;
    bool started_ = false;
    double startTime_ = 0;
};

template <>
struct EnumNames<UITweener::Style> {
    static constexpr std::array<std::string_view, 3> names{"Once", "Loop", "PingPong"};
};

}  // namespace prelude
