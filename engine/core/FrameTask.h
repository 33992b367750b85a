#pragma once
#include <coroutine>
#include <cstddef>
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
// task leaves behind.
//
// It lives in the same block as its coroutine frame, right in front of it (see TaskPromise's
// operator new), with what a resume reads last: a resume touches that one block and no other,
// and a coroutine finds its TaskState from its own address.
// The block goes with the last of the two: the frame when the task never started, else the
// TaskState, whose last reference (`hold`) goes only once the task finished and its frame did.
struct TaskState : std::enable_shared_from_this<TaskState> {
    Ref<Component> owner;
    Scheduler* scheduler = nullptr;
    std::string name;
    std::vector<TaskState*> waiters;
    TaskState* awaiting = nullptr;     // the task whose waiters list holds this one
    std::shared_ptr<TaskState> child;  // a nested routine this task is awaiting
    std::weak_ptr<TaskState> parent;
    std::shared_ptr<TaskState> hold;  // dropped once finished and no longer waiting anywhere
    std::coroutine_handle<> handle;   // null once the frame is destroyed
    bool hasOwner = false;
    bool started = false;  // a TaskHandle owns it, and with it the block
    bool waiting = false;  // finished, and a queue or waiters list still points at it
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};

// The block of a frame task: its TaskState ends where the coroutine frame starts, 16 bytes into
// a cache line, so that the flags a resume reads share one line with the start of the frame.
inline constexpr std::size_t kTaskBlockAlignment = 64;
inline constexpr std::size_t kTaskStateRoom = (sizeof(TaskState) + 47) / 64 * 64 + 16;
static_assert(kTaskStateRoom >= sizeof(TaskState) && kTaskStateRoom % kTaskBlockAlignment == 16);

// These rely on a coroutine frame's address being the memory its operator new returned, as
// every C++20 compiler lays frames out.
inline TaskState* TaskStateOf(void* frame) { return reinterpret_cast<TaskState*>(static_cast<char*>(frame) - sizeof(TaskState)); }
inline std::coroutine_handle<> FrameOf(TaskState* task) {
    return std::coroutine_handle<>::from_address(reinterpret_cast<char*>(task) + sizeof(TaskState));
}
// Destroys the TaskState and frees its block; the frame must be gone.
void FreeTaskBlock(TaskState* task) noexcept;

// A growable array of tasks whose push is a compare and a store: unlike std::vector's, its growth
// stays out of line, so that a wait saves no registers for it.
class TaskList {
public:
    TaskList() = default;
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    void Push(TaskState* task) {
        if (end_ == limit_) [[unlikely]] Grow();
        *end_++ = task;
    }
    TaskState** begin() const { return items_.get(); }
    TaskState** end() const { return end_; }
    std::size_t size() const { return std::size_t(end_ - begin()); }
    void clear() { end_ = begin(); }
    void swap(TaskList& other) noexcept {
        items_.swap(other.items_);
        std::swap(end_, other.end_);
        std::swap(limit_, other.limit_);
    }

private:
    void Grow();
    std::unique_ptr<TaskState*[]> items_;
    TaskState** end_ = nullptr;
    TaskState** limit_ = nullptr;
};

// The tasks waiting for one point of the frame. Draining swaps the two buffers, so that tasks
// waiting again while the batch runs land in the other one, and neither gives up its capacity.
struct TaskQueue {
    TaskList waiting, spare;
    void Push(TaskState* task) { waiting.Push(task); }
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
        FrameQueues* queues = nullptr;  // in the frame, so that a wait reads the task's block only
        // The frame's block, with its TaskState in front.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame) noexcept;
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
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().queues->nextFrame.Push(TaskStateOf(h.address())); }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().queues->endOfFrame.Push(TaskStateOf(h.address())); }
    void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().queues->fixed.Push(TaskStateOf(h.address())); }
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
