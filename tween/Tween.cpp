#include "tween/Tween.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace prelude {
namespace detail {

enum class TweenKind { Scale, Move, MoveX, MoveY, MoveZ, Value };

struct TweenState {
    TweenKind kind = TweenKind::Value;
    std::function<Vec3()> get;
    std::function<void(Vec3)> set;
    std::function<void(float)> onUpdate;
    std::function<bool()> alive;
    std::function<void()> onComplete;
    // Axis and value tweens use only x.
    Vec3 from, to;
    double duration = 0;
    double delay = 0;
    double elapsed = 0;
    Ease ease = Ease::Unset;
    bool started = false;
    bool finished = false;
};

}  // namespace detail

namespace {

using detail::TweenKind;
using detail::TweenState;

// The negated comparison turns NaN into zero as well.
double NonNegative(float seconds) { return seconds > 0.0f ? seconds : 0.0; }

bool IsAlive(const TweenState& s) { return !s.alive || s.alive(); }

float& Axis(Vec3& v, TweenKind kind) {
    switch (kind) {
        case TweenKind::MoveY: return v.y;
        case TweenKind::MoveZ: return v.z;
        default: return v.x;
    }
}

void Capture(TweenState& s) {
    switch (s.kind) {
        case TweenKind::Scale:
        case TweenKind::Move: s.from = s.get(); break;
        case TweenKind::MoveX:
        case TweenKind::MoveY:
        case TweenKind::MoveZ: {
            Vec3 now = s.get();
            s.from.x = Axis(now, s.kind);
            break;
        }
        case TweenKind::Value: break;
    }
}

// `end` writes `to` itself rather than a lerp at 1, which float rounding can leave short of it.
void Apply(TweenState& s, float k, bool end) {
    switch (s.kind) {
        case TweenKind::Scale:
        case TweenKind::Move: s.set(end ? s.to : Lerp(s.from, s.to, k)); break;
        case TweenKind::MoveX:
        case TweenKind::MoveY:
        case TweenKind::MoveZ: {
            // Re-read so the other axes keep whatever someone else gave them meanwhile.
            Vec3 now = s.get();
            Axis(now, s.kind) = end ? s.to.x : Lerp(s.from.x, s.to.x, k);
            s.set(now);
            break;
        }
        case TweenKind::Value: s.onUpdate(end ? s.to.x : Lerp(s.from.x, s.to.x, k)); break;
    }
}

// Marked finished first, so a Kill from inside the final setter or the completion is a no-op.
void Complete(TweenState& s) {
    s.finished = true;
    Apply(s, 1.0f, true);
    // Taken out first, so it runs once whatever it re-enters.
    auto onComplete = std::move(s.onComplete);
    if (onComplete) onComplete();
}

void Step(TweenState& s, double dt) {
    if (s.finished) return;
    if (!IsAlive(s)) {
        s.finished = true;
        return;
    }
    s.elapsed += dt;
    if (s.elapsed + TweenRunner::kCompletionEpsilon < s.delay) return;
    if (!s.started) {
        s.started = true;
        Capture(s);
        if (s.finished) return;
    }
    const double run = s.elapsed - s.delay;
    if (run + TweenRunner::kCompletionEpsilon >= s.duration) {
        Complete(s);
        return;
    }
    Apply(s, EaseValue(s.ease, static_cast<float>(run / s.duration)), false);
}

std::shared_ptr<TweenState> MakeVec3(TweenKind kind, const std::function<Vec3()>& get,
                                     const std::function<void(Vec3)>& set, const TweenTarget& target,
                                     Vec3 to, float duration, const char* what) {
    if (!get || !set) throw std::invalid_argument(what);
    auto s = std::make_shared<TweenState>();
    s->kind = kind;
    s->get = get;
    s->set = set;
    s->alive = target.alive;
    s->to = to;
    s->duration = NonNegative(duration);
    return s;
}

}  // namespace

Ease Tween::ease() const {
    auto s = state_.lock();
    return s ? s->ease : Ease::Unset;
}

Tween& Tween::set_ease(Ease ease) {
    if (auto s = state_.lock(); s && !s->finished) s->ease = ease;
    return *this;
}

float Tween::delay() const {
    auto s = state_.lock();
    return s ? static_cast<float>(s->delay) : 0.0f;
}

