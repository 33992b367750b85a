#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "tween/Ease.h"

namespace prelude {

// What a tween drives, as plain accessors so the library knows nothing of the scene graph.
// Scale tweens need the localScale pair, move tweens the localPosition pair. `life` may be left
// empty; when given, the accessors are called only while it reads alive, and once it reads dead
// the tween ends early: nothing more is read or written, and its completion runs, so whoever
// waits for the tween can still finish.
struct TweenTarget {
    std::function<Vec3()> localScale;
    std::function<void(Vec3)> set_localScale;
    std::function<Vec3()> localPosition;
    std::function<void(Vec3)> set_localPosition;
    std::shared_ptr<const ObjectLife> life;
};

class TweenRunner;

namespace detail {
struct TweenLink;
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
    // Runs once, when the tween ends: after the final value has been applied, or at once when its
    // target has died. Killing without completing never runs it.
    Tween& set_onComplete(std::function<void()> onComplete);

    // Stops where it is without completing; with complete = true the final value is applied first
    // (unless the target is no longer alive) and the completion runs.
    void Kill(bool complete = false);
    bool IsActive() const;

private:
    friend class TweenRunner;
    explicit Tween(std::weak_ptr<detail::TweenLink> link) : link_(std::move(link)) {}
    std::weak_ptr<detail::TweenLink> link_;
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
//
// The live tweens sit in one array, advanced in place: a frame allocates nothing and makes one
// call per tween, to its setter (single-axis moves also read the position first).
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
    // onUpdate (any callable taking a float) receives each frame's value; `life` works as in
    // TweenTarget. Throws std::invalid_argument for an empty onUpdate.
    template <class OnUpdate>
    Tween Value(float from, float to, float duration, OnUpdate onUpdate, std::shared_ptr<const ObjectLife> life = {}) {
        std::function<void(Vec3)> set;
        // Wrapped here, where its type is known, so that a frame makes one call, not two.
        if constexpr (!std::is_same_v<OnUpdate, std::nullptr_t>)
            if (Given(onUpdate)) set = [f = std::move(onUpdate)](Vec3 v) { f(v.x); };
        return AddValue(from, to, duration, std::move(set), std::move(life));
    }

    // Negative or NaN frame times count as zero. A call from inside a tween callback is ignored:
    // the frame is already being advanced.
    void Advance(float scaledDeltaTime);
    // Ends every tween without completion.
    void KillAll();
    // Tweens that have neither completed nor been killed.
    std::size_t Count() const;

private:
    friend class Tween;
    enum class Kind : std::uint8_t { Scale, Move, MoveX, MoveY, MoveZ, Value };

    // What a frame reads and writes of a tween, kept small and contiguous.
    struct Slot {
        double elapsed = 0;
        double delay = 0;
        double duration = 0;
        // Once started: the time at which it completes, and 1 / duration.
        double end = 0;
        double rate = 0;
        Vec3 from, to;  // axis and value tweens use only x
        Ease ease = Ease::Unset;
        Kind kind = Kind::Value;
        bool started = false;
        bool finished = false;
        const ObjectLife* life = nullptr;  // kept alive by Cold::life
        std::function<void(Vec3)> set;
    };
    // What only a tween's start, end and handle need.
    struct Cold {
        std::function<Vec3()> get;
        std::shared_ptr<const ObjectLife> life;
        std::shared_ptr<detail::TweenLink> link;
    };

    template <class F>
    static bool Given(const F& f) {
        if constexpr (std::is_constructible_v<bool, const F&> && !std::is_class_v<F>) return f != nullptr;
        else if constexpr (std::is_constructible_v<bool, const F&>) return static_cast<bool>(f);
        else return true;
    }
    Tween AddValue(float from, float to, float duration, std::function<void(Vec3)> set,
                   std::shared_ptr<const ObjectLife> life);
    Tween AddVec3(Kind kind, const std::function<Vec3()>& get, const std::function<void(Vec3)>& set,
                  const TweenTarget& target, Vec3 to, float duration, const char* what);
    Tween Add(Slot slot, Cold cold);
    void Capture(std::size_t i);
    static bool IsAxis(Kind kind) { return kind == Kind::MoveX || kind == Kind::MoveY || kind == Kind::MoveZ; }
    static float& Axis(Vec3& v, Kind kind);
    void ApplyAxis(Slot& s, std::size_t i, float k);
    void End(Slot& s) {
        s.finished = true;
        ended_ = true;
    }
    // Ends a tween, applying its final value when `apply` and the target lives, then running its
    // completion.
    void Finish(Slot& s, Cold& c, bool apply);
    void Merge();
    void Sweep();
    Slot* Find(const detail::TweenLink& link);
    Cold& FindCold(const detail::TweenLink& link);

    // Tweens started since the last Advance wait in the pending lists, so that `slots_` never moves
    // while a callback runs.
    std::vector<Slot> slots_;
    std::vector<Cold> cold_;
    std::vector<Slot> pendingSlots_;
    std::vector<Cold> pendingCold_;
    // Set while tween callbacks may run: Advance is not re-entered and nothing is swept.
    bool busy_ = false;
    // Whether a tween has ended since the last sweep.
    bool ended_ = false;
};

}  // namespace prelude
