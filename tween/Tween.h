#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "tween/Ease.h"

namespace prelude {

// What a tween drives, as plain accessors so the library knows nothing of the scene graph.
// Scale tweens need the localScale pair, move tweens the localPosition pair. `alive` may be left
// empty; when given and it answers false, the tween ends silently: no further get or set, no
// completion, so a tween never touches a destroyed object.
struct TweenTarget {
    std::function<Vec3()> localScale;
    std::function<void(Vec3)> set_localScale;
    std::function<Vec3()> localPosition;
    std::function<void(Vec3)> set_localPosition;
    std::function<bool()> alive;
};

namespace detail {
struct TweenState;
}

// Weak handle to a tween. It may outlive the tween and its runner: once the tween has completed or
// been killed, every setting is ignored and IsActive() answers false. A default handle is "none".
class Tween {
public:
    Tween() = default;

    // Ease, delay and completion may be set until the tween ends; the delay only counts while the
    // tween has not started, since a started tween has already taken its start value.
    Ease ease() const;
    Tween& set_ease(Ease ease);
    float delay() const;
    Tween& set_delay(float seconds);
    // Runs once, after the final value has been applied.
    Tween& set_onComplete(std::function<void()> onComplete);

    // Stops where it is without completing; with complete = true the final value is applied first
    // and the completion runs (unless the target is no longer alive).
    void Kill(bool complete = false);
    bool IsActive() const;

private:
    friend class TweenRunner;
    explicit Tween(std::weak_ptr<detail::TweenState> state) : state_(std::move(state)) {}
    std::weak_ptr<detail::TweenState> state_;
};

// Owns the live tweens of one world. Advance is called once per frame with scaled game time.
//
// Timing: a tween's clock starts at zero when it is created and only Advance moves it. Its start
// value is read on the first Advance at which the delay has passed; it completes on the Advance at
// which delay + duration has passed, within kCompletionEpsilon so that float frame times adding up
// to just under the duration do not cost an extra frame (0.25 s at 1/60 s per frame completes on
// frame 15). A duration of zero or less completes on the first Advance past the delay.
//
// During Advance, tweens run in creation order. A callback may start tweens (they first run on the
// next Advance) and kill any tween (a killed tween that has not run yet this frame does not run).
class TweenRunner {
public:
    static constexpr double kCompletionEpsilon = 1e-4;

    TweenRunner();
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    // Each throws std::invalid_argument when the target lacks the accessors the tween needs.
    Tween Scale(const TweenTarget& target, Vec3 to, float duration);
    Tween MoveLocal(const TweenTarget& target, Vec3 to, float duration);
    Tween MoveLocalX(const TweenTarget& target, float to, float duration);
    Tween MoveLocalY(const TweenTarget& target, float to, float duration);
    Tween MoveLocalZ(const TweenTarget& target, float to, float duration);
    // onUpdate receives each frame's value; `alive` works as in TweenTarget.
    Tween Value(float from, float to, float duration, std::function<void(float)> onUpdate,
                std::function<bool()> alive = {});

    // Negative or NaN frame times count as zero. A call from inside a tween callback is ignored:
    // the frame is already being advanced.
    void Advance(float scaledDeltaTime);
    // Ends every tween without completion.
    void KillAll();
    // Tweens that have neither completed nor been killed.
    std::size_t Count() const;

private:
    Tween Add(std::shared_ptr<detail::TweenState> state);
    void Sweep();

    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
    std::vector<std::shared_ptr<detail::TweenState>> added_;
    bool advancing_ = false;
};

}  // namespace prelude
