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
    void Stop(const TaskHandle& task);

    void WaitNextFrame(TaskState* task);
    void WaitEndOfFrame(TaskState* task);
    void WaitFixedUpdate(TaskState* task);
    void WaitSeconds(TaskState* task, double seconds);
    void WaitSecondsRealtime(TaskState* task, double seconds);
    void WaitOperation(TaskState* task, std::shared_ptr<AsyncOperationState> op);
    void WaitTask(TaskState* task, const TaskHandle& other);

    // Frame points (called by World::Step).
    void ResumeFixedUpdate();
    void ResumeAfterUpdate();  // next frame, timed waits, finished operations
    void ResumeEndOfFrame();

    std::size_t WaitingCount() const;
    // Stops and destroys every task (world teardown).
    void StopAll();

    static TaskHandle Share(TaskState* task);

private:
    void Resume(const TaskHandle& task);
    void Finish(const TaskHandle& task);
    void Drain(std::vector<TaskHandle>& queue);

    struct Timed {
        TaskHandle task;
        double due;
        bool realtime;
    };
    struct OnOperation {
        TaskHandle task;
        std::shared_ptr<AsyncOperationState> op;
    };

    const Time& time_;
    bool tearingDown_ = false;
    std::vector<TaskHandle> nextFrame_, endOfFrame_, fixed_;
    std::vector<Timed> timed_;
    std::vector<OnOperation> operations_;
};

}  // namespace prelude
