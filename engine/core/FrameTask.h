#pragma once
#include <coroutine>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace prelude {

class Component;
class Scheduler;
struct FrameQueues;
struct AsyncOperationState;

// What the scheduler knows of one running frame task. Code outside the engine holds it through
// TaskHandle; it outlives the coroutine so that a finished or stopped task can still be asked.
// While a task runs or waits, the scheduler holds it once through `hold`, and the place it waits
// in (a queue, another task's waiters) keeps a plain pointer: resuming costs no reference counting.
// Every waiting task is in exactly one such place, so the scheduler notes only what a finished
// task leaves behind. What a resume reads comes first.
struct TaskState : std::enable_shared_from_this<TaskState> {
    std::coroutine_handle<> handle;
    Ref<Component> owner;
    bool hasOwner = false;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
    bool waiting = false;  // finished, and a queue or waiters list still points at it
    Scheduler* scheduler = nullptr;
    std::string name;
    std::vector<TaskState*> waiters;
    TaskState* awaiting = nullptr;     // the task whose waiters list holds this one
    std::shared_ptr<TaskState> child;  // a nested routine this task is awaiting
    std::weak_ptr<TaskState> parent;
    std::shared_ptr<TaskState> hold;  // dropped once finished and no longer waiting anywhere
};

// The tasks waiting for one point of the frame. Draining swaps the two buffers, so that tasks
// waiting again while the batch runs land in the other one, and neither gives up its capacity.
struct TaskQueue {
    // The coroutine beside its task, so that a resume does not wait for one to find the other.
    struct Entry {
        TaskState* task;
        std::coroutine_handle<> handle;
    };
    std::vector<Entry> waiting, spare;
    void Push(TaskState* task, std::coroutine_handle<> handle) {
        waiting.push_back({task, handle});
    }
};

// The queues that the plain waits below fill, inline: a wait for the next frame is the hot path.
struct FrameQueues {
    TaskQueue nextFrame, endOfFrame, fixed;
};

using TaskHandle = std::shared_ptr<TaskState>;

// The return type of every frame-task coroutine. Nothing runs until the task is started on a
// component or on the world; an unstarted FrameTask destroys its coroutine.
class [[nodiscard]] FrameTask {
public:
    struct promise_type {
        TaskState* state = nullptr;
        FrameQueues* queues = nullptr;  // beside the state, so that a wait reads the coroutine frame only
        FrameTask get_return_object() { return FrameTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    FrameTask() = default;
    explicit FrameTask(std::coroutine_handle<promise_type> h) : handle_(h) {}
    FrameTask(FrameTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    FrameTask& operator=(FrameTask&& other) noexcept;
    ~FrameTask();

    bool valid() const { return bool(handle_); }
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine inside another runs it as part of the awaiting task.
    struct NestedAwaiter;
    NestedAwaiter operator co_await() &&;

private:
    std::coroutine_handle<promise_type> handle_;
};

struct FrameTask::NestedAwaiter {
    FrameTask task;
    TaskHandle child;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}
};

inline FrameTask::NestedAwaiter FrameTask::operator co_await() && { return NestedAwaiter{std::move(*this), nullptr}; }

using TaskPromise = FrameTask::promise_type;

// Waits. Each resumes the task at its own point of the frame (see World::Step).
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().queues->nextFrame.Push(h.promise().state, h); }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().queues->endOfFrame.Push(h.promise().state, h); }
    void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().queues->fixed.Push(h.promise().state, h); }
    void await_resume() const noexcept {}
};

// Seconds of scaled game time; with a time scale of 0 it never ends.
struct WaitForSeconds {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h);
    void await_resume() const noexcept {}
};

// Seconds of unscaled time, for waits that must pass while the game is paused.
struct WaitForSecondsRealtime {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h);
    void await_resume() const noexcept {}
};

// Waits for a started task to finish. A null handle (a task that could not start) resumes on the
// next frame.
struct WaitForTask {
    TaskHandle task;
    bool await_ready() const noexcept { return task && task->finished; }
    void await_suspend(std::coroutine_handle<TaskPromise> h);
    void await_resume() const noexcept {}
};

inline WaitForTask operator co_await(const TaskHandle& task) { return WaitForTask{task}; }

}  // namespace prelude
