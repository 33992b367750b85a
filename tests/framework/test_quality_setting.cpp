/*
 * Covers the two ways a quality level is chosen and what the level then decides. One maps the
 * graphics chip's name to a level; the other averages the frame rates gathered by a
 * QualitySettingTest component and settles the level when that component is destroyed, storing its
 * name in the preferences. The current level sits in the manager's single instance and the scene
 * in GameData_Main, so tests set both before asking for a camera path. TQualitySetting is
 * separate: it caps the screen size as it is added.
 */
#include <gtest/gtest.h>

#include "engine/core/Preferences.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/net/SaveData_Main.h"
#include "framework/services/QualitySettingManager.h"
#include "framework/services/QualitySettingTest.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

using Level = QualitySettingManager::QualityLevel;
using Scene = GameData_Main::Scene;

// Levels are compared as text so that a failed expectation prints the level's name.
std::string Name(Level level) { return std::string(QualitySettingManager::NameOf(level)); }

TEST(QualitySettingManager, ChoosesTheLevelFromTheChipName) {
    struct Row {
        const char* chip;
        Level level;
    };
    // A higher number does not mean a higher level: Adreno 540 and 512 give Fantastic, 508 gives
    // Good, and 640 drops to Fastest. Chips outside the known ranges and families, and an empty
    // name, also end at Fastest, the lowest level. Letter case does not matter, as the 430 row
    // shows.
    for (const Row& row : std::vector<Row>{
             {"Adreno (TM) 540", Level::Fantastic},
             {"Adreno (TM) 512", Level::Fantastic},
             {"ADRENO (TM) 430", Level::Fantastic},
             {"Adreno (TM) 418", Level::Good},
             {"Adreno (TM) 508", Level::Good},
             {"Adreno (TM) 640", Level::Fastest},
             {"Mali-G72 MP12", Level::Fantastic},
             {"Mali-G71 MP8", Level::Fantastic},
             {"Mali-T880 MP12", Level::Good},
             {"Mali-G76", Level::Fastest},
             {"PowerVR Rogue GE7XTP", Level::Fantastic},
             {"PowerVR Rogue G6200", Level::Good},
             {"PowerVR Rogue G6250", Level::Good},
             {"PowerVR Rogue GE8320", Level::Fastest},
             // The family is the first word found in the order adreno, mali, powervr.
             {"Mali Adreno 330", Level::Good},
             {"NVIDIA Tegra X1 540", Level::Fastest},
             {"Prelude Software Renderer", Level::Fastest},
             {"", Level::Fastest},
         }) {
        EXPECT_EQ(Name(QualitySettingManager::LevelForChip(row.chip)), Name(row.level)) << row.chip;
    }
}

TEST(QualitySettingManager, SetQualityLevelByGPUSpecReadsTheEngineChipNameAndLogsIt) {
    Harness h;
    // The name is read from the application when the call is made, so it has to be set first.
    h.world().application().graphicsDeviceName = "Mali-T880 MP12";
    QualitySettingManager::SetQualityLevelByGPUSpec();
    EXPECT_EQ(QualitySettingManager::Instance()->currentQualityLevel, Level::Good);
    EXPECT_TRUE(Log::Contains("graphicsDeviceName = Mali-T880 MP12"));
}

TEST(QualitySettingManager, TheAndroidProfileReportsItsDeviceChip) {
    HarnessOptions options;
    // The platform is chosen before the harness is built; the desktop test below shows that
    // installing the host alone does not change the chip name.
    options.platform = Platform::Android;
    Harness h(options);
    AndroidHostOptions host;
    host.device.graphicsDeviceName = "Adreno (TM) 540";
    AndroidHost::Install(h.world(), host);
    EXPECT_EQ(h.world().application().graphicsDeviceName, "Adreno (TM) 540");
    // Starting from Fastest proves that the Fantastic below comes from the chip and is not left
    // over from an earlier call.
    QualitySettingManager::SetQualityLevel(Level::Fastest);
    QualitySettingManager::SetQualityLevelByGPUSpec();
    EXPECT_EQ(QualitySettingManager::Instance()->currentQualityLevel, Level::Fantastic);
}

TEST(QualitySettingManager, TheDesktopKeepsItsOwnChipWhenTheAndroidHostIsInstalled) {
    Harness h;
    // Taken before the install, since the point is that the host's device name does not replace
    // it.
    std::string before = h.world().application().graphicsDeviceName;
    AndroidHostOptions host;
    host.device.graphicsDeviceName = "Adreno (TM) 540";
    AndroidHost::Install(h.world(), host);
    EXPECT_EQ(h.world().application().graphicsDeviceName, before);
}

