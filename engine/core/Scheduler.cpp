/*
 * Runs coroutine tasks and resumes them at fixed points of a frame. A started task holds a
 * reference to itself, while queues, timed waits and waiter lists keep raw pointers. Finishing
 * therefore destroys the coroutine frame at once, but the task state is released only after the
 * place it waited in has let go of it. Tasks awaiting a finished one are resumed directly from its
 * finish, or stopped during teardown.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/base/Assert.h"
#include "engine/core/Component.h"

namespace prelude {
namespace {
constexpr double kTimeEpsilon = 1e-7;  // float steps summing to 3.0 must not cost an extra frame
}

Scheduler::~Scheduler() { StopAll(); }

TaskHandle Scheduler::Share(TaskState* task) { return task->shared_from_this(); }

TaskHandle Scheduler::Start(FrameTask task, Component* owner, std::string name) {
    auto handle = task.Release();
    if (!handle) return nullptr;
    // Its TaskState was made with the frame; from here on a handle owns the two.
    TaskHandle state(TaskStateOf(handle.address()), FreeTaskBlock);
    state->started = true;
    state->handle = handle;
    state->scheduler = this;
    state->owner = owner;
    state->hasOwner = owner != nullptr;
    state->name = std::move(name);
    // A deliberate cycle: it keeps the state alive when the caller drops the handle, until Release
    // breaks it.
    state->hold = state;
    handle.promise().queues = &queues_;
    // Must come before the first resume, which may finish the task and make the owner forget it.
    if (owner) owner->tasks_.push_back(state);
    Resume(state.get());
    return state;
}

void Scheduler::Stop(TaskState* task, bool waiting) {
    if (!task || task->finished) return;
    // A running coroutine's frame cannot be destroyed from inside itself, so the request is only
    // noted and Resume acts on it once control returns. The nested routine is stopped right away.
    if (task->running) {
        task->stopRequested = true;
        if (task->child) Stop(task->child.get(), true);
        return;
    }
    Finish(task, waiting);
}

// The hot path. It reads nothing of the owner: destroying or deactivating a component stops its
// tasks before the component is marked dead, so a task whose owner is gone has stopped already.
inline void Scheduler::Resume(TaskState* task) {
    // It was stopped while queued; the queue has now dropped its pointer, so the state may go.
    if (task->finished) {
        LetGo(task);
        return;
    }
    if (task->stopRequested) {
        Finish(task, false);
        return;
    }
    PRELUDE_ASSERT(!task->hasOwner || task->owner, "a component's tasks stop before it is marked dead");
    PRELUDE_ASSERT(!task->running, "a task is not resumed from inside itself");
    auto handle = FrameOf(task);
    task->running = true;
    handle.resume();
    task->running = false;
    // Stopped while it ran: it may be waiting somewhere again already.
    if (task->stopRequested || handle.done()) Finish(task, !handle.done());
}

void Scheduler::Finish(TaskState* task, bool waiting) {
    if (task->finished) return;
    // Set first, so that a nested call caused by the steps below returns at once.
    task->finished = true;
    task->waiting = waiting;
    if (task->handle) {
        auto h = task->handle;
        // Cleared before the destroy, which runs the destructors of the coroutine's locals.
        task->handle = {};
        h.destroy();
    }
    if (auto* owner = task->owner.Get()) owner->ForgetTask(task);
    if (TaskState* awaited = std::exchange(task->awaiting, nullptr)) {
        // Must precede stopping the child: were this task still in the child's list, the child's
        // finish would resume it and could free it while it is in use here.
        std::erase(awaited->waiters, task);
        task->waiting = false;
    }
    if (auto child = std::move(task->child)) Stop(child.get(), true);
    // Moved out, so the loop does not depend on a list that resumed tasks could change.
    auto waiters = std::move(task->waiters);
    for (TaskState* w : waiters) {
        w->awaiting = nullptr;
        if (w->child.get() == task) w->child.reset();
        if (!tearingDown_) {
            Resume(w);
        } else if (w->finished) {
            LetGo(w);
        } else {
            // False because the waiters list no longer points at it.
            Stop(w, false);
        }
    }
    Release(task);
}

void Scheduler::Release(TaskState* task) {
    if (task->finished && !task->waiting) {
        auto last = std::move(task->hold);  // may free the task: nothing touches it afterwards
    }
}

void Scheduler::LetGo(TaskState* task) {
    task->waiting = false;
    Release(task);
}

// Stores an absolute time on the scaled clock: at 10.0, a wait of 2.5 is due at 12.5. The realtime
// variant uses the unscaled clock.
void Scheduler::WaitSeconds(TaskState* task, double seconds) { timed_.push_back({task, time_.time + seconds, false}); }
void Scheduler::WaitSecondsRealtime(TaskState* task, double seconds) {
    timed_.push_back({task, time_.unscaledTime + seconds, true});
}
void Scheduler::WaitOperation(TaskState* task, std::shared_ptr<AsyncOperationState> op) {
    operations_.push_back({task, std::move(op)});
}
void Scheduler::WaitTask(TaskState* task, const TaskHandle& other) {
    if (!other) {
        WaitNextFrame(task);
        return;
    }
    other->waiters.push_back(task);
    // The back link lets Finish take this task off the other's list if it ends first.
    task->awaiting = other.get();
}

void Scheduler::Drain(TaskQueue& queue) {
    // A nested drain of the same queue borrows an empty spare rather than the batch being run.
    TaskList batch;
    batch.swap(queue.spare);
    // Leaves the queue empty, so a task that waits here again during the batch runs at the next
    // drain, not in this one.
    batch.swap(queue.waiting);
    for (TaskState* task : batch) Resume(task);
    batch.clear();
    queue.spare.swap(batch);
}

// Compacts in place and keeps the order: for A due, B not due, C finished and D not due, B and D
// move to slots 0 and 1 and the rest is erased. Due tasks are only queued, because resuming one
// here could add to the list being walked.
template <class Entry, class IsDue>
void Scheduler::TakeDue(std::vector<Entry>& entries, IsDue isDue) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TaskState* task = entries[i].task;
        if (task->finished) {
            LetGo(task);
        } else if (isDue(entries[i])) {
            due_.Push(task);
        } else {
            if (kept != i) entries[kept] = std::move(entries[i]);
            ++kept;
        }
    }
    entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
}

// Each group is drained before the next is collected, so a task resumed by the first drain that
// starts a wait already due goes on in the same call. A due time of 3.0 is met at 2.99999999,
// thanks to the tolerance.
void Scheduler::ResumeAfterUpdate() {
    Drain(queues_.nextFrame);
    TakeDue(timed_, [this](const Timed& t) { return (t.realtime ? time_.unscaledTime : time_.time) + kTimeEpsilon >= t.due; });
    Drain(due_);
    TakeDue(operations_, [](const OnOperation& w) { return w.op->isDone; });
    Drain(due_);
}

// Counts entries, including those of stopped tasks not yet dropped; tasks awaiting another task
// are not in it.
std::size_t Scheduler::WaitingCount() const {
    return queues_.nextFrame.waiting.size() + queues_.endOfFrame.waiting.size() + queues_.fixed.waiting.size() + timed_.size() +
           operations_.size();
}

void Scheduler::StopAll() {
    tearingDown_ = true;
    std::vector<TaskState*> all;
    // Repeats until a pass finds nothing, since ending tasks may queue others. The lists are
    // emptied before any task is stopped, which is why Stop is told that nothing points at it. A
    // task finished earlier in the pass, such as a child stopped by its parent, keeps its state
    // until its own entry is reached.
    for (;;) {
        all.clear();
        for (TaskQueue* q : {&queues_.nextFrame, &queues_.endOfFrame, &queues_.fixed, &due_}) {
            all.insert(all.end(), q->waiting.begin(), q->waiting.end());
            q->waiting.clear();
        }
        for (auto& t : timed_) all.push_back(t.task);
        for (auto& o : operations_) all.push_back(o.task);
        timed_.clear();
        operations_.clear();
        if (all.empty()) break;
        for (TaskState* task : all) {
            if (task->finished) {
                LetGo(task);
            } else {
                Stop(task, false);
            }
        }
    }
    tearingDown_ = false;
}

}  // namespace prelude
