/*
 * Checks the static game state, scene loading, the saved settings and the way a frame rate travels
 * from setting to pacing. Each case builds a Harness before it touches the static classes, because
 * their state and their storage belong to the harness's world. Settings pass through SaveData_Main
 * into the world's preferences; some checks go beneath it, by raw key or straight through SQLite,
 * to fix what is stored as well as what is read.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "framework/launcher/GameData_Main.h"
#include "framework/launcher/SceneLoadUtil.h"
#include "framework/net/CommonCode.h"
#include "framework/net/SaveData_Main.h"
#include "framework/services/SettingUtil.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;
using Scene = GameData_Main::Scene;

TEST(GameData_Main, SceneHistoryAndTownTest) {
    Harness h;
    EXPECT_EQ(GameData_Main::scene(), Scene::InGame);
    EXPECT_EQ(GameData_Main::prevScene(), Scene::Loading);
    GameData_Main::set_scene(Scene::Login);
    GameData_Main::set_scene(Scene::Lobby);
    // set_scene moves the current value into the previous slot: after Login then Lobby, the
    // previous scene is Login.
    EXPECT_EQ(GameData_Main::prevScene(), Scene::Login);
    EXPECT_TRUE(GameData_Main::IsTownForAnim());
    GameData_Main::set_scene(Scene::Lobby);
    EXPECT_EQ(GameData_Main::prevScene(), Scene::Lobby) << "setting the same value twice makes both equal";
    GameData_Main::set_scene(Scene::DreamLand);
    EXPECT_TRUE(GameData_Main::IsTownForAnim());
    GameData_Main::set_scene(Scene::InGame);
    EXPECT_FALSE(GameData_Main::IsTownForAnim());
}

TEST(GameData_Main, UiRootPrefersCurrentUiThenTheCachedNamedRoot) {
    Harness h;
    EXPECT_EQ(GameData_Main::uiRoot(), nullptr);
    auto* named = h.world().CreateObject("UI Root");
    EXPECT_EQ(GameData_Main::uiRoot(), named);
    auto* current = h.world().CreateObject("Lobby UI");
    GameData_Main::currentUI = current;
    EXPECT_EQ(GameData_Main::uiRoot(), current);
    GameData_Main::currentUI = nullptr;
    // After the rename a new search for "UI Root" would find nothing, so getting the same object
    // back shows that the earlier result was kept.
    named->set_name("renamed");
    EXPECT_EQ(GameData_Main::uiRoot(), named) << "the found root stays cached";
}

TEST(SceneLoadUtil, TheSceneTableAndLoading) {
    Harness h;
    EXPECT_EQ(std::string(SceneLoadUtil::sceneNames[1]), "2_login");
    EXPECT_EQ(std::string(SceneLoadUtil::scenePath), "bundle_1/scene.scene/");
    // The name given to LoadScene selects scenes/<name>.json in the package, so the file must
    // exist before the call.
    h.WritePackageFile("scenes/2_login.json", R"({"objects": [{"name": "Login"}]})");
    auto op = SceneLoadUtil::LoadScene("2_login");
    h.Step();
    EXPECT_TRUE(op.isDone());
    EXPECT_NE(h.world().FindObject("Login"), nullptr);
}

TEST(SaveData_Main, FreshInstallDefaultsAndTheTwoQualityKeys) {
    Harness h;
    // Set before the first read, since GetLanguage answers with the system language while none is
    // stored.
    h.world().application().systemLanguage = SystemLanguage::Korean;
    EXPECT_EQ(SaveData_Main::GetFPS(), 60);
    EXPECT_FLOAT_EQ(SaveData_Main::GetBGMVolume(), 1);
    EXPECT_FLOAT_EQ(SaveData_Main::GetSoundVolume(), 1);
    EXPECT_EQ(SaveData_Main::GetServerType(), 0);
    EXPECT_EQ(SaveData_Main::GetServerIndex(), 0);
    EXPECT_EQ(SaveData_Main::GetQualitySettingTest(), 0);
    EXPECT_EQ(SaveData_Main::GetQuality(), "Fantastic");
    EXPECT_EQ(SaveData_Main::GetLanguage(), SystemLanguage::Korean);

    // SetQuality writes quality_setting while GetQuality reads quality_setting_new, so "Good" is
    // stored yet the default is still returned.
    SaveData_Main::SetQuality("Good");
    EXPECT_EQ(SaveData_Main::GetQuality(), "Fantastic");
    EXPECT_EQ(h.world().preferences().GetString("quality_setting"), "Good");
    h.world().preferences().SetString("quality_setting_new", "Fastest");
    EXPECT_EQ(SaveData_Main::GetQuality(), "Fastest");

    SaveData_Main::SetLanguage(SystemLanguage::ChineseSimplified);
    SaveData_Main::SetSoundVolume(-3);  // stored as given
    EXPECT_EQ(h.world().preferences().GetInt("curr_language"), 40);
    EXPECT_FLOAT_EQ(SaveData_Main::GetSoundVolume(), -3);
}

TEST(CommonCode, StartsFromItsInitialValues) {
    {
        // This harness is gone before the next one is built, so the checks below fail if either
        // changed static value outlives it.
        Harness h;
        CommonCode::set_IosCheck(true);
        CommonCode::market = CommonCode::Market::OneStore;
    }
    Harness h;
    EXPECT_FALSE(CommonCode::IosCheck());
    EXPECT_EQ(CommonCode::market, CommonCode::Market::Google);
    EXPECT_EQ(CommonCode::platformType, CommonCode::PlatformType::UNKNOWN);
    EXPECT_EQ(static_cast<int>(CommonCode::PlatformType::ALPHA_TEST), 98);
}

TEST(SaveData_Main, TheFrameRateIsStoredAndReadAsGiven) {
    struct Row {
        const char* stored;  // as a damaged or hand-edited database holds it
        std::int32_t read;
    };
    // 1e300 is not even a 32-bit number: that reads as the default, with a warning.
    std::vector<Row> rows = {{"0", 0}, {"-1", -1}, {"241", 241}, {"100000", 100000}, {"1e300", 60}, {"1", 1}, {"240", 240}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Harness h;
        // Creates the row that the UPDATE below changes. Without it the UPDATE would match nothing
        // and still return SQLITE_OK.
        h.world().preferences().SetInt("fps_setting", 1);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(h.world().preferences().file().c_str(), &db), SQLITE_OK);
        // The text is spliced in as an SQL literal so that 1e300 reaches the column as a number,
        // which SetInt could not store.
        std::string sql = std::string("UPDATE prefs SET number = ") + row.stored + " WHERE key = 'fps_setting'";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_EQ(SaveData_Main::GetFPS(), row.read);
    }
}

TEST(SettingUtil, TheFrameRateIsStoredAndMadeTheTargetAsGivenAndPacedWithinOneTo240) {
    struct Row {
        std::int32_t fps;
        double paced;  // frames per second the real clock sleeps to; 0: not paced
    };
    // Stored and target values stay as given; limits apply only to pacing. So 0 and -5 pace at 1,
    // 241 and 2147483647 pace at 240, and kFrameRateNotSet gives 0, meaning no pacing.
    for (Row row : {Row{0, 1}, Row{-5, 1}, Row{kFrameRateNotSet, 0}, Row{1, 1}, Row{30, 30}, Row{240, 240}, Row{241, 240}, Row{2147483647, 240}}) {
        SCOPED_TRACE(row.fps);
        Harness h;
        SettingUtil::SetFrameRate(row.fps);
        EXPECT_EQ(SaveData_Main::GetFPS(), row.fps);
        const auto& app = h.world().application();
        EXPECT_EQ(app.targetFrameRate, row.fps);
        // The count must be 0 for the target to matter, as the last check of this test shows.
        EXPECT_EQ(app.vSyncCount, 0);
        EXPECT_EQ(PacedFrameRate(app.targetFrameRate, app.vSyncCount), row.paced);
    }
    // With a count of 2 the target of 500 plays no part: the result is 30, not the cap of 240.
    EXPECT_EQ(PacedFrameRate(500, 2), 30) << "vertical sync paces to the display whatever the target";
}
