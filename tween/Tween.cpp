/*
 * Runs timed changes of vectors and numbers and serves the handles that control them. A new tween
 * waits in a pending list until Merge moves it to the running one; Advance then captures its start
 * value once the delay has passed, applies eased values and finishes it. Each list is a pair,
 * slots and cold data, sharing one index, so whatever moves a tween must move both parts and
 * update its link. Ended tweens are only marked at first, and a later Merge or Sweep removes them
 * and detaches their handles.
 */
#include "tween/Tween.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace prelude {
namespace detail {

// Where a handle finds its tween. The runner keeps `index` current as it moves tweens and clears
// `runner` once the tween has left it (or the runner has gone).
struct TweenLink {
    TweenRunner* runner = nullptr;
    std::size_t index = 0;
    // Tells which pair of lists `index` refers to.
    bool pending = false;
    std::function<void()> onComplete;
};

}  // namespace detail

namespace {

// The negated comparison turns NaN into zero as well.
float NonNegative(float seconds) { return seconds > 0.0f ? seconds : 0.0f; }

// A tween without a life object counts as alive for as long as it runs.
bool Alive(const ObjectLife* life) { return !life || life->alive; }

}  // namespace

// ---- handles ----

TweenRunner::Slot* TweenRunner::Find(const detail::TweenLink& link) {
    // The link must still have its runner. The pointer lasts only until the list grows or is
    // swept, so callers look it up afresh.
    return link.pending ? &pendingSlots_[link.index] : &slots_[link.index];
}

TweenRunner::Cold& TweenRunner::FindCold(const detail::TweenLink& link) {
    return link.pending ? pendingCold_[link.index] : cold_[link.index];
}

Ease Tween::ease() const {
    auto link = link_.lock();
    return link && link->runner ? link->runner->Find(*link)->ease : Ease::Unset;
}

Tween& Tween::set_ease(Ease ease) {
    if (auto link = link_.lock(); link && link->runner)
        if (auto* s = link->runner->Find(*link); !s->finished) s->ease = ease;
    return *this;
}

float Tween::delay() const {
    auto link = link_.lock();
    return link && link->runner ? static_cast<float>(link->runner->Find(*link)->delay) : 0.0f;
}

Tween& Tween::set_delay(float seconds) {
    // Refused after the start, because Capture has already worked the delay into the end time.
    if (auto link = link_.lock(); link && link->runner)
        if (auto* s = link->runner->Find(*link); !s->finished && !s->started) s->delay = NonNegative(seconds);
    return *this;
}

Tween& Tween::set_onComplete(std::function<void()> onComplete) {
    if (auto link = link_.lock(); link && link->runner && !link->runner->Find(*link)->finished)
        link->onComplete = std::move(onComplete);
    return *this;
}

void Tween::Kill(bool complete) {
    auto link = link_.lock();
    if (!link || !link->runner) return;
    TweenRunner& runner = *link->runner;
    TweenRunner::Slot* s = runner.Find(*link);
    if (s->finished) return;
    if (!complete) {
        // No callback runs and the target keeps the value it has. The slot stays in its list until
        // it is swept.
        runner.End(*s);
        return;
    }
    // Its callbacks run as they would during a frame: a frame asked for meanwhile is not run.
    const bool wasBusy = std::exchange(runner.busy_, true);
    struct Restore {
        TweenRunner& runner;
        bool busy;
        ~Restore() { runner.busy_ = busy; }
    } restore{runner, wasBusy};
    // This also works on a tween still pending or delayed: the target jumps straight to the final
    // value.
    runner.Finish(*s, runner.FindCold(*link), true);
}

bool Tween::IsActive() const {
    auto link = link_.lock();
    return link && link->runner && !link->runner->Find(*link)->finished;
}

// ---- the runner ----

TweenRunner::TweenRunner() = default;

TweenRunner::~TweenRunner() {
    // Handles can outlive the runner, and a null runner makes their calls do nothing. No
    // completion callback runs here.
    for (auto* list : {&cold_, &pendingCold_})
        for (Cold& c : *list) c.link->runner = nullptr;
}

Tween TweenRunner::Scale(const TweenTarget& target, Vec3 to, float duration) {
    return AddVec3(Kind::Scale, target.localScale, target.set_localScale, target, to, duration,
                   "Scale tween needs localScale and set_localScale");
}

