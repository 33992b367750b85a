/*
 * Starts the client as a separate process with different command lines and judges each run from
 * outside: by its exit code, what it printed, its events and the files it left. RunClient gathers
 * these into one result, and the tests compare that with what the arguments should lead to. A run
 * that reaches its time limit ends with 4, a refused option with 2, a package that can't be loaded
 * with 3, and help or version with 0. Settings, packages and data go into a temporary folder and
 * must be written before the process starts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

TEST(PreludeClient, TheDemoBootsThroughTheSplashAndStopsAtTheTimeLimit) {
    // The road reaches the login scene after about 7.5 s of game time (the splash is most of it);
    // the limit leaves room for a slow or busy machine's file and network work.
    TempDir dir;
    // The placeholder ${port} goes into the file as it stands, because the file is written before
    // the server that has the port exists.
    dir.Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": "1", "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}})");
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", (dir / "requests.jsonl").string(), "--static",
                             DemoContentTree().string()});
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "20",
                          "--screenshots", (dir / "shots").string(), "--online", "--network-setting",
                          server.WriteNetworkSetting(dir / "network.json").string()},
                         dir.path());
    EXPECT_EQ(run.exitCode, 4) << run.output;
    // The checks below call front() and back(), which are undefined on an empty list, so the test
    // has to stop here when no event came.
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.front()["event"], "sdk");
    bool scene = false, splashDone = false;
    // Both flags are only ever raised, so the events may come at any point of the run. The &&
    // keeps "name" and "stage" from being looked up on events of another kind.
    for (auto& e : run.events) {
        scene = scene || (e["event"] == "scene" && e["name"] == "0_preloading");
        splashDone = splashDone || (e["event"] == "boot" && e["stage"] == "splash-done");
    }
    EXPECT_TRUE(scene);
    EXPECT_TRUE(splashDone);
    EXPECT_EQ(run.events.back()["event"], "quit");
    EXPECT_EQ(run.events.back()["code"], 4);
    // The number is part of each file name, so the list checks the order of the stops as well as
    // that each picture was taken.
    for (auto name : {"0001-scene-0_preloading.png", "0002-splash-logo.png", "0003-splash-tips.png", "0004-status-UI_UPDATE_INIT_LOCAL.png",
                      "0005-status-UI_UPDATE_GET_SERVER_INFO.png", "0006-status-UI_UPDATE_CHECK_RESOURCES.png", "0007-scene-2_login.png",
                      "0008-game-login.png", "0009-end.png"})
        EXPECT_TRUE(std::filesystem::exists(dir / "shots" / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "logs" / "prelude.log"));
}

// The road needs about 7.5 s to the login scene, so with a limit of 20 s a missing splash means
// that the run was held, not that it was cut short. Exit code 4 shows that it was still waiting at
// the limit.
TEST(PreludeClient, AnSdkThatNeverInitialisesHoldsTheSplash) {
    TempDir dir;
    dir.Write("sdk.json", R"({"init": {"answer": "never"}})");
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "20",
                          "--sdk", (dir / "sdk.json").string()},
                         dir.path());
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_FALSE(run.HasEvent("splash"));
    EXPECT_FALSE(run.HasEvent("boot"));
}

TEST(PreludeClient, BadInputGivesAClearErrorAndItsExitCode) {
    TempDir dir;
    // Makes a small package whose boot scene is the given text and returns its folder for
    // --package. An empty text writes no scene file, which is the "noscene" case. The calls stand
    // in the table below, so the packages exist before the first run.
    auto write = [&](const std::string& name, const std::string& scene) {
        dir.Write(name + "/package.json", R"({"productName": "T", "version": "1", "bootScene": "boot"})");
        if (!scene.empty()) dir.Write(name + "/scenes/boot.json", scene);
        return (dir / name).string();
    };
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Rows with code 3 have a package that fails while it loads, and rows with code 2 an option
    // that is refused. The message is a fragment to be found in the output; for a bad scene it
    // names the file and, where there is one, the object at fault.
    std::vector<Row> rows = {
        {{"--package", (dir / "nowhere").string()}, 3, "package.json"},
        {{"--package", write("noscene", "")}, 3, "Scene 'boot' couldn't be loaded"},
        {{"--package", write("badjson", "{\"objects\": [")}, 3, "boot.json: not valid JSON"},
        {{"--package", write("unknown", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})")}, 3,
         "boot.json: A: unknown component type 'Nope'"},
        {{"--package", write("dangling", R"({"objects": [{"name": "A", "components": [{"type": "ScenePreLoading", "splashPanel": {"ref": "A/B"}}]}]})")},
         3, "A ScenePreLoading.splashPanel: reference \"A/B\" does not name an object"},
        {{"--max-seconds", "-1"}, 2, "--max-seconds"},
        {{"--screen", "wide"}, 2, "--screen"},
        {{"--renderer", "vulkan"}, 2, "--renderer"},
        {{"--screenshots-software", (dir / "twins").string()}, 2, "--screenshots"},
        {{"--bogus"}, 2, "bogus"},
    };
    for (auto& row : rows) {
        auto args = row.args;
        args.insert(args.end(), {"--data", (dir / "data").string(), "--fast", "--max-seconds", "1"});
        // Usage errors run with the row's arguments alone, so the option has to be refused without
        // a package or data folder. It also keeps "--max-seconds -1" from being followed by a
        // second --max-seconds.
        if (row.code == 2) args = row.args;
        auto run = RunClient(args, dir / "run");
        EXPECT_EQ(run.exitCode, row.code) << row.message << "\n" << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        if (row.code == 2) {
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "one line: " << run.output;
        }
    }
}

TEST(PreludeClient, ANetworkSettingThatIsNotARegularFileIsRefusedAtOnce) {
    TempDir dir;
    auto fifo = dir / "network.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (std::string setting : {fifo.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(setting);
        // Read the usual way, the FIFO waits for a writer and /dev/zero never ends.
        auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--network-setting", setting,
                              "--fast", "--max-seconds", "1"},
                             dir / "run", "timeout -s KILL 30");
        // A client still reading after 30 s is killed by timeout and ends with another code than
        // 2, so a hang fails here and doesn't block the tests.
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(setting + ": not a regular file"), std::string::npos) << run.output;
    }
}

TEST(PreludeClient, VersionNamesTheProjectAndTheModuleAbi) {
    TempDir dir;
    auto run = RunClient({"--version"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    // regex_match has to cover the whole output, so any further line fails the test. "prelude
    // 1.2.3 (module ABI 4)" with its line end would pass.
    EXPECT_TRUE(std::regex_match(run.output, std::regex("prelude \\d+\\.\\d+\\.\\d+ \\(module ABI \\d+\\)\n"))) << run.output;
}

TEST(PreludeClient, APreferencesFileThatIsNotADatabaseIsReportedAndSetAside) {
    TempDir dir;
    // The file must have content: SQLite takes an empty file for a new database, while 4096 times
    // 'x' lacks the header that it expects.
    dir.Write("data/preferences.sqlite", std::string(4096, 'x'));
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "1"}, dir.path());
    EXPECT_EQ(run.exitCode, 4) << "the run goes on with fresh preferences\n" << run.output;
    EXPECT_NE(run.output.find("preferences.sqlite"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("preferences start afresh"), std::string::npos) << run.output;
}

TEST(PreludeClient, HelpListsTheOptionsAndExitCodes) {
    TempDir dir;
    auto run = RunClient({"--help"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    for (auto text : {"--package", "--data", "--fast", "--max-seconds", "--events", "--sdk", "--screenshots", "--window", "--headless",
                      "--screen", "--renderer", "Exit codes", "70", "above 0"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
}
