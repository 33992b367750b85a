/*
 * Allocates each coroutine frame together with its TaskState and turns a task's awaits into calls
 * on the scheduler that state names. Awaiting a nested task starts it, links it with its parent
 * both ways and parks the parent until it finishes. An AsyncOperation completes once: later
 * callbacks run immediately.
 */
#include "engine/core/FrameTask.h"

#include <algorithm>
#include <exception>
#include <new>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"

namespace prelude {
namespace {
Scheduler& SchedulerOf(std::coroutine_handle<TaskPromise> h) { return *TaskStateOf(h.address())->scheduler; }
}  // namespace

void FrameTask::promise_type::unhandled_exception() {
    // A failing task ends; the game goes on, as with any other script error.
    const TaskState* state = TaskStateOf(std::coroutine_handle<promise_type>::from_promise(*this).address());
    // Rethrowing the exception in flight gives access to its type. Neither handler lets it out, so
    // the coroutine goes on to its final suspend point.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Frame task") + (!state->name.empty() ? " " + state->name : "") +
                   " failed: " + e.what());
    } catch (...) {
        Log::Error("Frame task failed with an unknown exception");
    }
}

void* FrameTask::promise_type::operator new(std::size_t size) {
    void* block = ::operator new(kTaskStateRoom + size, std::align_val_t(kTaskBlockAlignment));
    void* frame = static_cast<char*>(block) + kTaskStateRoom;
    new (TaskStateOf(frame)) TaskState;
    return frame;
}

void FrameTask::promise_type::operator delete(void* frame) noexcept {
    TaskState* task = TaskStateOf(frame);
    if (!task->started) FreeTaskBlock(task);  // else the TaskState goes later, and the block with it
}

void FreeTaskBlock(TaskState* task) noexcept {
    // Undoes the offsets of operator new: task plus sizeof(TaskState) is the frame, and
    // kTaskStateRoom before that is the block. With a 200-byte TaskState the room is 208, so the
    // state sits 8 bytes into the block.
    void* block = reinterpret_cast<char*>(task) + sizeof(TaskState) - kTaskStateRoom;
    task->~TaskState();
    ::operator delete(block, std::align_val_t(kTaskBlockAlignment));
}

void TaskList::Grow() {
    // Capacity goes 0, 16, 32, 64. The count is taken first because size() measures from items_,
    // which is replaced below.
    std::size_t count = size(), capacity = std::max<std::size_t>(16, 2 * count);
    auto items = std::make_unique<TaskState*[]>(capacity);
    std::copy(begin(), end_, items.get());
    items_ = std::move(items);
    end_ = items_.get() + count;
    limit_ = items_.get() + capacity;
}

FrameTask& FrameTask::operator=(FrameTask&& other) noexcept {
    if (this != &other) {
        // Frees the coroutine still held here; the exchange empties the other task, so that each
        // frame has one owner.
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

FrameTask::~FrameTask() {
    if (handle_) handle_.destroy();
}

bool FrameTask::NestedAwaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
    TaskState* state = TaskStateOf(parent.address());
    Component* owner = state->hasOwner ? state->owner.Get() : nullptr;
    child = state->scheduler->Start(std::move(task), owner, state->name);
    // Without a child, or with one already finished, there is nothing to wait for: false resumes
    // the parent at once.
    if (!child || child->finished) return false;
    state->child = child;
    child->parent = Scheduler::Share(state);
    state->scheduler->WaitTask(state, child);
    return true;
}

void WaitForSeconds::await_suspend(std::coroutine_handle<TaskPromise> h) { SchedulerOf(h).WaitSeconds(TaskStateOf(h.address()), seconds); }
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<TaskPromise> h) {
    SchedulerOf(h).WaitSecondsRealtime(TaskStateOf(h.address()), seconds);
}
void WaitForTask::await_suspend(std::coroutine_handle<TaskPromise> h) { SchedulerOf(h).WaitTask(TaskStateOf(h.address()), task); }

void AsyncOperation::Complete(std::string error) {
    if (state_->isDone) return;
    // Set before the callbacks run, so one that calls OnCompleted gets its callback run directly
    // instead of added to a list already taken.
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
    SchedulerOf(h).WaitOperation(TaskStateOf(h.address()), op);
}

}  // namespace prelude
