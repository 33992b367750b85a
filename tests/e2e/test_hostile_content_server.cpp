// A content server that is slow or sends too much: each way ends in the dialog the player can
// retry from, never on a loading screen that stays for ever or in memory taken whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

const std::string kServed = "android/2/bundle_1";

// A bundle of version 2 that the shipped version 1 lacks or has with other bytes.
std::string ChangedBundle() {
    std::map<std::string, std::string> shipped;
    for (auto& [name, hash] : SnapshotEntries(DemoPackage() / "streaming/bundle_1/assetHashSnapshot")) shipped[name] = hash;
    for (auto& [name, hash] : SnapshotEntries(DemoContentTree() / kServed / "assetHashSnapshot"))
        if (shipped[name] != hash) return name;
    return {};
}

struct Row {
    std::string what;
    Json faults;
    std::function<void(const fs::path& tree)> damage;  // changes the served copy of the content tree
    std::string dialog;
    std::string logged;  // a part of the client's log, or ""
};

bool Showed(const ClientRun& run, const std::string& id) {
    for (auto& e : run.events)
        if (e.value("event", "") == "dialog" && e.value("id", "") == id) return true;
    return false;
}

}  // namespace

TEST(HostileContentServer, StallsAndOversizedBodiesEndInTheRetryDialogs) {
    const std::string bundle = ChangedBundle();
    ASSERT_FALSE(bundle.empty());
    std::vector<Row> rows = {
        {"the snapshot's headers, then nothing", Json::array({{{"route", "/assetHashSnapshot"}, {"kind", "stall"}}}), nullptr,
         "UI_UPDATE_CHECKFAILED", "Timed out"},
        {"a bundle a byte every 0.1 s", Json::array({{{"route", "/" + bundle}, {"kind", "trickle"}, {"seconds", 0.1}}}), nullptr,
         "CM_NETWORK_NET_REACHABLE", "Timed out"},
        {"a snapshot of 17 MiB", Json::array(),
         [](const fs::path& tree) {
             // Still a valid snapshot: its text, then white space.
             std::ofstream(tree / kServed / "assetHashSnapshot", std::ios::app) << std::string(17u << 20, ' ');
         },
         "UI_UPDATE_CHECKFAILED", "Answer too large"},
        {"a bundle body 1 MiB over its listed size", Json::array(),
         [&](const fs::path& tree) { std::ofstream(tree / kServed / bundle, std::ios::app) << std::string(1u << 20, 'x'); },
         "CM_NETWORK_NET_REACHABLE", "Answer too large"},
    };
    // The stall limit is counted on the real clock, so the rows run side by side.
    std::vector<std::future<void>> runs;
    std::vector<std::unique_ptr<TempDir>> dirs;
    for (const Row& row : rows) {
        dirs.push_back(std::make_unique<TempDir>());
        TempDir& dir = *dirs.back();
        runs.push_back(std::async(std::launch::async, [&row, &dir] {
            fs::copy(DemoContentTree(), dir / "tree", fs::copy_options::recursive);
            if (row.damage) row.damage(dir / "tree");
            Json config = {{"version",
                            {{"error_code", "ok"},
                             {"server_status", "normal"},
                             {"resources_version", "2"},
                             {"adrs_list", {{"cdn_android", "127.0.0.1:${port}"}}}}},
                           {"faults", row.faults}};
            dir.Write("server.json", config.dump());
            DevServerProcess server({"--config", (dir / "server.json").string(), "--static", (dir / "tree").string()});
            ASSERT_GT(server.port(), 0) << row.what;
            // The quit button ends the run once the dialog has shown.
            auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "250",
                                  "--online", "--network-setting", server.WriteNetworkSetting(dir / "network.json").string(), "--answer",
                                  "UI_UPDATE_FILE=1", "--answer", row.dialog + "=2"},
                                 dir / "run", "timeout -s KILL 120");
            EXPECT_TRUE(Showed(run, row.dialog)) << row.what << "\n" << run.output;
            EXPECT_NE(ReadAll(dir / "data/logs/prelude.log").find(row.logged), std::string::npos) << row.what;
        }));
    }
    for (auto& r : runs) r.get();
}