TEST(QualitySettingManager, StageCameraPathsTakeTheTownSuffixOnlyAtFantasticOutsideStages) {
    Harness h;
    struct Row {
        Level level;
        Scene scene;
        const char* path;
    };
    // The path ends in the level's name, and "_Town" follows only when the level is Fantastic and
    // the scene is neither InGame nor MaxLevelTutorial. Lobby therefore gets the suffix at
    // Fantastic but not at Good or Fastest.
    for (const Row& row : std::vector<Row>{
             {Level::Fantastic, Scene::Lobby, "Camera/StageCamera_Quality_Fantastic_Town"},
             {Level::Fantastic, Scene::Login, "Camera/StageCamera_Quality_Fantastic_Town"},
             {Level::Fantastic, Scene::InGame, "Camera/StageCamera_Quality_Fantastic"},
             {Level::Fantastic, Scene::MaxLevelTutorial, "Camera/StageCamera_Quality_Fantastic"},
             {Level::Good, Scene::Lobby, "Camera/StageCamera_Quality_Good"},
             {Level::Fastest, Scene::Lobby, "Camera/StageCamera_Quality_Fastest"},
             {Level::Fastest, Scene::InGame, "Camera/StageCamera_Quality_Fastest"},
         }) {
        QualitySettingManager::SetQualityLevel(row.level);
        GameData_Main::set_scene(row.scene);
        EXPECT_EQ(QualitySettingManager::StageCameraPath(), row.path) << Name(row.level) << " " << int(row.scene);
    }
}

TEST(QualitySettingManager, SetStageCameraHandsANewCopyOfTheTemplateToTheCallback) {
    Harness h;
    h.WritePackageFile("resources/Camera/StageCamera_Quality_Good.json", R"({"name": "StageCamera_Good", "position": [0, 12, -30]})");
    QualitySettingManager::SetQualityLevel(Level::Good);
    std::vector<SceneObject*> cameras;
    QualitySettingManager::SetStageCamera([&](SceneObject* camera) { cameras.push_back(camera); });
    QualitySettingManager::SetStageCamera([&](SceneObject* camera) { cameras.push_back(camera); });
    // No step is run before this check, so the callback has to be called before SetStageCamera
    // returns.
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_NE(cameras[0], cameras[1]);
    EXPECT_EQ(cameras[0]->name(), "StageCamera_Good");
    // The height of 12 comes from the template, so the copy keeps the template's own position.
    EXPECT_FLOAT_EQ(cameras[1]->localPosition().y, 12);

    QualitySettingManager::SetQualityLevel(Level::Fastest);  // no template for this level
    QualitySettingManager::SetStageCamera([&](SceneObject* camera) { cameras.push_back(camera); });
    // When the template is missing the callback is not called at all, not even with null, so the
    // count stays at 2.
    EXPECT_EQ(cameras.size(), 2u);
}

TEST(QualitySettingManager, TheDemoPackageHasAStageCameraForEveryPath) {
    // Declared before the harness so that it is destroyed after it; the package files stay in
    // place as long as the world uses them.
    TempDir out;
    Harness h(PackageAt(BuildDemoContent(out.path(), "v1").packageRoot));
    struct Row {
        Level level;
        Scene scene;
    };
    // These four pairs cover the four distinct paths: Fantastic with and without the town suffix,
    // Good and Fastest.
    for (const Row& row : std::vector<Row>{{Level::Fantastic, Scene::Lobby}, {Level::Fantastic, Scene::InGame}, {Level::Good, Scene::Lobby}, {Level::Fastest, Scene::InGame}}) {
        QualitySettingManager::SetQualityLevel(row.level);
        GameData_Main::set_scene(row.scene);
        std::string name;
        QualitySettingManager::SetStageCamera([&](SceneObject* camera) { name = camera->name(); });
        // Each camera's root must be named like the last part of its path. If no callback came,
        // `name` would stay empty and the comparison would fail.
        EXPECT_EQ("Camera/" + name, QualitySettingManager::StageCameraPath());
    }
}

class QualityMeasurement : public ::testing::Test {
protected:
    Harness h;
    // Presets the totals so that a test can force an average without running frames: `accum` is
    // the sum of the frame rates and `frames` how many were added.
    QualitySettingTest* Measure(float accum, int frames) {
        auto* test = h.world().CreateObject("QualitySettingTest")->AddComponent<QualitySettingTest>();
        test->accum = accum;
        test->frames = frames;
        return test;
    }
    // The fallback text keeps "never stored" apart from every level name.
    std::string StoredQuality() { return h.world().preferences().GetString("quality_setting", "(none)"); }
};

