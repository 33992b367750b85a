// A crash on a player's machine read back at the studio: the client's report, turned by
// prelude-symbolize into functions, files and lines through the build's debug files, for a crash
// in the client's own code and for one in a game module that was only ever in memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/crash/CrashReport.h"
#include "tests/e2e/GameContent.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

// prelude-symbolize's output for the one report the run left in `data`.
std::string SymbolizedReport(const fs::path& data, const TempDir& dir) {
    // Anything but exactly one report comes back as text instead of a failed assertion, so the
    // caller's searches fail and print the reason.
    auto reports = StoredCrashReports(data / "CrashReports");
    if (reports.size() != 1) return "no single report: " + std::to_string(reports.size());
    auto out = dir / "symbolized.txt";
    std::string command = "'" + std::string(PRELUDE_SYMBOLIZE) + "' '" + reports[0].string() + "' --debug-dir '" +
                          (fs::path(PRELUDE_BUILD_DIR) / "debug").string() + "' > '" + out.string() + "' 2>&1";
    int status = std::system(command.c_str());
    // A failing status is put in front of the output, so it shows in the caller's failure message;
    // after a success the output stands alone.
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(status) + "\n") + ReadAll(out);
}


TEST(CrashSymbolize, ACrashInTheGameModuleNamesItsFunctionsAndTheClientsThatCalledIt) {
    TempDir dir;
    // The probe module is packed under the name GameLogic.so, so the client loads it as its game
    // module and crashes on the ordinary road.
    GameVariant variant = BuildGameVariant(dir, "crash", "bundle dlls.hotupdate\n  code GameLogic.so crashing.so\n", DemoSigningKey(),
                                           {{"crashing.so", ReadAll(PROBE_CRASH_MODULE)}});
    ASSERT_EQ(variant.exitCode, 0) << ReadAll(dir / "crash-tool.txt");
    GameServer server(dir, "v1", variant.server, "1");
    auto run = RunClient(RoadArgs(dir, variant.package, dir / "data", server), dir / "run");
    ASSERT_NE(run.exitCode, 0) << run.output;

    // With no report stored, at(0) throws and the test fails here instead of reading past the end
    // of an empty list.
    auto report = ReadCrashReport(StoredCrashReports(dir / "data/CrashReports").at(0));
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->frames.empty());
    // Frame 0 is where the crash happened. The module has no file of its own to be named by, so
    // the report names it by folder, bundle and asset.
    EXPECT_EQ(report->frames[0].module, "bundle_1/dlls.hotupdate/GameLogic.so");

    std::string stack = SymbolizedReport(dir / "data", dir);
    EXPECT_NE(stack.find("#0 "), std::string::npos) << stack;
    EXPECT_NE(stack.find("ProbeCrashInModule"), std::string::npos) << stack;
    EXPECT_NE(stack.find("ProbeModule.cpp:"), std::string::npos) << stack;
    // These two functions belong to the client, so finding them shows that the stack was followed
    // out of the module into its callers and that both sets of debug files were used.
    EXPECT_NE(stack.find("prelude::CodeModule::Load"), std::string::npos) << stack;
    EXPECT_NE(stack.find("prelude::ScenePreLoading::LoadDlls"), std::string::npos) << stack;
}

TEST(CrashSymbolize, AFaultSignalOnTheClientsMainThreadNamesItsLoop) {
    TempDir dir;
    auto events = dir / "events.jsonl";
    // Started without waiting for its end, because the signal has to reach a running client;
    // --max-seconds ends the client if the test never gets that far.
    pid_t pid = StartClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--max-seconds", "60", "--offline",
                             "--events", events.string()},
                            dir / "output.txt");
    // Once the boot scene runs, the crash handler is long in place.
    for (int i = 0; i < 400 && ReadAll(events).find("\"scene\"") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The wait above gives up after 400 x 25 ms, about 10 seconds, and the signal is sent even
    // then. On Linux the main thread's id equals the process id, so passing pid twice picks that
    // thread; a signal sent to the whole process could be taken by another one.
    ASSERT_EQ(::syscall(SYS_tgkill, pid, pid, SIGSEGV), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    // The client must still die of a signal after its report is written: a handler that turned the
    // fault into an ordinary exit would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << ReadAll(dir / "output.txt");

    std::string stack = SymbolizedReport(dir / "data", dir);
    EXPECT_NE(stack.find("prelude::RunGame"), std::string::npos) << stack;
    // The spaces and `at` tie the match to a frame of main itself with its source position, not to
    // a longer name containing main.
    EXPECT_NE(stack.find(" in main at "), std::string::npos) << stack;
    EXPECT_NE(stack.find("main.cpp:"), std::string::npos) << stack;
}

TEST(CrashSymbolize, ItsOwnErrorsHaveTheirExitCodes) {
    TempDir dir;
    auto notAReport = dir.Write("notes.txt", "not a report\n");
    struct Row {
        std::string args;
        int code;
        std::string named;
    };
    // Codes follow the tool's split: 2 for the command line, 3 for the input. The last row has two
    // faults, a file that is no report and a symbolizer path that does not exist, and expects the
    // report's error to be the one told.
    std::vector<Row> rows = {
        {"", 2, "report is required"},
        {"--bogus x", 2, "--bogus"},
        {"'" + notAReport.string() + "'", 3, notAReport.string() + ": not a crash report"},
        {"'" + notAReport.string() + "' --symbolizer /nowhere/llvm-symbolizer", 3, "not a crash report"},
    };
    for (const auto& row : rows) {
        auto out = dir / "out.txt";
        int status = std::system(("'" + std::string(PRELUDE_SYMBOLIZE) + "' " + row.args + " > '" + out.string() + "' 2>&1").c_str());
        std::string output = ReadAll(out);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.code) << row.args << "\n" << output;
        EXPECT_NE(output.find(row.named), std::string::npos) << output;
        // The count of one newline keeps each error to a single line, with no usage text or second
        // message after it.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
}

}  // namespace