Tween TweenRunner::MoveLocal(const TweenTarget& target, Vec3 to, float duration) {
    return AddVec3(Kind::Move, target.localPosition, target.set_localPosition, target, to, duration,
                   "MoveLocal tween needs localPosition and set_localPosition");
}

Tween TweenRunner::MoveLocalX(const TweenTarget& target, float to, float duration) {
    return AddVec3(Kind::MoveX, target.localPosition, target.set_localPosition, target, {to, 0, 0}, duration,
                   "MoveLocalX tween needs localPosition and set_localPosition");
}

Tween TweenRunner::MoveLocalY(const TweenTarget& target, float to, float duration) {
    // The single-axis kinds keep their goal in x whatever the axis; ApplyAxis and Finish read it
    // from there.
    return AddVec3(Kind::MoveY, target.localPosition, target.set_localPosition, target, {to, 0, 0}, duration,
                   "MoveLocalY tween needs localPosition and set_localPosition");
}

Tween TweenRunner::MoveLocalZ(const TweenTarget& target, float to, float duration) {
    return AddVec3(Kind::MoveZ, target.localPosition, target.set_localPosition, target, {to, 0, 0}, duration,
                   "MoveLocalZ tween needs localPosition and set_localPosition");
}

Tween TweenRunner::AddVec3(Kind kind, const std::function<Vec3()>& get, const std::function<void(Vec3)>& set,
                           const TweenTarget& target, Vec3 to, float duration, const char* what) {
    if (!get || !set) throw std::invalid_argument(what);
    Slot slot;
    slot.kind = kind;
    slot.to = to;
    slot.duration = NonNegative(duration);
    // A plain pointer for the check on each frame; the shared pointer in the cold part keeps it
    // valid.
    slot.life = target.life.get();
    slot.set = set;
    return Add(std::move(slot), Cold{get, target.life, nullptr});
}

Tween TweenRunner::AddValue(float from, float to, float duration, std::function<void(Vec3)> set,
                            std::shared_ptr<const ObjectLife> life) {
    if (!set) throw std::invalid_argument("Value tween needs an update function");
    Slot slot;
    slot.kind = Kind::Value;
    slot.from.x = from;
    slot.to.x = to;
    slot.duration = NonNegative(duration);
    // Taken before `life` is moved into the cold part below.
    slot.life = life.get();
    slot.set = std::move(set);
    return Add(std::move(slot), Cold{nullptr, std::move(life), nullptr});
}

Tween TweenRunner::Add(Slot slot, Cold cold) {
    cold.link = std::make_shared<detail::TweenLink>();
    cold.link->runner = this;
    cold.link->pending = true;
    // The size before the push is the index the tween is about to get. Going through the pending
    // list keeps slots_ still while Advance walks it, so a tween started by a callback first moves
    // on the next frame.
    cold.link->index = pendingSlots_.size();
    Tween handle{cold.link};
    pendingSlots_.push_back(std::move(slot));
    pendingCold_.push_back(std::move(cold));
    return handle;
}

float& TweenRunner::Axis(Vec3& v, Kind kind) {
    switch (kind) {
        case Kind::MoveY: return v.y;
        case Kind::MoveZ: return v.z;
        default: return v.x;
    }
}

// Re-reads the position, so the other axes keep whatever someone else gave them meanwhile.
void TweenRunner::ApplyAxis(Slot& s, std::size_t i, float k) {
    Vec3 now = cold_[i].get();
    Axis(now, s.kind) = Lerp(s.from.x, s.to.x, k);
    s.set(now);
}

void TweenRunner::Capture(std::size_t i) {
    Slot& s = slots_[i];
    s.started = true;
    // A zero duration gets rate 0 to avoid the division. The rate then goes unused, as the end
    // already lies at the delay and Advance finishes the tween in the same frame.
    s.rate = s.duration > 0 ? 1.0 / s.duration : 0.0;
    s.end = s.delay + s.duration - kCompletionEpsilon;
    switch (s.kind) {
        case Kind::Scale:
        // Read at the start rather than at creation, so a delayed tween sets out from wherever the
        // target is by then.
        case Kind::Move: s.from = cold_[i].get(); break;
        case Kind::MoveX:
        case Kind::MoveY:
        case Kind::MoveZ: {
            Vec3 now = cold_[i].get();
            s.from.x = Axis(now, s.kind);
            break;
        }
        case Kind::Value: break;
    }
}

