/*
 * Pins down when things happen within a frame and how coroutine tasks start, wait, resume, stop
 * and get freed. Each test builds a world in a Harness, starts routines on a component and
 * advances time with Step or RunUntil, then compares counters or a trace with the exact frame
 * expected. The routines are lambdas that capture by reference, and a coroutine reaches its
 * captures through the lambda object, so each lambda is kept in a variable that outlives the
 * frames being run.
 */
#include <gtest/gtest.h>

#include "engine/core/AsyncOperation.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// Records the frame phases in the order they happen.
struct Recorder : Component {
    std::vector<std::string>* trace = nullptr;
    void Start() override { trace->push_back("start"); }
    void FixedUpdate() override { trace->push_back("fixed"); }
    void Update() override { trace->push_back("update"); }
    void LateUpdate() override { trace->push_back("late"); }
};

// Does nothing itself: a task needs a component to own it, and this one adds no callbacks that
// could disturb the results.
struct Host : Component {};

// Waits for three different phases in turn, so the trace shows where in the frame each kind of
// wait resumes.
FrameTask Phases(std::vector<std::string>& trace) {
    co_await WaitNextFrame{};
    trace.push_back("next-frame");
    co_await WaitForEndOfFrame{};
    trace.push_back("end-of-frame");
    co_await WaitForFixedUpdate{};
    trace.push_back("after-fixed");
}

}  // namespace

TEST(FrameOrder, PhasesRunInTheDocumentedOrder) {
    Harness h;
    std::vector<std::string> trace;
    auto* o = h.world().CreateObject("o");
    o->AddComponent<Recorder>()->trace = &trace;
    h.world().AddFrameHook(FramePhase::Messages, [&] { trace.push_back("messages"); });
    h.world().AddFrameHook(FramePhase::AfterUpdate, [&] { trace.push_back("after-update"); });
    h.world().AddFrameHook(FramePhase::Render, [&] { trace.push_back("render"); });
    h.world().AddFrameHook(FramePhase::EndOfFrame, [&] { trace.push_back("end-hook"); });
    o->AddComponent<Host>()->StartTask(Phases(trace));
    // Makes a fixed step as long as a frame at 60 fps, so one fixed update falls in each frame and
    // the trace is exact.
    h.world().time().fixedDeltaTime = 1.0 / 60.0;
    h.Step();
    // The task already waits for the next frame before the first Step, so it resumes right after
    // the updates of frame 1. Its wait for a fixed update begins at the end of that frame, when
    // the fixed step has passed, and therefore ends in frame 2.
    std::vector<std::string> frame1 = {"start", "fixed", "messages", "update", "next-frame", "after-update", "late",
                                       "render", "end-of-frame", "end-hook"};
    EXPECT_EQ(trace, frame1);
    trace.clear();
    h.Step();
    std::vector<std::string> frame2 = {"fixed", "after-fixed", "messages", "update", "after-update", "late", "render", "end-hook"};
    EXPECT_EQ(trace, frame2);
}

TEST(FrameTasks, StartRunsToTheFirstWaitAndNextFrameResumesOnce) {
    Harness h;
    int steps = 0;
    auto routine = [&]() -> FrameTask {
        ++steps;
        co_await WaitNextFrame{};
        ++steps;
        co_await WaitNextFrame{};
        ++steps;
    };
    // StartTask runs the routine up to its first wait before returning, so one step is counted
    // without any frame.
    auto task = h.world().CreateObject("o")->AddComponent<Host>()->StartTask(routine());
    EXPECT_EQ(steps, 1);
    h.Step();
    EXPECT_EQ(steps, 2);
    h.Step();
    EXPECT_EQ(steps, 3);
    // The third resume runs off the end of the routine, so the task finishes in that frame and
    // needs no further one.
    EXPECT_TRUE(task->finished);
}

TEST(FrameTasks, WaitForSecondsUsesScaledTimeAndNeverEndsAtScaleZero) {
    struct Row {
        double scale;
        double seconds;
        int expectedFrames;  // at 60 fps; -1: never within 600 frames
    };
    // The frames follow from seconds * 60 / scale: one second at scale 2 takes 30 frames, half a
    // second at scale 0.5 takes 60. At scale 0 scaled time stands still, so that row must use up
    // the whole limit of 600.
    for (auto row : {Row{1, 1.0, 60}, Row{2, 1.0, 30}, Row{0.5, 0.5, 60}, Row{0, 0.1, -1}}) {
        Harness h;
        h.world().time().timeScale = row.scale;
        bool done = false;
        auto routine = [&]() -> FrameTask {
            co_await WaitForSeconds{row.seconds};
            done = true;
        };
        h.world().CreateObject("o")->AddComponent<Host>()->StartTask(routine());
        bool finished = h.RunUntil([&] { return done; }, 600);
        if (row.expectedFrames < 0) {
            EXPECT_FALSE(finished) << "scale " << row.scale;
        } else {
            EXPECT_TRUE(finished);
            EXPECT_EQ(h.frame(), row.expectedFrames) << "scale " << row.scale;
        }
    }
}