Tween& Tween::set_delay(float seconds) {
    if (auto s = state_.lock(); s && !s->finished && !s->started) s->delay = NonNegative(seconds);
    return *this;
}

Tween& Tween::set_onComplete(std::function<void()> onComplete) {
    if (auto s = state_.lock(); s && !s->finished) s->onComplete = std::move(onComplete);
    return *this;
}

void Tween::Kill(bool complete) {
    auto s = state_.lock();
    if (!s || s->finished) return;
    if (complete && IsAlive(*s)) {
        Complete(*s);
    } else {
        s->finished = true;
    }
}

bool Tween::IsActive() const {
    auto s = state_.lock();
    return s && !s->finished;
}

TweenRunner::TweenRunner() = default;
TweenRunner::~TweenRunner() = default;

Tween TweenRunner::Scale(const TweenTarget& target, Vec3 to, float duration) {
    return Add(MakeVec3(TweenKind::Scale, target.localScale, target.set_localScale, target, to, duration,
                        "Scale tween needs localScale and set_localScale"));
}

Tween TweenRunner::MoveLocal(const TweenTarget& target, Vec3 to, float duration) {
    return Add(MakeVec3(TweenKind::Move, target.localPosition, target.set_localPosition, target, to, duration,
                        "MoveLocal tween needs localPosition and set_localPosition"));
}

Tween TweenRunner::MoveLocalX(const TweenTarget& target, float to, float duration) {
    return Add(MakeVec3(TweenKind::MoveX, target.localPosition, target.set_localPosition, target, {to, 0, 0},
                        duration, "MoveLocalX tween needs localPosition and set_localPosition"));
}

Tween TweenRunner::MoveLocalY(const TweenTarget& target, float to, float duration) {
    return Add(MakeVec3(TweenKind::MoveY, target.localPosition, target.set_localPosition, target, {to, 0, 0},
                        duration, "MoveLocalY tween needs localPosition and set_localPosition"));
}

Tween TweenRunner::MoveLocalZ(const TweenTarget& target, float to, float duration) {
    return Add(MakeVec3(TweenKind::MoveZ, target.localPosition, target.set_localPosition, target, {to, 0, 0},
                        duration, "MoveLocalZ tween needs localPosition and set_localPosition"));
}

Tween TweenRunner::Value(float from, float to, float duration, std::function<void(float)> onUpdate,
                         std::function<bool()> alive) {
    if (!onUpdate) throw std::invalid_argument("Value tween needs an update function");
    auto s = std::make_shared<TweenState>();
    s->kind = TweenKind::Value;
    s->onUpdate = std::move(onUpdate);
    s->alive = std::move(alive);
    s->from.x = from;
    s->to.x = to;
    s->duration = NonNegative(duration);
    return Add(std::move(s));
}

Tween TweenRunner::Add(std::shared_ptr<TweenState> state) {
    Tween handle{state};
    (advancing_ ? added_ : tweens_).push_back(std::move(state));
    return handle;
}

void TweenRunner::Advance(float scaledDeltaTime) {
    if (advancing_) return;
    const double dt = NonNegative(scaledDeltaTime);
    advancing_ = true;
    // Restores the runner even when a callback throws, so the next frame starts clean.
    struct Finish {
        TweenRunner& runner;
        ~Finish() {
            runner.advancing_ = false;
            runner.Sweep();
        }
    } finish{*this};
    // tweens_ does not change while this loop runs: new tweens wait in added_, dead ones stay
    // until the sweep.
    for (const auto& s : tweens_) Step(*s, dt);
}

void TweenRunner::KillAll() {
    for (const auto& s : tweens_) s->finished = true;
    for (const auto& s : added_) s->finished = true;
    if (!advancing_) Sweep();
}

std::size_t TweenRunner::Count() const {
    auto live = [](const auto& s) { return !s->finished; };
    return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), live) +
                                    std::count_if(added_.begin(), added_.end(), live));
}

void TweenRunner::Sweep() {
    std::erase_if(tweens_, [](const auto& s) { return s->finished; });
    for (auto& s : added_) {
        if (!s->finished) tweens_.push_back(std::move(s));
    }
    added_.clear();
}

}  // namespace prelude
