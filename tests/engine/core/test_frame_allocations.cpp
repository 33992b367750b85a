// A frame in the steady state allocates nothing: this program counts every allocation of its main thread.
#include <gtest/gtest.h>

#include "tests/harness/Harness.h"
#include "tests/support/AllocationCounter.h"

using namespace prelude;
using prelude::test::allocationCount;
using prelude::test::Harness;

namespace {

struct Busy : Component {
    long ticks = 0;
    void FixedUpdate() override { ++ticks; }
    void Update() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
};

// Never ends by itself. The count rises only after all five waits have resumed in turn, so a count
// above zero shows that each kind was exercised.
FrameTask EveryKindOfWait(long& count) {
    for (;;) {
        co_await WaitNextFrame{};
        co_await WaitForEndOfFrame{};
        co_await WaitForFixedUpdate{};
        co_await WaitForSeconds{0.05};
        co_await WaitForSecondsRealtime{0.05};
        ++count;
    }
}

}  // namespace

TEST(FrameAllocations, ASteadyFrameAllocatesNothing) {
    Harness h;
    World& world = h.world();
    long count = 0, hooks = 0;
    for (int i = 0; i < 50; ++i) {
        auto* parent = world.CreateObject("parent");
        auto* child = world.CreateObject("child", parent);
        child->AddComponent<Busy>()->StartTask(EveryKindOfWait(count));
        // Odd parents run a task as well, and every fifth parent is switched off together with its
        // child, so the measured frames hold active and inactive objects side by side.
        if (i % 2) parent->AddComponent<Busy>()->StartTask(EveryKindOfWait(count));
        if (i % 5 == 0) parent->SetActive(false);
    }
    for (auto phase : {FramePhase::Messages, FramePhase::AfterUpdate, FramePhase::Render, FramePhase::EndOfFrame})
        world.AddFrameHook(phase, [&hooks] { ++hooks; });
    h.Step(120);  // every queue reaches its size
    long before = allocationCount.load();
    h.Step(120);
    EXPECT_EQ(allocationCount.load() - before, 0);
    EXPECT_GT(count, 0);
    // One hook in each of four phases over 120 + 120 frames gives 960 calls, so the hooks ran in
    // the measured frames too.
    EXPECT_EQ(hooks, 4 * 240);
}
