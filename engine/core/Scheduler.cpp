#include "engine/core/Scheduler.h"

#include <algorithm>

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
    auto state = std::make_shared<TaskState>();
    state->handle = handle;
    state->owner = owner;
    state->hasOwner = owner != nullptr;
    state->name = std::move(name);
    handle.promise().state = state.get();
    if (owner) owner->tasks_.push_back(state);
    Resume(state);
    return state;
}

void Scheduler::Stop(const TaskHandle& task) {
    if (!task || task->finished) return;
    if (task->running) {
        task->stopRequested = true;
        if (task->child) Stop(task->child);
        return;
    }
    Finish(task);
}

void Scheduler::Resume(const TaskHandle& task) {
    if (task->finished) return;
    if (task->stopRequested || (task->hasOwner && !task->owner)) {
        Finish(task);
        return;
    }
    task->running = true;
    task->handle.resume();
    task->running = false;
    if (task->stopRequested || task->handle.done()) Finish(task);
}

void Scheduler::Finish(const TaskHandle& task) {
    if (task->finished) return;
    task->finished = true;
    if (task->handle) {
        auto h = task->handle;
        task->handle = {};
        h.destroy();
    }
    if (auto* owner = task->owner.Get()) owner->ForgetTask(task.get());
    if (auto child = std::move(task->child)) {
        std::erase(child->waiters, task);
        Stop(child);
    }
    auto waiters = std::move(task->waiters);
    for (auto& w : waiters) {
        if (w->child == task) w->child.reset();
        if (tearingDown_) Stop(w);
        else Resume(w);
    }
}

void Scheduler::WaitNextFrame(TaskState* task) { nextFrame_.push_back(Share(task)); }
void Scheduler::WaitEndOfFrame(TaskState* task) { endOfFrame_.push_back(Share(task)); }
void Scheduler::WaitFixedUpdate(TaskState* task) { fixed_.push_back(Share(task)); }
void Scheduler::WaitSeconds(TaskState* task, double seconds) { timed_.push_back({Share(task), time_.time + seconds, false}); }
void Scheduler::WaitSecondsRealtime(TaskState* task, double seconds) {
    timed_.push_back({Share(task), time_.unscaledTime + seconds, true});
}
void Scheduler::WaitOperation(TaskState* task, std::shared_ptr<AsyncOperationState> op) {
    operations_.push_back({Share(task), std::move(op)});
}
void Scheduler::WaitTask(TaskState* task, const TaskHandle& other) {
    if (!other) {
        WaitNextFrame(task);
        return;
    }
    other->waiters.push_back(Share(task));
}

void Scheduler::Drain(std::vector<TaskHandle>& queue) {
    auto batch = std::move(queue);
    queue.clear();
    for (auto& task : batch) Resume(task);
}

void Scheduler::ResumeFixedUpdate() { Drain(fixed_); }

void Scheduler::ResumeAfterUpdate() {
    Drain(nextFrame_);

    std::vector<TaskHandle> due;
    std::erase_if(timed_, [&](const Timed& t) {
        if (t.task->finished) return true;
        double now = t.realtime ? time_.unscaledTime : time_.time;
        if (now + kTimeEpsilon < t.due) return false;
        due.push_back(t.task);
        return true;
    });
    for (auto& task : due) Resume(task);

    std::vector<TaskHandle> ready;
    std::erase_if(operations_, [&](const OnOperation& w) {
        if (w.task->finished) return true;
        if (!w.op->isDone) return false;
        ready.push_back(w.task);
        return true;
    });
    for (auto& task : ready) Resume(task);
}

void Scheduler::ResumeEndOfFrame() { Drain(endOfFrame_); }

std::size_t Scheduler::WaitingCount() const {
    return nextFrame_.size() + endOfFrame_.size() + fixed_.size() + timed_.size() + operations_.size();
}

void Scheduler::StopAll() {
    tearingDown_ = true;
    std::vector<TaskHandle> all;
    for (;;) {
        all.clear();
        for (auto* q : {&nextFrame_, &endOfFrame_, &fixed_}) {
            all.insert(all.end(), q->begin(), q->end());
            q->clear();
        }
        for (auto& t : timed_) all.push_back(t.task);
        for (auto& o : operations_) all.push_back(o.task);
        timed_.clear();
        operations_.clear();
        if (all.empty()) break;
        for (auto& task : all) Stop(task);
    }
    tearingDown_ = false;
}

}  // namespace prelude

