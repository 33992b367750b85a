#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Preferences.h"
#include "tests/support/TempDir.h"

using namespace prelude;

TEST(Preferences, TypedValuesSurviveAReopen) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    {
        Preferences p(file);
        p.SetInt("fps", 30);
        p.SetFloat("volume", 0.25f);
        p.SetString("name", "한국어 中文");
        p.SetInt("gone", 1);
        p.DeleteKey("gone");
    }
    Preferences p(file);
    EXPECT_EQ(p.GetInt("fps", 60), 30);
    EXPECT_FLOAT_EQ(p.GetFloat("volume", 1), 0.25f);
    EXPECT_EQ(p.GetString("name"), "한국어 中文");
    EXPECT_FALSE(p.HasKey("gone"));
    EXPECT_EQ(p.GetInt("missing", 7), 7);
    EXPECT_EQ(p.GetFloat("fps", 2), 2) << "wrong type reads as the default";
    p.SetString("fps", "x");
    EXPECT_EQ(p.GetInt("fps", 60), 60) << "a write of another type replaces the value";
    p.DeleteAll();
    EXPECT_FALSE(p.HasKey("name"));
}

TEST(Preferences, KeysAreDataNotSql) {
    test::TempDir dir;
    Preferences p(dir / "prefs.sqlite");
    std::string key = "x'); DROP TABLE prefs; --";
    p.SetInt(key, 5);
    p.SetInt("other", 6);
    EXPECT_EQ(p.GetInt(key), 5);
    EXPECT_EQ(p.GetInt("other"), 6);
}

TEST(Preferences, AFileThatIsNotADatabaseIsAClearError) {
    test::TempDir dir;
    std::ofstream(dir / "prefs.sqlite") << std::string(4096, 'x');
    try {
        Preferences p(dir / "prefs.sqlite");
        FAIL() << "expected an error";
    } catch (const PreferencesError& e) {
        EXPECT_NE(std::string(e.what()).find("prefs.sqlite"), std::string::npos);
    }
}
