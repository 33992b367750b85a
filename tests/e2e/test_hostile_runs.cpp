// The client against data folders, preferences and command lines that someone (or something)
// made hostile: each gets its documented exit code and a message naming the file or the option,
// leaves no crash report, and ends (every run is bounded by --max-seconds of fast game time).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/Preferences.h"
#include "tests/e2e/ClientRun.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using prelude::test::DemoPackage;
using prelude::test::RunClient;
using prelude::test::TempDir;

namespace {

// One hostile run: its folder, and whatever must stay alive while the client runs.
struct Case {
    // Must stay the first member: data and prefs are initialised from it, in declaration order.
    // Being destroyed last, it also outlives whatever keepAlive holds.
    TempDir dir;
    std::filesystem::path data = dir / "data";
    std::filesystem::path prefs = data / "preferences.sqlite";
    // The void pointer hides the type but keeps the deleter it was created with, so resetting it
    // still closes the resource properly.
    std::shared_ptr<void> keepAlive;

    std::vector<std::string> Standard(const std::filesystem::path& package = DemoPackage()) const {
        return {"--package", package.string(), "--data", data.string(), "--fast", "--max-seconds", "2"};
    }
    // A package whose boot scene holds one object and no component, so nothing of the
    // launcher runs.
    std::filesystem::path BarePackage(const std::string& productName) const {
        // Going through Json escapes the product name, so a hostile one reaches the client
        // unchanged instead of breaking the file.
        dir.Write("package/package.json", Json{{"productName", productName}, {"version", "1"}, {"bootScene", "boot"}}.dump());
        dir.Write("package/scenes/boot.json", R"({"objects": [{"name": "Still"}]})");
        return dir / "package";
    }
};

// SQLite creates a missing database file but not its folder, hence the first step. The caller owns
// the handle and must close it.
sqlite3* OpenDatabase(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    return db;
}

// Each call uses its own connection and closes it before returning, so no lock is left for the
// client to meet. The error text is read while the handle is still open.
void Sql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = OpenDatabase(file);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A stored frame rate as a damaged or hand-edited database holds it.
void StoreFrameRate(const Case& c, const std::string& number) {
    { Preferences::Open(c.prefs).value().SetInt("fps_setting", 1); }
    Sql(c.prefs, "UPDATE prefs SET number = " + number + " WHERE key = 'fps_setting'");
}

// Gives a process id that has just ended. The child leaves through _exit so that it does not run
// the test program's exit handlers or flush its buffers a second time, and waitpid reaps it so
// that it does not linger as a zombie.
pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// What a run left in the report folder that is, or would become, a report.
std::vector<std::string> ReportFiles(const std::filesystem::path& data) {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(data / "CrashReports", ec)) {
        std::string name = entry.path().filename().string();
        // A pending name counts whatever its type, even a link; other names count only as regular
        // files. symlink_status does not follow links, so the planted crash-1-1.report link is not
        // taken for a report, while a planted pending link must be gone.
        if (name.starts_with(".pending-") || std::filesystem::is_regular_file(entry.symlink_status())) found.push_back(name);
    }
    return found;
}

// Entries under `folder` that someone other than the owner could read, write or enter.
std::vector<std::string> OpenToOthers(const std::filesystem::path& folder) {
    std::vector<std::string> open;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        // 077 covers the group's and others' bits: mode 0644 leaves 044 and is listed, 0600 leaves
        // 0. Links are skipped because their own mode bits do not guard anything.
        if (lstat(entry.path().c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077))
            open.push_back(entry.path().string());
    }
    return open;
}

std::int32_t StoredFrameRate(const Case& c) { return Preferences::Open(c.prefs).value().GetInt("fps_setting", -1); }

}  // namespace