void TweenRunner::Finish(Slot& s, Cold& c, bool apply) {
    // Everything the callbacks need is taken out first: they may start tweens, which can move the
    // list this tween sits in, and marked finished, so a Kill from inside them is a no-op.
    End(s);
    const Kind kind = s.kind;
    const Vec3 to = s.to;
    const bool alive = Alive(s.life);
    std::function<void(Vec3)> set = std::move(s.set);
    std::function<Vec3()> get = std::move(c.get);
    std::function<void()> onComplete = std::move(c.link->onComplete);
    if (apply && alive) {
        if (IsAxis(kind)) {
            Vec3 now = get();
            Axis(now, kind) = to.x;
            set(now);
        } else {
            set(to);
        }
    }
    // Runs even when the target is dead and nothing was applied; ending a tween without completing
    // it is what skips the callback.
    if (onComplete) onComplete();
}

void TweenRunner::Advance(float scaledDeltaTime) {
    // A callback that asks for a frame while one is running gets none.
    if (busy_) return;
    const double dt = NonNegative(scaledDeltaTime);
    // Before the loop, so tweens added since the last frame take part in this one.
    Merge();
    busy_ = true;
    // Restores the runner even when a callback throws, so the next frame starts clean.
    struct Done {
        TweenRunner& runner;
        ~Done() {
            runner.busy_ = false;
            runner.Sweep();
        }
    } done{*this};
    // slots_ does not change while this loop runs: new tweens wait in the pending list, ended ones
    // stay until the sweep.
    const std::size_t count = slots_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Slot& s = slots_[i];
        if (s.finished) continue;
        if (!Alive(s.life)) {
            Finish(s, cold_[i], false);
            continue;
        }
        s.elapsed += dt;
        if (!s.started) {
            // The tolerance keeps rounding in the summed time from delaying the start by a frame.
            if (s.elapsed + kCompletionEpsilon < s.delay) continue;
            Capture(i);
            // The getter called by Capture is outside code and may have killed this tween or ended
            // its target's life.
            if (s.finished || !Alive(s.life)) continue;
        }
        // The final value is set as given instead of being interpolated. One long frame can
        // capture and finish a tween.
        if (s.elapsed >= s.end) {
            Finish(s, cold_[i], true);
            continue;
        }
        // Time beyond the delay counts: with delay 0.5, duration 2 and 0.6 elapsed, the progress
        // is already 0.05.
        const float k = EaseValue(s.ease, static_cast<float>((s.elapsed - s.delay) * s.rate));
        if (IsAxis(s.kind)) ApplyAxis(s, i, k);
        else s.set(Lerp(s.from, s.to, k));
    }
}

void TweenRunner::KillAll() {
    for (Slot& s : slots_) End(s);
    for (Slot& s : pendingSlots_) End(s);
    // During a frame the sweep is left to the end of Advance, whose loop still relies on the slots
    // staying in place.
    if (!busy_) Sweep();
}

std::size_t TweenRunner::Count() const {
    auto live = [](const Slot& s) { return !s.finished; };
    return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(), live) +
                                    std::count_if(pendingSlots_.begin(), pendingSlots_.end(), live));
}

void TweenRunner::Merge() {
    for (std::size_t i = 0; i < pendingSlots_.size(); ++i) {
        detail::TweenLink& link = *pendingCold_[i].link;
        // Killed before it ever ran, so it is dropped here and its handles are detached.
        if (pendingSlots_[i].finished) {
            link.runner = nullptr;
            continue;
        }
        link.pending = false;
        link.index = slots_.size();
        slots_.push_back(std::move(pendingSlots_[i]));
        cold_.push_back(std::move(pendingCold_[i]));
    }
    pendingSlots_.clear();
    pendingCold_.clear();
}

void TweenRunner::Sweep() {
    // Done even when nothing has ended, so tweens started during the frame join the running list.
    Merge();
    if (!ended_) return;
    ended_ = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].finished) {
            cold_[i].link->runner = nullptr;
            continue;
        }
        // Closes the gaps while keeping the order: if the second of three has ended, the third
        // moves from index 2 to 1 and its link follows. An element already in place is not moved
        // onto itself.
        if (kept != i) {
            slots_[kept] = std::move(slots_[i]);
            cold_[kept] = std::move(cold_[i]);
            cold_[kept].link->index = kept;
        }
        ++kept;
    }
    slots_.resize(kept);
    cold_.resize(kept);
}

}  // namespace prelude
