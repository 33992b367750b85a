#include "engine/core/FrameTask.h"

#include <exception>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"

namespace prelude {
namespace {
Scheduler& SchedulerOf(std::coroutine_handle<TaskPromise> h) { return *h.promise().state->scheduler; }
}  // namespace

void FrameTask::promise_type::unhandled_exception() {
    // A failing task ends; the game goes on, as with any other script error.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Frame task") + (state && !state->name.empty() ? " " + state->name : "") +
                   " failed: " + e.what());
    } catch (...) {
        Log::Error("Frame task failed with an unknown exception");
    }
}

FrameTask& FrameTask::operator=(FrameTask&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

FrameTask::~FrameTask() {
    if (handle_) handle_.destroy();
}

bool FrameTask::NestedAwaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
    TaskState* state = parent.promise().state;
    Component* owner = state->hasOwner ? state->owner.Get() : nullptr;
    child = state->scheduler->Start(std::move(task), owner, state->name);
    if (!child || child->finished) return false;
    state->child = child;
    child->parent = Scheduler::Share(state);
    state->scheduler->WaitTask(state, child);
    return true;
}

void WaitForSeconds::await_suspend(std::coroutine_handle<TaskPromise> h) { SchedulerOf(h).WaitSeconds(h.promise().state, seconds); }
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<TaskPromise> h) {
    SchedulerOf(h).WaitSecondsRealtime(h.promise().state, seconds);
}
void WaitForTask::await_suspend(std::coroutine_handle<TaskPromise> h) { SchedulerOf(h).WaitTask(h.promise().state, task); }

void AsyncOperation::Complete(std::string error) {
    if (state_->isDone) return;
    state_->isDone = true;
    state_->progress = 1;
    state_->error = std::move(error);
    auto callbacks = std::move(state_->completed);
    for (auto& cb : callbacks) cb();
}

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (state_->isDone) callback();
    else state_->completed.push_back(std::move(callback));
}

void AsyncOperation::Awaiter::await_suspend(std::coroutine_handle<TaskPromise> h) {
    SchedulerOf(h).WaitOperation(h.promise().state, op);
}

}  // namespace prelude
