#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Resources.h"
#include "engine/json/JsonWriter.h"
#include "framework/Registration.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/sdk/SdkRegistration.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "tests/framework/BootScene.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::kBootScene;

namespace {

// The boot scene on the fast clock with the SDK stand-in configured as given (or the demo
// package's configuration); notes when the splash panel first shows and when the road passes
// its first step.
struct Boot {
    Harness h;
    double shownAt = -1;
    double passedAt = -1;

    explicit Boot(const std::optional<std::string>& config) {
        RegisterFrameworkComponents();
        RegisterSdkComponents();
        h.WritePackageFile("scenes/boot.json", kBootScene);
        if (config) InstallSdkStandIn(h.world(), ParseSdkStandInConfig(*config, "test"));
        // Both values start at -1, meaning not seen yet, and the guards keep the first sighting
        // from being overwritten in later frames. Past events stay in the emitted list, so without
        // its guard passedAt would move on with each frame.
        h.world().AddFrameHook(FramePhase::EndOfFrame, [this] {
            if (shownAt < 0 && splash() && splash()->activeSelf()) shownAt = h.time();
            if (passedAt < 0)
                for (auto& e : h.world().events().emitted())
                    if (e["event"] == "boot" && e["stage"] == "splash-done") passedAt = h.time();
        });
    }
    // ASSERT_TRUE leaves only this function when it fails, not the test that called it.
    void Load() { ASSERT_TRUE(h.world().LoadScene("boot")); }
    SceneObject* splash() {
        for (auto* o : h.world().Objects(true))
            if (o->path() == "UI Root/Splash") return o;
        return nullptr;
    }
    void Run(double seconds) {
        // The small slack keeps rounding in the summed frame times from adding one extra frame.
        double until = h.time() + seconds;
        while (h.time() < until - 1e-9) h.Step();
    }
};

constexpr double kFrame = 1.0 / 60;

}  // namespace

TEST(BootWithSdk, TheSplashWaitsForTheStandInsInitialisation) {
    struct Row {
        const char* what;
        std::string config;
        double shownAt;  // < 0: never
    };
    // A delay of 4 expects 4 + 1/60, about 4.017, and with half a frame of tolerance about 4.008
    // to 4.025 passes.
    const Row rows[] = {
        {"at once", R"({"init": {"answer": "success", "delay": 0}})", kFrame},
        {"late", R"({"init": {"answer": "success", "delay": 4}})", 4 + kFrame},
        {"never", R"({"init": {"answer": "never"}})", -1},
        {"failed", R"({"init": {"answer": "fail", "delay": 0}})", -1},
    };
    for (auto& row : rows) {
        Boot b(row.config);
        b.Load();
        b.Run(30);
        if (row.shownAt < 0) {
            EXPECT_LT(b.shownAt, 0) << row.what;
            EXPECT_LT(b.passedAt, 0) << row.what << ": the road stays at its first step";
            EXPECT_TRUE(ScenePreLoading::Ins->splashPlaying) << row.what;
            continue;
        }
        // The message comes in the first frame at or after the delay; the panel shows at its end.
        EXPECT_NEAR(b.shownAt, row.shownAt, kFrame / 2 + 1e-9) << row.what;
        EXPECT_NEAR(b.passedAt - b.shownAt, 6.2, kFrame / 2 + 1e-9) << row.what;
        EXPECT_FALSE(ScenePreLoading::Ins->splashPlaying) << row.what;
    }
}

TEST(BootWithSdk, TheDemoPackageConfigurationInitialisesAfterHalfASecond) {
    auto text = ReadTextFile(test::SourcePath("content/demo/package/sdk.json"));
    ASSERT_TRUE(text);
    Boot b(std::nullopt);
    // Boot got no configuration and installed nothing, so the file is in the package before the
    // install call that relies on it.
    b.h.WritePackageFile("sdk.json", *text);
    InstallSdkStandIn(b.h.world());
    b.Load();
    b.Run(10);
    // The expected value is the middle of the first frame after 0.5 seconds, so about 0.5 to 0.517
    // passes.
    EXPECT_NEAR(b.shownAt, 0.5 + kFrame / 2, kFrame / 2 + 1e-9);
    EXPECT_NEAR(b.passedAt, b.shownAt + 6.2, kFrame / 2 + 1e-9);
    EXPECT_TRUE(Log::Contains("SDK stand-in: OnInitSuc sent to (zefsdk_callback)", LogLevel::Info));
}

TEST(BootWithSdk, WithoutAJavaSideTheSplashWaitsAndNothingBreaks) {
    Boot b(std::nullopt);
    b.Load();
    bool logged = false;
    // The search runs before any further frame, so the error must already come while the scene
    // loads; rfind with position 0 matches only at the start of the line.
    for (auto& line : Log::Captured())
        logged |= line.level == LogLevel::Error && line.text.rfind("ZefSDKInterface: java.lang.ClassNotFoundException", 0) == 0;
    EXPECT_TRUE(logged);
    ASSERT_NE(ZefSDKCallback::InitCallback(), nullptr) << "the receiver exists all the same";
    b.Run(10);
    EXPECT_LT(b.shownAt, 0);
}

TEST(BootWithSdk, AnAnswerAfterTheLauncherIsGoneReachesNothing) {
    Boot b(R"({"init": {"answer": "success", "delay": 1}})");
    b.Load();
    b.h.world().DestroyImmediate(ScenePreLoading::Ins->sceneObject());
    b.Run(2);
    EXPECT_TRUE(Log::Contains("SDK stand-in: OnInitSuc sent to (zefsdk_callback)", LogLevel::Info));
    EXPECT_LT(b.shownAt, 0);
}