TEST(FrameTasks, RealtimeWaitPassesWhileTheGameIsPaused) {
    Harness h;
    h.world().time().timeScale = 0;
    bool done = false;
    auto routine = [&]() -> FrameTask {
        co_await WaitForSecondsRealtime{0.5};
        done = true;
    };
    h.world().CreateObject("o")->AddComponent<Host>()->StartTask(routine());
    EXPECT_TRUE(h.RunUntil([&] { return done; }, 100));
    // Half a second of real time at 60 fps is 30 frames, although scaled time does not move.
    EXPECT_EQ(h.frame(), 30);
}

TEST(FrameTasks, AwaitingANestedRoutineAndAStartedTask) {
    Harness h;
    auto* host = h.world().CreateObject("o")->AddComponent<Host>();
    std::vector<std::string> trace;
    auto inner = [&]() -> FrameTask {
        trace.push_back("inner");
        co_await WaitNextFrame{};
        co_await WaitNextFrame{};
        trace.push_back("inner-done");
    };
    // Started before outer and waiting just as long, so it has already finished when outer comes
    // to await it. Awaiting a finished task continues in the same frame, which is why
    // "other-returned" appears after only two steps.
    auto other = host->StartTask(inner(), "other");
    auto outer = [&]() -> FrameTask {
        co_await inner();
        trace.push_back("nested-returned");
        co_await other;
        trace.push_back("other-returned");
        co_await TaskHandle{};  // a task that never started: resumes next frame
        trace.push_back("none-returned");
    };
    host->StartTask(outer());
    h.Step(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"inner", "inner", "inner-done", "inner-done", "nested-returned", "other-returned"}));
    h.Step();
    EXPECT_EQ(trace.back(), "none-returned");
}

TEST(FrameTasks, AwaitingAnAsyncOperationResumesInTheFrameItCompletes) {
    Harness h;
    AsyncOperation op;
    std::int64_t resumedAt = -1;
    auto routine = [&]() -> FrameTask {
        co_await op;
        resumedAt = h.frame();
    };
    h.world().CreateObject("o")->AddComponent<Host>()->StartTask(routine());
    h.Step(3);
    EXPECT_EQ(resumedAt, -1);
    // Completes the operation in the message phase of frame 5, before the updates. The task must
    // still resume in that frame and not in frame 6.
    h.world().AddFrameHook(FramePhase::Messages, [&] { if (h.frame() == 5) op.Complete(); });
    h.Step(3);
    EXPECT_EQ(resumedAt, 5);
}

TEST(FrameTasks, StopByHandleByNameAndAll) {
    Harness h;
    auto* host = h.world().CreateObject("o")->AddComponent<Host>();
    int ticks = 0;
    auto forever = [&]() -> FrameTask {
        for (;;) {
            co_await WaitNextFrame{};
            ++ticks;
        }
    };
    auto a = host->StartTask(forever(), "loop");
    host->StartTask(forever(), "loop");
    host->StartTask(forever(), "other");
    h.Step();
    EXPECT_EQ(ticks, 3);
    // Stops one task by its handle while the other one named "loop" goes on: 3 ticks become 5,
    // then 6 once the name is stopped too, leaving only "other".
    host->StopTask(a);
    h.Step();
    EXPECT_EQ(ticks, 5);
    host->StopTask("loop");
    h.Step();
    EXPECT_EQ(ticks, 6);
    host->StopAllTasks();
    h.Step();
    EXPECT_EQ(ticks, 6);
    // A stopped task must also leave the scheduler's queues, not just stop ticking.
    EXPECT_EQ(h.world().scheduler().WaitingCount(), 0u);
}

TEST(FrameTasks, TasksStopWithTheirComponentOrObjectButNotWhenDisabled) {
    Harness h;
    int ticks = 0;
    auto counting = [&]() -> FrameTask {
        for (;;) {
            co_await WaitNextFrame{};
            ++ticks;
        }
    };
    auto* o = h.world().CreateObject("o");
    auto* host = o->AddComponent<Host>();
    host->StartTask(counting());
    host->set_enabled(false);
    h.Step();
    EXPECT_EQ(ticks, 1) << "a disabled component keeps its tasks";
    o->SetActive(false);
    h.Step();
    EXPECT_EQ(ticks, 1) << "deactivating the object stops them";

    auto* other = h.world().CreateObject("p")->AddComponent<Host>();
    other->StartTask(counting());
    // Destruction is put off until later in the frame, so the task gets one more tick in the next
    // Step.
    h.world().Destroy(other->sceneObject());
    h.Step();
    EXPECT_EQ(ticks, 2) << "deferred destruction: still ran this frame";
    h.Step();
    EXPECT_EQ(ticks, 2);
}

