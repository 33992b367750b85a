// The loading screen held by a version server that never answers allocates nothing frame after
// frame: the draw list is kept, the QA automation reads no label again and the progress text is
// not formatted again. This program counts every allocation of its main thread.
#include <gtest/gtest.h>

#include "framework/ui/TUILoading.h"
#include "tests/framework/VersionServerBoot.h"
#include "tests/support/AllocationCounter.h"
#include "toolkit/UISystem.h"

using namespace prelude;
using prelude::test::allocationBytes;
using prelude::test::allocationCount;

// The boot road drawn frame by frame, held at the version check by a server that never answers.
struct HeldBoot {
    HeldBoot() {
        boot.waitForNetwork = false;
        boot.Start();
    }
    void Frame() {
        boot.h.Step();
        ui.Render();
    }

    test::VersionServerBoot boot{test::Json{{"version", test::AcceptedAnswer()},
                                            {"faults", test::Json::array({{{"route", "/version"}, {"kind", "never"}}})}}};
    UISystem& ui = UISystem::Install(boot.h.world());
};

TEST(LoadingStillFrames, AHundredFramesDrawnAllocateNothing) {
    HeldBoot held;
    auto& boot = held.boot;
    ASSERT_TRUE(boot.RunUntil([&] { return TUILoading::CheckInstance() && boot.HasStage("version-check"); }));
    for (int i = 0; i < 120; ++i) held.Frame();  // every buffer reaches its size
    ASSERT_TRUE(TUILoading::CheckInstance());
    ASSERT_TRUE(boot.Dialogs().empty()) << "still waiting for the answer";

    const long before = allocationCount.load();
    for (int i = 0; i < 100; ++i) held.Frame();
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

// The splash's end makes the loading screen and starts the installation: that frame must not
// read and decode the screen's pictures on the main thread (the packed background alone is
// 1280 x 720 RGBA, 3.5 MiB): they were read on other threads while the splash played.
TEST(LoadingStillFrames, TheScreenStartsUpWithoutDecodingItsPicturesOnTheMainThread) {
    HeldBoot held;
    auto& boot = held.boot;
    // The splash's last page, drawn: three seconds before the splash ends.
    ASSERT_TRUE(boot.RunUntil([&] { return boot.h.Events("splash").size() >= 2; }));
    for (int i = 0; i < 10; ++i) held.Frame();
    ASSERT_FALSE(TUILoading::CheckInstance());
    long largest = 0;
    for (int after = 0; after < 5 && boot.h.world().time().frameCount < 2000;) {
        const long before = allocationBytes.load();
        held.Frame();
        largest = std::max(largest, allocationBytes.load() - before);
        if (TUILoading::CheckInstance()) ++after;
    }
    ASSERT_TRUE(TUILoading::CheckInstance());
    ASSERT_TRUE(TUILoading::current()->bgUITexture->mainTexture()) << "the background shows";
    EXPECT_LT(largest, 1L << 20) << "bytes the main thread allocated in one frame";
}
