#pragma once
#include <memory>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/FrameTask.h"
#include "engine/core/Time.h"

namespace prelude {

// Holds every waiting frame task in the queue of the point of the frame that resumes it.
class Scheduler {
public:
    explicit Scheduler(const Time& time) : time_(time) {}
    ~Scheduler();

    // Starts a task (running it up to its first wait) owned by `owner` or by nobody.
    TaskHandle Start(FrameTask task, Component* owner, std::string name);
    // Stops a task and the nested routine it awaits; a running task stops at its next wait.
    void Stop(const TaskHandle& task) { Stop(task.get(), true); }

    void WaitNextFrame(TaskState* task) { queues_.nextFrame.Push(task); }
    void WaitSeconds(TaskState* task, double seconds);
    void WaitSecondsRealtime(TaskState* task, double seconds);
    void WaitOperation(TaskState* task, std::shared_ptr<AsyncOperationState> op);
    void WaitTask(TaskState* task, const TaskHandle& other);

    // Frame points (called by World::Step).
    void ResumeFixedUpdate() { Drain(queues_.fixed); }
    void ResumeAfterUpdate();  // next frame, timed waits, finished operations
    void ResumeEndOfFrame() { Drain(queues_.endOfFrame); }

    std::size_t WaitingCount() const;
    // Stops and destroys every task (world teardown).
    void StopAll();

    static TaskHandle Share(TaskState* task);

private:
    struct Timed {
        TaskState* task;
        double due;
        bool realtime;
    };
    struct OnOperation {
        TaskState* task;
        std::shared_ptr<AsyncOperationState> op;
    };

    // `waiting`: a queue or waiters list still points at the task (it was not just taken from one).
    void Stop(TaskState* task, bool waiting);
    // Resumes a task just taken from the place it waited in.
    void Resume(TaskState* task);
    void Finish(TaskState* task, bool waiting);
    // Drops the scheduler's hold on a finished task that nothing points at any more.
    static void Release(TaskState* task);
    // The place a finished task waited in has just let go of it.
    static void LetGo(TaskState* task);
    void Drain(TaskQueue& queue);
    // Moves the entries that are due into due_, forgetting those whose task has finished.
    template <class Entry, class IsDue>
    void TakeDue(std::vector<Entry>& entries, IsDue isDue);

    const Time& time_;
    bool tearingDown_ = false;
    FrameQueues queues_;
    TaskQueue due_;
    std::vector<Timed> timed_;
    std::vector<OnOperation> operations_;
};

}  // namespace prelude
