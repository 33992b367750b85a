// A patch of a few dozen bundles from the dev server, with the client killed (SIGKILL) at random
// moments of the download and started again each time: in the end every bundle is the server's,
// the local snapshot is the server's, and no bundle that a killed run had recorded as written is
// fetched again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "engine/core/Preferences.h"
#include "tests/e2e/ClientRun.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

constexpr int kBundles = 36;

// The demo's content with kBundles more bundles, whose text changes from version 1 to 2.
void Describe(const TempDir& dir, int version) {
    std::string text = fmt::format("version {}\nfiles package\ninclude common.bundles\n", version);
    for (int i = 0; i < kBundles; ++i) {
        std::string asset = fmt::format("extra/{:02}_{}.txt", i, version);
        dir.Write("src/" + asset, fmt::format("{} {}\n", asset, std::string(20000 + i * 97, char('a' + (i + version) % 26))));
        text += fmt::format("bundle extra.b{:02}\n  text t {}\n", i, asset);
    }
    dir.Write(fmt::format("src/v{}k.bundles", version), text);
}

void Build(const TempDir& dir, int version) {
    std::string command = fmt::format("'{}/apps/prelude-bundle/prelude-bundle' build '{}' --out '{}' --server '{}' --quiet", PRELUDE_BUILD_DIR,
                                      (dir / fmt::format("src/v{}k.bundles", version)).string(), (dir / fmt::format("v{}", version)).string(),
                                      (dir / "server").string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The bundles the content server was asked for, in the order of its request log.
std::vector<std::string> Fetched(const fs::path& log) { return RequestedBundles(log, "/android/2/bundle_1/"); }

std::set<std::string> Recorded(const fs::path& data) {
    std::set<std::string> names;
    std::string record = Preferences::Open(data / "preferences.sqlite").value().GetString("AssetBundleDownload", "");
    if (record.empty()) return names;
    Json parsed = Json::parse(record);
    for (auto& e : parsed["list"]) names.insert(e["name"].get<std::string>());
    return names;
}

}  // namespace

TEST(PatchKill, KilledDownloadsResumeWithoutFetchingWhatWasWritten) {
    TempDir dir;
    fs::copy(SourcePath("content/demo"), dir / "src", fs::copy_options::recursive);
    for (int version : {1, 2}) {
        Describe(dir, version);
        Build(dir, version);
    }
    dir.Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": "2",
        "adrs_list": {"cdn_android": "127.0.0.1:${port}"}},
        "faults": [{"route": "*", "kind": "delay", "seconds": 0.03}]})");
    fs::path log = dir / "requests.jsonl";
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", log.string(), "--static", (dir / "server").string()});
    ASSERT_GT(server.port(), 0);
    fs::path data = dir / "data";
    std::vector<std::string> args{"--package", (dir / "v1/package").string(), "--data", data.string(), "--fast", "--max-seconds", "120",
                                  "--online", "--network-setting", server.WriteNetworkSetting(dir / "network.json").string(),
                                  "--answer", "UI_UPDATE_FILE=1"};
    std::mt19937 random{std::random_device{}()};

    // What each killed run had recorded as written, and how far the request log was then.
    std::vector<std::pair<std::set<std::string>, std::size_t>> kills;
    for (int attempt = 0; attempt < 12 && kills.size() < 4; ++attempt) {
        std::size_t moment = Fetched(log).size() + std::uniform_int_distribution<std::size_t>(1, 8)(random);
        pid_t pid = StartClient(args, dir / "killed.txt");
        bool exited = false;
        while (Fetched(log).size() < moment && !(exited = waitpid(pid, nullptr, WNOHANG) == pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (exited) break;  // the patch finished first
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // The server logs a request as it answers; let the last answers' lines land.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::set<std::string> written = Recorded(data);
        for (auto& name : written) EXPECT_EQ(ReadAll(data / "bundle_1" / name), ReadAll(dir / "server/android/2/bundle_1" / name)) << name;
        kills.emplace_back(std::move(written), Fetched(log).size());
    }
    ASSERT_FALSE(kills.empty()) << "every patch finished before a kill";
    RecordProperty("kills", int(kills.size()));

    auto last = RunClient(args, dir / "last");
    EXPECT_EQ(last.exitCode, 4) << last.output;
    for (auto& e : fs::directory_iterator(dir / "server/android/2/bundle_1"))
        EXPECT_EQ(ReadAll(data / "bundle_1" / e.path().filename()), ReadAll(e.path())) << e.path().filename();
    EXPECT_EQ(SnapshotEntries(data / "bundle_1/assetHashSnapshot"), SnapshotEntries(dir / "server/android/2/bundle_1/assetHashSnapshot"));
    EXPECT_TRUE(Recorded(data).empty()) << "the download record is cleaned";
    auto fetched = Fetched(log);
    for (auto& [written, seen] : kills)
        for (std::size_t i = seen; i < fetched.size(); ++i)
            EXPECT_FALSE(written.contains(fetched[i])) << fetched[i] << " was written before a kill and fetched again";
    auto again = RunClient(args, dir / "again");
    EXPECT_EQ(again.exitCode, 4) << again.output;
    for (auto& e : again.events) EXPECT_NE(e.value("stage", ""), "download") << "a finished patch leaves nothing to download";
    EXPECT_EQ(Fetched(log).size(), fetched.size());
}