TEST(FrameTasks, ATaskMayDestroyItsOwnObjectImmediately) {
    Harness h;
    auto* o = h.world().CreateObject("o");
    bool after = false, resumedLater = false;
    auto routine = [&]() -> FrameTask {
        co_await WaitNextFrame{};
        // The routine destroys its own owner while it is running, so its coroutine frame has to
        // stay alive until it reaches the next wait. It gets to set after, but is never resumed
        // from that wait.
        h.world().DestroyImmediate(o);
        after = true;
        co_await WaitNextFrame{};
        resumedLater = true;
    };
    o->AddComponent<Host>()->StartTask(routine());
    h.Step(3);
    EXPECT_TRUE(after);
    EXPECT_FALSE(resumedLater);
}

TEST(FrameTasks, AnExceptionEndsOnlyThatTask) {
    Harness h;
    auto routine = []() -> FrameTask {
        co_await WaitNextFrame{};
        // Thrown after a resume, so it comes up inside the frame loop; it has to be caught and
        // logged there instead of escaping from Step.
        throw std::runtime_error("boom");
    };
    auto task = h.world().CreateObject("o")->AddComponent<Host>()->StartTask(routine());
    h.Step();
    EXPECT_TRUE(task->finished);
    EXPECT_TRUE(Log::Contains("Frame task failed: boom", LogLevel::Error));
}

TEST(FrameTasks, StartingOnAnInactiveObjectFails) {
    Harness h;
    auto* o = h.world().CreateObject("o");
    auto* host = o->AddComponent<Host>();
    o->SetActive(false);
    auto routine = []() -> FrameTask { co_return; };
    // No handle is returned, not even a finished one, so callers have to check the result before
    // using it.
    EXPECT_EQ(host->StartTask(routine()), nullptr);
}

TEST(FrameTasks, AStoppedTaskIsFreedWhereverItWaited) {
    struct Row {
        std::string wait;
        std::function<FrameTask(AsyncOperation&, TaskHandle&)> routine;
    };
    auto forever = []() -> FrameTask {
        for (;;) co_await WaitNextFrame{};
    };
    // Each kind of wait keeps its tasks in a different place, so each needs its own row. The
    // 60-second waits cannot run out within the few frames stepped, so those tasks can only have
    // ended by being stopped.
    std::vector<Row> rows = {
        {"next frame", [](AsyncOperation&, TaskHandle&) -> FrameTask { co_await WaitNextFrame{}; }},
        {"end of frame", [](AsyncOperation&, TaskHandle&) -> FrameTask { co_await WaitForEndOfFrame{}; }},
        {"fixed step", [](AsyncOperation&, TaskHandle&) -> FrameTask { co_await WaitForFixedUpdate{}; }},
        {"seconds", [](AsyncOperation&, TaskHandle&) -> FrameTask { co_await WaitForSeconds{60}; }},
        {"realtime seconds", [](AsyncOperation&, TaskHandle&) -> FrameTask { co_await WaitForSecondsRealtime{60}; }},
        {"an operation", [](AsyncOperation& op, TaskHandle&) -> FrameTask { co_await op; }},
        {"another task", [](AsyncOperation&, TaskHandle& other) -> FrameTask { co_await other; }},
        {"a nested routine", [forever](AsyncOperation&, TaskHandle&) -> FrameTask { co_await forever(); }},
    };
    for (auto& row : rows) {
        Harness h;
        AsyncOperation op;
        auto* host = h.world().CreateObject("o")->AddComponent<Host>();
        TaskHandle other = host->StartTask(forever());
        // Watches the task's state without keeping it alive. The inner block then drops the test's
        // own handle, as the state could not expire while that was held.
        std::weak_ptr<TaskState> watched;
        {
            TaskHandle task = host->StartTask(row.routine(op, other));
            watched = task;
            h.Step();
            host->StopTask(task);
            EXPECT_TRUE(task->finished) << row.wait;
        }
        h.Step(2);
        // An operation may still hold on to what waits for it, so it is completed before the
        // check. That must not bring the stopped task back.
        op.Complete();
        h.Step();
        EXPECT_TRUE(watched.expired()) << row.wait;
    }
}

TEST(FrameTasks, ATaskStoppedWhileItRunsEndsAtItsWait) {
    Harness h;
    auto* host = h.world().CreateObject("o")->AddComponent<Host>();
    // Captured by reference and assigned only when StartTask returns. The routine first reads it
    // after a wait, by which time it is set.
    TaskHandle self;
    int resumed = 0;
    auto routine = [&]() -> FrameTask {
        for (;;) {
            co_await WaitNextFrame{};
            ++resumed;
            // Stopping the running task does not interrupt it here: it goes on to the next
            // co_await and ends there, so resumed stays at 1 through three frames.
            host->StopTask(self);
        }
    };
    self = host->StartTask(routine());
    std::weak_ptr<TaskState> watched = self;
    h.Step(3);
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(self->finished);
    EXPECT_EQ(h.world().scheduler().WaitingCount(), 0u);
    // Drops the last handle the test holds; the state expires only if the scheduler has let go of
    // it too.
    self.reset();
    EXPECT_TRUE(watched.expired());
}
