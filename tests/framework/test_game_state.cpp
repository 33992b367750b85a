/*
 * Checks the launcher's static state and the settings kept in the preferences database. This state
 * belongs to classes rather than objects, so each test creates a harness before touching it, and
 * one test proves that a new harness brings back the initial values. The settings tests compare
 * three places: what the getter returns, what the database holds and what the application uses.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "framework/launcher/GameData_Main.h"
#include "framework/launcher/SceneLoadUtil.h"
#include "framework/net/CommonCode.h"
#include "framework/net/SaveData_Main.h"
#include "framework/services/SettingUtil.h"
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
    // Each call moves the current scene to the previous one, even when the value does not change.
    GameData_Main::set_scene(Scene::Login);
    GameData_Main::set_scene(Scene::Lobby);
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
    // Finding nothing is not remembered: the next call searches again and finds the newly created
    // root.
    EXPECT_EQ(GameData_Main::uiRoot(), nullptr);
    auto* named = h.world().CreateObject("UI Root");
    EXPECT_EQ(GameData_Main::uiRoot(), named);
    auto* current = h.world().CreateObject("Lobby UI");
    GameData_Main::currentUI = current;
    EXPECT_EQ(GameData_Main::uiRoot(), current);
    GameData_Main::currentUI = nullptr;
    // A search by name would now fail, so only the remembered pointer can give the right answer.
    named->set_name("renamed");
    EXPECT_EQ(GameData_Main::uiRoot(), named) << "the found root stays cached";
}

TEST(SceneLoadUtil, TheSceneTableAndLoading) {
    Harness h;
    EXPECT_EQ(std::string(SceneLoadUtil::sceneNames[1]), "2_login");
    EXPECT_EQ(std::string(SceneLoadUtil::scenePath), "bundle_1/scene.scene/");
    h.WritePackageFile("scenes/2_login.json", R"({"objects": [{"name": "Login"}]})");
    auto op = SceneLoadUtil::LoadScene("2_login");
    h.Step();
    EXPECT_TRUE(op.isDone());
    EXPECT_NE(h.world().FindObject("Login"), nullptr);
}

TEST(SaveData_Main, FreshInstallDefaultsAndTheTwoQualityKeys) {
    Harness h;
    // With no language stored, the getter falls back on the system language.
    h.world().application().systemLanguage = SystemLanguage::Korean;
    EXPECT_EQ(SaveData_Main::GetFPS(), 60);
    EXPECT_FLOAT_EQ(SaveData_Main::GetBGMVolume(), 1);
    EXPECT_FLOAT_EQ(SaveData_Main::GetSoundVolume(), 1);
    EXPECT_EQ(SaveData_Main::GetServerType(), 0);
    EXPECT_EQ(SaveData_Main::GetServerIndex(), 0);
    EXPECT_EQ(SaveData_Main::GetQualitySettingTest(), 0);
    EXPECT_EQ(SaveData_Main::GetQuality(), "Fantastic");
    EXPECT_EQ(SaveData_Main::GetLanguage(), SystemLanguage::Korean);

    // The setter writes one key and the getter reads another, so setting Good leaves the answer at
    // Fantastic until the new key is written.
    SaveData_Main::SetQuality("Good");
    EXPECT_EQ(SaveData_Main::GetQuality(), "Fantastic");
    EXPECT_EQ(h.world().preferences().GetString("quality_setting"), "Good");
    h.world().preferences().SetString("quality_setting_new", "Fastest");
    EXPECT_EQ(SaveData_Main::GetQuality(), "Fastest");

    SaveData_Main::SetLanguage(SystemLanguage::ChineseSimplified);
    SaveData_Main::SetSoundVolume(-3);  // stored as given
    // The language is stored as its enumeration number, 40 for simplified Chinese.
    EXPECT_EQ(h.world().preferences().GetInt("curr_language"), 40);
    EXPECT_FLOAT_EQ(SaveData_Main::GetSoundVolume(), -3);
}

TEST(CommonCode, StartsFromItsInitialValues) {
    {
        // This harness ends with the inner block, so the changes below are made in a world that is
        // gone before the next one starts.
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

TEST(SaveData_Main, AStoredFrameRateOutsideOneTo240ReadsAsTheDefault) {
    struct Row {
        const char* stored;  // as a damaged or hand-edited database holds it
        std::int32_t read;
    };
    // The edges 1 and 240 are accepted, and their neighbours 0 and 241 read as 60.
    std::vector<Row> rows = {{"0", 60}, {"-1", 60}, {"241", 60}, {"100000", 60}, {"1e300", 60}, {"1", 1}, {"240", 240}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Harness h;
        // Creates the row. An update that matches no row also reports success, so without this
        // line the test would change nothing unnoticed.
        h.world().preferences().SetInt("fps_setting", 1);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(h.world().preferences().file().c_str(), &db), SQLITE_OK);
        // The number goes in as SQL text, so even 1e300, which the integer setter could not take,
        // reaches the database.
        std::string sql = std::string("UPDATE prefs SET number = ") + row.stored + " WHERE key = 'fps_setting'";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_EQ(SaveData_Main::GetFPS(), row.read);
        auto lines = Log::Captured();
        // Out of 1-240, or (1e300) not even a 32-bit number.
        bool warned = std::any_of(lines.begin(), lines.end(), [](const LogLine& l) {
            return l.level == LogLevel::Warning && (l.text.find("outside 1-240") != std::string::npos || l.text.find("does not fit") != std::string::npos);
        });
        // No row stores 60 itself, so reading 60 means the default was used, and exactly then a
        // warning is due.
        EXPECT_EQ(warned, row.read == 60);
    }
}

TEST(SaveData_Main, AFrameRateOutsideOneTo240IsNeverStoredNorUsed) {
    for (std::int32_t fps : {0, -1, 241, 2147483647}) {
        SCOPED_TRACE(fps);
        Harness h;
        // 30 differs from the default of 60, so a kept rate cannot be confused with a reset one.
        // After a refused rate the database still says 30 while the application runs at 60.
        SaveData_Main::SetFPS(30);
        SettingUtil::SetFrameRate(fps);
        EXPECT_EQ(h.world().preferences().GetInt("fps_setting"), 30) << "the stored rate is kept";
        EXPECT_EQ(h.world().application().targetFrameRate, 60);
    }
    Harness h;
    SettingUtil::SetFrameRate(240);
    EXPECT_EQ(SaveData_Main::GetFPS(), 240);
    EXPECT_EQ(h.world().application().targetFrameRate, 240);
}
