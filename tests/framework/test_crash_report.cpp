/*
 * Checks crash reporting from both sides: how CrashReportManager configures CrashReporter, and
 * what a real crash leaves on disk. Tests that crash do so inside RunChild, so the test process
 * survives to read the report from the fixture's data folder. Init has to run before the crash,
 * because the reporter is inactive until then.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "engine/crash/CrashReport.h"
#include "engine/crash/CrashReporter.h"
#include "framework/services/CrashReportManager.h"
#include "framework/services/ServicesRegistration.h"
#include "tests/harness/Harness.h"
#include "tests/support/CrashingChild.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::RunChild;
using prelude::test::WriteToGuardPage;

namespace {

// The secret is included so that a test can search the captured log for its opening characters and
// prove it is not printed.
const char* kSettings = R"({"crashAppId": "0a1b2c3d4e", "reportSigningSecret": "s3cr3t-s3cr3t-s3cr3t-s3cr3t-0001"})";

// An exception leaving a thread's function ends the process through std::terminate, so join does
// not return to the caller. Being kept out of line, the function stays a separate call.
[[gnu::noinline]] void ThrowFromTheNetworkThread() {
    std::thread([] { throw std::logic_error("snapshot entry without a name"); }).join();
}

struct Fixture {
    Harness h;
    // The settings are written before a test first calls Instance(), because the app ID is
    // expected to be filled in already at that point, ahead of Init.
    Fixture(bool withSettings = true) {
        RegisterServicesComponents();
        if (withSettings) h.WritePackageFile("resources/Settings/BuildSettings.json", kSettings);
    }
    std::filesystem::path reports() { return h.dataPath() / "CrashReports"; }
};

}  // namespace

// Creating the manager and starting the client are separate steps: after Instance() the ID is
// known but the reporter is still off, and Init switches on debug mode, the exception handler and
// the report folder.
TEST(CrashReportManager, InitStartsTheClientInDebugModeWithTheBuildsId) {
    Fixture f;
    CrashReportManager* manager = CrashReportManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->sceneObject()->name(), "(singleton) CrashReportManager");
    EXPECT_EQ(manager->androidAppId, "0a1b2c3d4e");
    EXPECT_EQ(manager->iOSAppId, "");
    EXPECT_FALSE(CrashReporter::initialized()) << "nothing happens before Init";

    manager->Init();
    EXPECT_TRUE(CrashReporter::debugMode());
    EXPECT_TRUE(CrashReporter::initialized());
    EXPECT_TRUE(CrashReporter::exceptionHandlerEnabled());
    EXPECT_EQ(CrashReporter::attachedLogLevel(), LogLevel::Error);
    EXPECT_EQ(CrashReporter::reportFolder(), f.reports());
    for (const auto& line : Log::Captured()) EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
}

TEST(CrashReportManager, CrashesInTheBootLeaveReportsInTheDataFolder) {
    struct Row {
        const char* name;
        std::function<void()> crash;
        std::string kind, detail;  // the signal, or the exception type
    };
    std::vector<Row> rows = {
        {"segv", WriteToGuardPage, "signal", "SIGSEGV"},
        {"exception", ThrowFromTheNetworkThread, "exception", "std::logic_error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // The child writes under the same data path as the parent's fixture, which is how the
        // report can be read back here.
        int status = RunChild(f.h.temp() / "stderr", [&] {
            CrashReportManager::Instance()->Init();
            CrashReportManager::Instance()->SetDefaultInfo("taptap", "1.0.0", "sdk-user-9");
            // Below the attached log level, which is Error, so this line must be missing from the
            // report while the next one appears.
            Log::Warning("not at the exception level");
            Log::Error("=========== checkUpdateURL = http://127.0.0.1:8470/version");
            row.crash();
        });
        // Accepts death by signal as well as a non-zero exit code; only a normal exit with 0 means
        // that the crash did not happen.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        auto stored = StoredCrashReports(f.reports());
        // Must stop the test on failure, because stored[0] is read next.
        ASSERT_EQ(stored.size(), 1u);
        auto report = ReadCrashReport(stored[0]);
        ASSERT_TRUE(report);
        EXPECT_TRUE(report->complete);
        EXPECT_EQ(report->Field("app_id"), "0a1b2c3d4e");
        EXPECT_EQ(report->Field("debug"), "1");
        EXPECT_EQ(report->Field("channel"), "taptap");
        EXPECT_EQ(report->Field("app_version"), "1.0.0");
        EXPECT_EQ(report->Field("user"), "sdk-user-9");
        EXPECT_EQ(report->Field("kind"), row.kind);
        // The two kinds keep their detail under different fields: a signal report under signal, an
        // exception report under exception_type.
        EXPECT_EQ(report->Field(row.kind == "signal" ? "signal" : "exception_type"), row.detail);
        if (row.kind == "exception") {
            EXPECT_EQ(report->Field("exception_message"), "snapshot entry without a name");
        }
        EXPECT_FALSE(report->frames.empty());

        std::vector<std::string> attached;
        for (const auto& line : report->log) attached.push_back(line.level + ": " + line.text);
        // Comparing the whole list checks the level, the text and the absence of any other line at
        // once.
        EXPECT_EQ(attached, (std::vector<std::string>{"error: =========== checkUpdateURL = http://127.0.0.1:8470/version"}));
    }
}

// Missing settings cost the report its app ID and log an error, but do not stop Init from
// installing the handlers: the abort must still produce a SIGABRT report.
TEST(CrashReportManager, WithoutBuildSettingsReportsStillGetWritten) {
    Fixture f(false);
    EXPECT_EQ(CrashReportManager::Instance()->androidAppId, "");
    EXPECT_TRUE(Log::Contains("BuildSettings: the package has no Settings/BuildSettings", LogLevel::Error));
    RunChild(f.h.temp() / "stderr", [&] {
        CrashReportManager::Instance()->Init();
        std::abort();
    });
    auto stored = StoredCrashReports(f.reports());
    ASSERT_EQ(stored.size(), 1u);
    auto report = ReadCrashReport(stored[0]);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Field("app_id"), "");
    EXPECT_EQ(report->Field("signal"), "SIGABRT");
}

TEST(CrashReportManager, AnUnusableDataFolderLeavesTheGameRunning) {
    Fixture f;
    std::filesystem::remove_all(f.reports());
    // A regular file takes the folder's path, so the folder cannot be created there. The temporary
    // stream closes at the end of the statement, leaving the file in place before Init. Init must
    // then leave the reporter off without throwing.
    std::ofstream(f.reports()) << "a file where the folder should be";
    CrashReportManager::Instance()->Init();
    EXPECT_FALSE(CrashReporter::initialized());
    EXPECT_FALSE(CrashReporter::exceptionHandlerEnabled());
    f.h.Step(3);
}