TEST(HostileRuns, EachClassGetsItsExitCodeAndAMessageNamingThePlace) {
    struct Row {
        const char* name;
        std::function<std::vector<std::string>(Case&)> prepare;
        int code;
        std::vector<std::string> messages;
        std::function<void(const Case&)> check = nullptr;
        std::string shellPrefix = "";
    };
    std::vector<Row> rows = {
        {"a stored frame rate of 0",
         [](Case& c) {
             StoreFrameRate(c, "0");
             return c.Standard();
         },
         4, {}, [](const Case& c) { EXPECT_EQ(StoredFrameRate(c), 0) << "kept as given"; }},
        {"a stored frame rate of 1e300",
         [](Case& c) {
             StoreFrameRate(c, "1e300");
             return c.Standard();
         },
         4, {"preferences.sqlite", "\"fps_setting\": the stored value"}, [](const Case& c) { EXPECT_EQ(StoredFrameRate(c), 60); }},
        {"--max-seconds 0", [](Case& c) { return std::vector<std::string>{"--max-seconds", "0"}; }, 2, {"--max-seconds", "above 0"}},
        {"--max-seconds nan", [](Case& c) { return std::vector<std::string>{"--max-seconds", "nan"}; }, 2, {"--max-seconds", "'nan'"}},
        {"a preferences table of another shape",
         [](Case& c) {
             Sql(c.prefs, "CREATE TABLE prefs (key TEXT, value TEXT)");
             return c.Standard();
         },
         5, {"preferences.sqlite", "another shape"}},
        {"a wrong-typed preferences table",
         [](Case& c) {
             Sql(c.prefs, "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT, number TEXT, text BLOB)");
             return c.Standard();
         },
         5, {"preferences.sqlite", "kind TEXT"}},
        // Readers go on in WAL mode; the launcher's first write (the frame rate) waits and fails.
        {"a preferences database another process holds locked (WAL)",
         [](Case& c) {
             { Preferences::Open(c.prefs).value().SetInt("fps_setting", 30); }
             sqlite3* holder = OpenDatabase(c.prefs);
             EXPECT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE prefs SET number = 31", nullptr, nullptr, nullptr), SQLITE_OK);
             c.keepAlive = std::shared_ptr<sqlite3>(holder, sqlite3_close);
             return c.Standard();
         },
         5, {"preferences.sqlite", "writing \"fps_setting\"", "locked"}},
        {"--events under a regular file",
         [](Case& c) {
             c.dir.Write("plain", "a file, not a folder");
             auto args = c.Standard();
             args.insert(args.end(), {"--events", (c.dir / "plain" / "events.jsonl").string()});
             return args;
         },
         2, {"--events", "plain"}},
        {"a product name with \"../\" and no --data",
         [](Case& c) { return std::vector<std::string>{"--package", c.BarePackage("../../escape/x").string(), "--fast", "--max-seconds", "1"}; },
         4, {},
         [](const Case& c) {
             auto base = c.dir / "home/.local/share/prelude";
             ASSERT_TRUE(std::filesystem::exists(base));
             auto folders = std::distance(std::filesystem::directory_iterator(base), {});
             EXPECT_EQ(folders, 1) << "one folder below the base";
             EXPECT_FALSE(std::filesystem::exists(c.dir / "escape"));
             EXPECT_FALSE(std::filesystem::exists(c.dir / "home/.local/escape"));
         },
         "env -u XDG_DATA_HOME HOME=\"$PWD/home\""},
        {"no HOME and no --data",
         [](Case& c) { return std::vector<std::string>{"--package", c.BarePackage("Demo").string(), "--fast", "--max-seconds", "1"}; }, 2,
         {"HOME", "--data"}, nullptr, "env -u XDG_DATA_HOME -u HOME"},
        {"umask 000", [](Case& c) { return c.Standard(c.BarePackage("Demo")); }, 4, {},
         [](const Case& c) {
             EXPECT_TRUE(std::filesystem::exists(c.data / "logs/prelude.log"));
             EXPECT_EQ(OpenToOthers(c.data), std::vector<std::string>{}) << "owner-only files and folders";
         },
         "umask 000;"},
        {"links planted in CrashReports",
         [](Case& c) {
             c.dir.Write("precious.txt", "another user's file");
             std::filesystem::create_directories(c.data / "CrashReports");
             std::filesystem::create_symlink(c.dir / "precious.txt", c.data / "CrashReports" / (".pending-" + std::to_string(DeadPid()) + ".report"));
             std::filesystem::create_symlink(c.dir / "precious.txt", c.data / "CrashReports/crash-1-1.report");
             return c.Standard(c.BarePackage("Demo"));
         },
         4, {},
         [](const Case& c) {
             std::ifstream in(c.dir / "precious.txt");
             EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another user's file");
         }},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        Case c;
        auto args = row.prepare(c);
        // The prefix runs in the case's folder, so that "$PWD" names it.
        auto run = RunClient(args, c.dir / "run", "cd '" + c.dir.path().string() + "' && " + row.shellPrefix);
        c.keepAlive.reset();
        EXPECT_EQ(run.exitCode, row.code) << run.output;
        for (const auto& message : row.messages) EXPECT_NE(run.output.find(message), std::string::npos) << message << "\n" << run.output;
        EXPECT_EQ(run.output.find("internal error"), std::string::npos) << run.output;
        EXPECT_EQ(ReportFiles(c.data), std::vector<std::string>{}) << "no report, and no report file left behind";
        if (row.check) row.check(c);
    }
}