TEST_F(QualityMeasurement, TheAverageRateChoosesTheLevelWithStrictThresholds) {
    struct Row {
        float accum;
        int frames;
        Level level;
    };
    // The average is accum / frames and must exceed a threshold to pass it: 250 / 10 = 25 is still
    // Good and 25.1 is Fantastic, while 15 is still Fastest and 15.1 is Good. With no frames there
    // is no average to take, and the result is Fastest.
    for (const Row& row : std::vector<Row>{{250, 10, Level::Good},
                                           {251, 10, Level::Fantastic},
                                           {150, 10, Level::Fastest},
                                           {151, 10, Level::Good},
                                           {0, 0, Level::Fastest}}) {
        SCOPED_TRACE(::testing::Message() << row.accum << " / " << row.frames);
        // A finished measurement sets this flag to 1 and later ones are then ignored, so without
        // the reset only the first row would have an effect.
        h.world().preferences().SetInt("quality_setting_test", 0);
        QualitySettingManager::SetQualityLevel(Level::Fantastic);
        // Destroying the component makes the decision. It has to be immediate, because the level
        // and the stored text are checked straight afterwards with no step between.
        h.world().DestroyImmediate(Measure(row.accum, row.frames)->sceneObject());
        EXPECT_EQ(Name(QualitySettingManager::Instance()->currentQualityLevel), Name(row.level));
        EXPECT_EQ(StoredQuality(), Name(row.level));
        EXPECT_EQ(SaveData_Main::GetQualitySettingTest(), 1);
    }
}

TEST_F(QualityMeasurement, FramesAreMeasuredOnceAndLaterInstancesChangeNothing) {
    h.world().time().timeScale = 1;
    auto* first = Measure(0, 0);
    h.Step(30);
    // Allows for one of the 30 steps not being counted.
    EXPECT_GE(first->frames, 29);
    // Each counted frame adds its own rate, so the quotient is close to the harness's 60 frames a
    // second, well above the 25 needed for Fantastic.
    EXPECT_NEAR(first->accum / float(first->frames), 60, 0.5);
    // Moved away from the expected result, so that finding Fantastic afterwards shows the
    // measurement changed it.
    QualitySettingManager::SetQualityLevel(Level::Good);
    h.world().DestroyImmediate(first->sceneObject());
    EXPECT_EQ(QualitySettingManager::Instance()->currentQualityLevel, Level::Fantastic);

    QualitySettingManager::SetQualityLevel(Level::Good);
    h.world().DestroyImmediate(Measure(0, 0)->sceneObject());  // would choose Fastest
    EXPECT_EQ(QualitySettingManager::Instance()->currentQualityLevel, Level::Good);
    // SetQualityLevel changes only the level in use; the stored text is still the one from the
    // first measurement.
    EXPECT_EQ(StoredQuality(), "Fantastic");
}

// With timeScale at 0 neither total grows, so time spent paused cannot pull the average down.
TEST_F(QualityMeasurement, APausedGameAddsNoFrames) {
    auto* test = Measure(0, 0);
    h.world().time().timeScale = 0;
    h.Step(10);
    EXPECT_EQ(test->frames, 0);
    EXPECT_EQ(test->accum, 0);
}

TEST(TQualitySetting, CapsScreensWiderThan1560) {
    struct Row {
        int width, height, cappedWidth, cappedHeight;
    };
    // Any width above 1560 gives a fixed 1560 x 720, not a size in proportion: 2400 x 1080 would
    // otherwise become 1560 x 702. Exactly 1560 is left alone, even with a height of 1080.
    for (const Row& row : std::vector<Row>{{2400, 1080, 1560, 720}, {1561, 1080, 1560, 720}, {1560, 1080, 1560, 1080}, {1280, 720, 1280, 720}}) {
        Harness h;
        h.world().screen().width = row.width;
        h.world().screen().height = row.height;
        // The screen size must be set before this line, because the cap is applied while the
        // component is being added and no step follows.
        auto* setting = h.world().CreateObject("Quality")->AddComponent<TQualitySetting>();
        EXPECT_EQ(h.world().screen().width, row.cappedWidth) << row.width;
        EXPECT_EQ(h.world().screen().height, row.cappedHeight) << row.width;
        // Adding the component also makes it the one the manager refers to.
        EXPECT_EQ(QualitySettingManager::Instance()->qualitySetting.Get(), setting);
    }
}

}  // namespace
}  // namespace prelude::test
