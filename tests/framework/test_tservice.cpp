/*
 * Runs frame tasks on a service object that is created at the first Run and outlives scene
 * changes. Destroying that object ends its tasks, and later calls to Run return null and start
 * nothing.
 */
#include <gtest/gtest.h>

#include "framework/Registration.h"
#include "framework/net/TService.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

TEST(TService, RunCreatesThePersistentServiceWhoseTasksSurviveASceneChange) {
    Harness h;
    RegisterFrameworkComponents();
    h.WritePackageFile("scenes/next.json", R"({"objects": [{"name": "N"}]})");
    int ticks = 0;
    // The closure must outlive its task, because the coroutine reaches ticks through the closure's
    // captures.
    auto counting = [&]() -> FrameTask {
        for (;;) {
            co_await WaitNextFrame{};
            ++ticks;
        }
    };
    auto task = TService::Run(counting());
    ASSERT_NE(task, nullptr);
    EXPECT_NE(h.world().FindObject("(singleton) TService"), nullptr);
    h.world().LoadSceneAsync("next");
    // One tick per frame: three frames that include the scene change give three ticks.
    h.Step(3);
    EXPECT_EQ(ticks, 3);
    TService::Stop(task);
    h.Step();
    EXPECT_EQ(ticks, 3);
}

TEST(TService, AfterDestructionRunReturnsNoneAndAWaitOnItResumesNextFrame) {
    Harness h;
    RegisterFrameworkComponents();
    auto forever = []() -> FrameTask {
        for (;;) co_await WaitNextFrame{};
    };
    auto running = TService::Run(forever());
    h.world().DestroyImmediate(TService::Instance()->sceneObject());
    EXPECT_TRUE(running->finished) << "its tasks stop with it";
    bool ran = false;
    // A frame task does not run when it is created, so a refused one never reaches its first
    // statement.
    EXPECT_EQ(TService::Run([&]() -> FrameTask {
                  ran = true;
                  co_return;
              }()),
              nullptr);
    EXPECT_FALSE(ran);
    TService::Stop("anything");  // nothing to stop, nothing breaks

    struct Host : Component {};
    bool resumed = false;
    auto waiter = [&]() -> FrameTask {
        // Run returns null here, and awaiting that costs one frame instead of blocking forever.
        co_await TService::Run(forever());
        resumed = true;
    };
    h.world().CreateObject("host")->AddComponent<Host>()->StartTask(waiter());
    EXPECT_FALSE(resumed);
    h.Step();
    EXPECT_TRUE(resumed);
}

TEST(TService, RunsRoutinesByName) {
    Harness h;
    RegisterFrameworkComponents();
    EXPECT_EQ(TService::Run("NoSuchRoutine"), nullptr);
    EXPECT_NE(Log::Captured().back().text.find("NoSuchRoutine"), std::string::npos);
}