namespace {

// Starts the client without waiting for it, on the real clock so that it keeps running.
pid_t StartClient(const std::filesystem::path& package, const std::filesystem::path& data, const std::filesystem::path& output) {
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The first open empties the file and the second appends, so it does not wipe what is
        // there. Codes 90 and 91 tell a failed redirection from a failed exec.
        if (!std::freopen(output.c_str(), "w", stderr) || !std::freopen(output.c_str(), "a", stdout)) _exit(90);
        // exec keeps the process id, so the id returned to the caller is the client's own and
        // matches its pending file's name. The cast matters because a variadic call needs a real
        // null pointer as its end mark.
        execl(PRELUDE_CLIENT, PRELUDE_CLIENT, "--headless", "--package", package.c_str(), "--data", data.c_str(), "--max-seconds", "120",
              static_cast<char*>(nullptr));
        _exit(91);
    }
    return pid;
}

// Waits (a bounded while) until the client has its report file open and its signal handlers in
// place: the file comes first, the handlers just after it, and the first line the client prints
// after both. A client that never gets there is ended, so that no run outlives the test.
bool WaitForPendingFile(const std::filesystem::path& data, pid_t pid, const std::filesystem::path& output) {
    auto file = data / "CrashReports" / (".pending-" + std::to_string(pid) + ".report");
    auto ready = [&] {
        if (!std::filesystem::exists(file)) return false;
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("Starting ") != std::string::npos;
    };
    for (int i = 0; i < 600 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ready()) return true;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace

TEST(HostileRuns, ARunThatEndsNormallyLeavesNoReportFile) {
    // The demo's launcher starts the game's crash service too; neither may leave its file.
    Case c;
    auto run = RunClient(c.Standard(), c.dir / "run");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    // The folder's existence shows that reporting was set up; without this, the empty list below
    // could pass for a run that never started it.
    EXPECT_TRUE(std::filesystem::is_directory(c.data / "CrashReports"));
    EXPECT_EQ(ReportFiles(c.data), std::vector<std::string>{});
}

TEST(HostileRuns, AReportFileOfARunKilledWithoutCrashingGoesAtTheNextStart) {
    Case c;
    pid_t pid = StartClient(c.BarePackage("Demo"), c.data, c.dir / "killed.txt");
    ASSERT_TRUE(WaitForPendingFile(c.data, pid, c.dir / "killed.txt"));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(ReportFiles(c.data).size(), 1u) << "a kill leaves the empty file";

    auto run = RunClient(c.Standard(c.BarePackage("Demo")), c.dir / "run");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_EQ(ReportFiles(c.data), std::vector<std::string>{});
}

TEST(HostileRuns, ACrashBeforeAnyComponentOfTheBootSceneStillLeavesAReport) {
    Case c;
    pid_t pid = StartClient(c.BarePackage("Demo"), c.data, c.dir / "crashed.txt");
    ASSERT_TRUE(WaitForPendingFile(c.data, pid, c.dir / "crashed.txt")) << "the crash client runs although no launcher component does";
    kill(pid, SIGSEGV);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
    auto files = ReportFiles(c.data);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with("crash-")) << files[0];
    std::ifstream in(c.data / "CrashReports" / files[0]);
    std::string report{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(report.find("signal: SIGSEGV"), std::string::npos) << report;
}
