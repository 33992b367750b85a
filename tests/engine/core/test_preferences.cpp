/*
 * Exercises the SQLite-backed preference store: typed reads and writes, recovery from damaged
 * files, refusal of foreign tables and locked databases, and the way a World opens its own store.
 * Most cases write through one Preferences object, let it go out of scope and open the same file
 * again, so that what is read comes from disk. Where the class itself could not produce the wanted
 * state, the tests alter the file with raw bytes or a separate SQLite connection. Warnings and
 * errors are looked up in the log capture, which is restarted before the open under test.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/World.h"
#include "tests/support/TempDir.h"

using namespace prelude;

namespace {

// Runs SQL on the database file as another program would, outside the Preferences class.
void ExecSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is allocated by SQLite and stays null on success, so it is copied into a string
    // before being freed.
    std::string message = error ? error : "";
    sqlite3_free(error);
    // Closing comes before the assertion on rc, because a failed ASSERT returns from the function
    // at once and would leave the connection open on the file.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Opening must fail with an error that names the file and holds `detail`.
void ExpectOpenError(const std::filesystem::path& file, const std::string& detail) {
    auto opened = Preferences::Open(file);
    ASSERT_FALSE(opened) << "expected an error about " << detail;
    EXPECT_EQ(opened.error().file, file.string());
    EXPECT_NE(opened.error().reason.find(detail), std::string::npos) << opened.error().Text();
}

// Whether a warning holding all of `parts` was logged.
bool Warned(std::initializer_list<std::string_view> parts) {
    for (const auto& line : Log::Captured()) {
        if (line.level != LogLevel::Warning) continue;
        // The parts must all occur in one and the same line; matches spread over several warnings
        // do not count.
        if (std::all_of(parts.begin(), parts.end(), [&](std::string_view part) { return line.text.find(part) != std::string::npos; }))
            return true;
    }
    return false;
}

}  // namespace

TEST(Preferences, TypedValuesSurviveAReopen) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    {
        auto p = Preferences::Open(file).value();
        p.SetInt("fps", 30);
        p.SetFloat("volume", 0.25f);
        p.SetString("name", "한국어 中文");
        p.SetInt("gone", 1);
        p.DeleteKey("gone");
    }
    // The first object went out of scope with its block, so these values are read through a new
    // connection to the file.
    auto p = Preferences::Open(file).value();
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
    auto p = Preferences::Open(dir / "prefs.sqlite").value();
    // The quote in this key would end a string literal if the key were pasted into the statement,
    // and the rest would drop the table. Reading both keys back shows that the table survived and
    // the key was stored whole.
    std::string key = "x'); DROP TABLE prefs; --";
    p.SetInt(key, 5);
    p.SetInt("other", 6);
    EXPECT_EQ(p.GetInt(key), 5);
    EXPECT_EQ(p.GetInt("other"), 6);
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A database of several pages, as a long-used one is.
void FillDatabase(const std::filesystem::path& file) {
    auto p = Preferences::Open(file).value();
    // 300 values of 200 letters come to 60,000 bytes of text, enough for many pages. The
    // connection closes when the function returns, before a caller damages the file.
    for (int i = 0; i < 300; ++i) p.SetString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
}

TEST(Preferences, ADamagedDatabaseIsSetAsideBesideAFreshOne) {
    struct Row {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const std::vector<Row> rows = {
        {"random bytes", [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << std::string(4096, 'x'); }},
        {"cut in half",
         [](const std::filesystem::path& file) {
             FillDatabase(file);
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         }},
        {"cut inside its header",
         [](const std::filesystem::path& file) {
             FillDatabase(file);
             // A SQLite file begins with a header of 100 bytes, so 60 bytes leave it incomplete.
             std::filesystem::resize_file(file, 60);
         }},
        {"a damaged page",
         [](const std::filesystem::path& file) {
             FillDatabase(file);
             std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
             // Opening for both reading and writing keeps the existing content, so just the 200
             // bytes from offset 4106 change and the header at the start of the file stays intact.
             f.seekp(4096 + 10);
             f << std::string(200, '\xff');
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        auto file = dir / "prefs.sqlite";
        row.damage(file);
        // The bytes are taken before the open, which moves the file away, so that the copy set
        // aside can be compared with them.
        const std::string damaged = Bytes(file);
        Log::StartCapture();
        auto p = Preferences::Open(file).value();
        p.SetInt("fps", 30);
        EXPECT_EQ(p.GetInt("fps"), 30);
        EXPECT_FALSE(p.HasKey("key1")) << "nothing of the damaged database is trusted";
        ASSERT_FALSE(p.setAside().empty());
        EXPECT_EQ(p.setAside().parent_path(), file.parent_path()) << "kept beside the new one";
        EXPECT_TRUE(p.setAside().filename().string().starts_with("prefs.damaged-")) << p.setAside();
        EXPECT_EQ(p.setAside().extension(), ".sqlite");
        EXPECT_EQ(Bytes(p.setAside()), damaged);
        // A single error line has to name both the database and the place it was moved to; two
        // lines with one path each would not do.
        bool logged = false;
        for (const auto& line : Log::Captured())
            logged = logged || (line.level == LogLevel::Error && line.text.find(file.string()) != std::string::npos &&
                                line.text.find(p.setAside().string()) != std::string::npos);
        EXPECT_TRUE(logged);
    }
}

TEST(Preferences, EachDamagedDatabaseKeepsItsOwnName) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    std::vector<std::filesystem::path> asides;
    for (char fill : {'x', 'y'}) {
        // The same path is damaged twice. The temporary Preferences on the next line is gone at
        // the end of its statement, so the fresh database is closed before the second round
        // overwrites it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, fill);
        asides.push_back(Preferences::Open(file).value().setAside());
    }
    EXPECT_NE(asides[0], asides[1]);
    EXPECT_EQ(Bytes(asides[0]), std::string(4096, 'x'));
    EXPECT_EQ(Bytes(asides[1]), std::string(4096, 'y'));
    // The second round left a fresh database at this path, so a third open finds nothing to set
    // aside.
    EXPECT_TRUE(Preferences::Open(file).value().setAside().empty()) << "a sound database stays";
}

TEST(Preferences, AWorldWithoutADataFolderKeepsThemInMemory) {
    test::TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The working folder belongs to the whole process. It is switched to an empty folder so that a
    // stray file would show up there, and restored before the checks and before the folder is
    // removed.
    std::filesystem::current_path(dir.path());
    {
        World world;
        world.preferences().SetInt("fps_setting", 30);
        EXPECT_EQ(world.preferences().GetInt("fps_setting"), 30);
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing written in the working folder";
    World again;
    EXPECT_FALSE(again.preferences().HasKey("fps_setting")) << "they lasted as long as their world";
}

TEST(Preferences, AWorldWhoseDatabaseCannotOpenTellsWhyAndRaisesOnUse) {
    test::TempDir dir;
    // The world keeps its store under this name inside the data folder, so a table with the wrong
    // columns placed here makes its open fail.
    ExecSql(dir / "preferences.sqlite", "CREATE TABLE prefs (key TEXT, value TEXT)");
    WorldOptions options;
    options.persistentDataPath = dir.path();
    World world(std::move(options));
    auto opened = world.OpenPreferences();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().file, (dir / "preferences.sqlite").string());
    EXPECT_NE(opened.error().reason.find("another shape"), std::string::npos) << opened.error().Text();
    EXPECT_THROW(world.preferences(), PreferencesError) << "a getter or setter has no other way to fail";
}

TEST(Preferences, AStoredNumberTheTypeCannotHoldReadsAsTheDefaultWithAWarning) {
    struct Row {
        const char* stored;  // SQL literal for the number column
        int kind;            // 0 int, 1 float
        bool fits;
    };
    // The int rows lie on both sides of the 32-bit limits: 2147483647 fits and 2147483648 is one
    // too many. A float ends near 3.4e38, so 3.0e38 fits while -1e39 does not, although a double
    // holds both.
    std::vector<Row> rows = {
        {"1e20", 0, false},
        {"-1e20", 0, false},
        {"2147483648.0", 0, false},
        {"-2147483649.0", 0, false},
        {"9e999", 0, false},   // +inf
        {"-9e999", 0, false},  // -inf
        {"2147483647.0", 0, true},
        {"-2147483648.0", 0, true},
        {"1e300", 1, false},
        {"-1e39", 1, false},
        {"3.0e38", 1, true},
    };
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    { auto create = Preferences::Open(file).value(); }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        // The values are key, kind, number and text. The first row becomes ('fps_setting', 0,
        // 1e20, NULL), and the DELETE clears the previous row, as the rows share one file.
        ExecSql(file, "DELETE FROM prefs; INSERT INTO prefs VALUES ('fps_setting', " + std::to_string(row.kind) + ", " + row.stored + ", NULL)");
        // A fresh capture keeps the warnings of earlier rows from being found in a row whose
        // number fits.
        Log::StartCapture();
        auto p = Preferences::Open(file).value();
        // The defaults 60 and 1.5 are stored by none of the rows, so getting one back means that
        // the stored number was rejected.
        bool readDefault = row.kind == 0 ? p.GetInt("fps_setting", 60) == 60 : p.GetFloat("fps_setting", 1.5f) == 1.5f;
        EXPECT_EQ(readDefault, !row.fits);
        EXPECT_EQ(Warned({"prefs.sqlite", "\"fps_setting\"", "does not fit"}), !row.fits);
    }
}

TEST(Preferences, ATableOfAnotherShapeIsRefusedAtOpen) {
    // The rows differ in columns, in the missing primary key, in column types and in being a view
    // instead of a table. For the view the error just has to mention prefs.
    std::vector<std::pair<std::string, std::string>> rows = {
        {"CREATE TABLE prefs (key TEXT, value TEXT)", "another shape"},
        {"CREATE TABLE prefs (key TEXT NOT NULL, kind INTEGER NOT NULL, number REAL, text TEXT)", "another shape"},  // no key
        {"CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT, number TEXT, text BLOB)", "another shape"},
        {"CREATE TABLE other (x); CREATE VIEW prefs AS SELECT x FROM other", "prefs"},
    };
    for (const auto& [sql, detail] : rows) {
        SCOPED_TRACE(sql);
        test::TempDir dir;
        ExecSql(dir / "prefs.sqlite", sql);
        ExpectOpenError(dir / "prefs.sqlite", detail);
    }
}

TEST(Preferences, ADatabaseLockedByAnotherConnectionIsAClearError) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    { auto create = Preferences::Open(file).value(); }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once instead of at the first write, so the file is already
    // held when the next line tries to open it.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ExpectOpenError(file, "locked");
    // Closing the connection rolls back its open transaction and releases the lock.
    sqlite3_close(holder);
    auto p = Preferences::Open(file).value();
    EXPECT_EQ(p.GetInt("missing", 3), 3) << "usable once the other connection is gone";
}
