#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/json/JsonWriter.h"
#include "framework/Registration.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/SaveData_Main.h"
#include "engine/core/Preferences.h"
#include "tests/framework/BootScene.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::kBootScene;

namespace {

struct Boot {
    Harness h;
    Boot() {
        // The component types are registered and the scene file written before Load can use them.
        RegisterFrameworkComponents();
        h.WritePackageFile("scenes/boot.json", kBootScene);
    }
    void Load() { ASSERT_TRUE(h.world().LoadScene("boot")); }
    ScenePreLoading* launcher() { return ScenePreLoading::Ins; }
    SceneObject* Find(const std::string& path) {
        for (auto* o : h.world().Objects())
            if (o->path() == path) return o;
        return nullptr;
    }
    // Gives the frame of the first splash-done event, or -1 while there is none, so a result of 0
    // or more means the road has passed its first step.
    std::int64_t BootEventFrame() {
        for (auto& e : h.world().events().emitted())
            if (e["event"] == "boot" && e["stage"] == "splash-done") return e["frame"].get<std::int64_t>();
        return -1;
    }
};

}  // namespace

TEST(ScenePreLoading, CreationStepsSetSceneScreenAndFrameRate) {
    Boot b;
    b.Load();
    ASSERT_NE(b.launcher(), nullptr);
    EXPECT_TRUE(Log::Contains("[MINI_DEBUG_CN] ScenePreLoading in minimal debug cn mode", LogLevel::Error));
    EXPECT_EQ(GameData_Main::scene(), GameData_Main::Scene::Loading);
    EXPECT_EQ(GameData_Main::prevScene(), GameData_Main::Scene::InGame);
    EXPECT_FALSE(b.Find("UI Root/Splash")->activeSelf());
    EXPECT_FALSE(b.launcher()->isSdkInitSuc);
    EXPECT_TRUE(b.launcher()->splashPlaying);
    auto& screen = b.h.world().screen();
    EXPECT_EQ(screen.orientation, ScreenOrientation::AutoRotation);
    EXPECT_TRUE(screen.autorotateToLandscapeLeft && screen.autorotateToLandscapeRight);
    EXPECT_FALSE(screen.autorotateToPortrait || screen.autorotateToPortraitUpsideDown);
    EXPECT_EQ(screen.sleepTimeout, ScreenState::NeverSleep);
    EXPECT_EQ(b.h.world().application().targetFrameRate, 60);
    EXPECT_EQ(b.h.world().application().vSyncCount, 0);
    // The fallback of -1 would show up if nothing were stored, so reading 60 proves that the
    // launcher wrote it.
    EXPECT_EQ(b.h.world().preferences().GetInt("fps_setting", -1), 60) << "none stored: 60 is applied and stored";
}

TEST(ScenePreLoading, AStoredFrameRateIsApplied) {
    Boot b;
    // Stored before the scene loads, because the launcher applies the rate during loading.
    SaveData_Main::SetFPS(30);
    b.Load();
    EXPECT_EQ(b.h.world().application().targetFrameRate, 30);
}

TEST(ScenePreLoading, SplashTakesSixPointTwoSecondsFromTheFrameThePanelShows) {
    Boot b;
    b.Load();
    b.h.Step(10);
    ASSERT_FALSE(b.Find("UI Root/Splash")->activeSelf()) << "no splash before the SDK is ready";
    b.launcher()->OnInitSuc();
    // The panel appears in the frame after the callback, and the times below count from the end of
    // that frame.
    b.h.Step();
    auto* splash = b.Find("UI Root/Splash");
    auto* logo = b.Find("UI Root/Splash/Logo");
    auto* tips = b.Find("UI Root/Splash/Tips");
    ASSERT_TRUE(splash->activeSelf());
    EXPECT_TRUE(logo->activeSelf());
    EXPECT_FALSE(tips->activeSelf());
    double shownAt = b.h.time();
    std::int64_t shownFrame = b.h.frame();

    // The logo shows for 3.0 seconds, nothing for 0.2, then the tips for 3.0: together 6.2
    // seconds.
    ASSERT_TRUE(b.h.RunUntil([&] { return !logo->activeSelf(); }, 1000));
    EXPECT_NEAR(b.h.time() - shownAt, 3.0, 1e-6);
    ASSERT_TRUE(b.h.RunUntil([&] { return tips->activeSelf(); }, 1000));
    EXPECT_NEAR(b.h.time() - shownAt, 3.2, 1e-6);
    ASSERT_TRUE(b.h.RunUntil([&] { return !b.launcher()->splashPlaying; }, 1000));
    EXPECT_NEAR(b.h.time() - shownAt, 6.2, 1e-6);
    EXPECT_FALSE(splash->activeSelf());
    // 6.2 seconds at 60 frames per second are 372 frames.
    EXPECT_EQ(b.h.frame() - shownFrame, 372);
    EXPECT_EQ(b.BootEventFrame(), b.h.frame()) << "the boot road passes its first step at the end of that frame";
}

TEST(ScenePreLoading, ASecondInitCallbackChangesNothingAndReStartRunsTheRoadAgain) {
    Boot b;
    b.Load();
    b.launcher()->OnInitSuc();
    ASSERT_TRUE(b.h.RunUntil([&] { return b.BootEventFrame() >= 0; }, 1000));
    // The splash has already ended here. Five more frames would give a second splash time to open
    // the panel, but it stays hidden.
    b.launcher()->OnInitSuc();
    b.h.Step(5);
    EXPECT_FALSE(b.Find("UI Root/Splash")->activeSelf());
    // splashPlaying is not set again by a restart, so a single frame is enough for the second
    // event.
    b.launcher()->ReStart();
    b.h.Step();
    int passes = 0;
    // Each comparison adds 0 or 1, and the list still holds the event of the first run, so two
    // runs give 2.
    for (auto& e : b.h.world().events().emitted()) passes += e["event"] == "boot" && e["stage"] == "splash-done";
    EXPECT_EQ(passes, 2) << "a restarted road passes the ended splash at once";
}

TEST(ScenePreLoading, DestructionClearsIns) {
    Boot b;
    b.Load();
    // The static pointer must not outlive the component, since other code reaches the launcher
    // through it.
    b.h.world().DestroyImmediate(b.launcher()->sceneObject());
    EXPECT_EQ(ScenePreLoading::Ins, nullptr);
}

TEST(ScenePreLoading, QuitApplicationAsksTheEngineToQuit) {
    Boot b;
    b.Load();
    b.launcher()->QuitApplication();
    // Quitting is recorded as a request with an exit code, so the test process itself goes on.
    EXPECT_TRUE(b.h.world().application().quitRequested);
    EXPECT_EQ(b.h.world().application().exitCode, 0);
}
