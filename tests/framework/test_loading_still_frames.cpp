// The loading screen held by a version server that never answers allocates nothing frame after
// frame: the draw list is kept, the QA automation reads no label again and the progress text is
// not formatted again. This program counts every allocation of its main thread.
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

TEST(LoadingStillFrames, TheProgressTextIsFormattedOnlyWhenItsValuesChange) {
    test::VersionServerBoot boot(test::Json{{"version", test::AcceptedAnswer()}});
    TUILoading* loading = TUILoading::current();
    ASSERT_TRUE(loading);
    loading->Init(TUILoading::Type::PreLoading, "", 1);
    loading->UpdateDownloadProgress(2.5f, 10.0f);
    const long before = allocationCount.load();
    loading->UpdateDownloadProgress(2.5f, 10.0f);
    EXPECT_EQ(allocationCount.load() - before, 0) << "the same values: nothing formatted";

    UILabel* percent = loading->percentLabel->uiLabel.Get();
    UILabel* size = loading->loadingStatusLabel.Get();
    // Whatever else writes the labels, the next update shows the values again.
    percent->set_text("?");
    size->set_text("?");
    loading->UpdateDownloadProgress(2.5f, 10.0f);
    EXPECT_EQ(percent->text(), "25%");
    EXPECT_EQ(size->text(), "2.5 MB / 10.0 MB");
    loading->UpdateDownloadProgress(5.0f, 10.0f);
    EXPECT_EQ(percent->text(), "50%");
    EXPECT_EQ(size->text(), "5.0 MB / 10.0 MB");
}
