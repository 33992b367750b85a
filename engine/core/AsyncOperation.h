#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/FrameTask.h"

namespace prelude {

// Shared progress of something that finishes later (a scene load, an HTTP request, an asset load).
struct AsyncOperationState {
    bool isDone = false;
    float progress = 0;
    std::string error;
    std::vector<std::function<void()>> completed;
};

class AsyncOperation {
public:
    AsyncOperation() : state_(std::make_shared<AsyncOperationState>()) {}
    explicit AsyncOperation(std::shared_ptr<AsyncOperationState> state) : state_(std::move(state)) {}

    bool isDone() const { return state_->isDone; }
    float progress() const { return state_->progress; }
    const std::string& error() const { return state_->error; }
    const std::shared_ptr<AsyncOperationState>& state() const { return state_; }

    // Called by whoever performs the work, on the main thread.
    void Complete(std::string error = {});
    void SetProgress(float p) { state_->progress = p; }
    void OnCompleted(std::function<void()> callback);

    // A task awaiting the operation resumes in the frame it is done (checked after the per-frame updates).
    struct Awaiter {
        std::shared_ptr<AsyncOperationState> op;
        bool await_ready() const noexcept { return op->isDone; }
        void await_suspend(std::coroutine_handle<TaskPromise> h);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    std::shared_ptr<AsyncOperationState> state_;
};

}  // namespace prelude
