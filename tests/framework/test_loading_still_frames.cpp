// The loading screen held by a version server that never answers allocates nothing frame after
// frame: the draw list is kept, the QA automation reads no label again and the progress text is
// not formatted again. This program counts every allocation.
#include <gtest/gtest.h>

#include "framework/ui/TUILoading.h"
#include "tests/framework/VersionServerBoot.h"
#include "tests/support/AllocationCounter.h"
#include "toolkit/UISystem.h"

using namespace prelude;
using prelude::test::allocationCount;

TEST(LoadingStillFrames, AHundredFramesDrawnAllocateNothing) {
    test::VersionServerBoot boot(test::Json{{"version", test::AcceptedAnswer()},
                                            {"faults", test::Json::array({{{"route", "/version"}, {"kind", "never"}}})}});
    boot.waitForNetwork = false;
    UISystem& ui = UISystem::Install(boot.h.world());
    boot.Start();
    ASSERT_TRUE(boot.RunUntil([&] { return TUILoading::CheckInstance() && boot.HasStage("version-check"); }));
    auto frame = [&] {
        boot.h.Step();
        ui.Render();
    };
    for (int i = 0; i < 120; ++i) frame();  // every buffer reaches its size
    ASSERT_TRUE(TUILoading::CheckInstance());
    ASSERT_TRUE(boot.Dialogs().empty()) << "still waiting for the answer";

    const long before = allocationCount.load();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(allocationCount.load() - before, 0);
    EXPECT_TRUE(boot.Dialogs().empty());
}
