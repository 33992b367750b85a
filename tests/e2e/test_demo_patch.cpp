// The demo as a player meets it: `prelude` against `prelude-devserver` serving the demo's versions
// 1 and 2. The first start installs the shipped bundles, asks to confirm the patch with its size,
// downloads it with progress on the loading screen, and the next start finds nothing to download.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

std::vector<Json> Events(const ClientRun& run, const std::string& kind) {
    std::vector<Json> out;
    for (auto& e : run.events)
        if (e.value("event", "") == kind) out.push_back(e);
    return out;
}

std::vector<Json> Dialogs(const ClientRun& run, const std::string& id) {
    std::vector<Json> out;
    for (auto& e : Events(run, "dialog"))
        if (e.value("id", "") == id) out.push_back(e);
    return out;
}

// The boot event of the stage, or null when the road did not reach it.
Json Stage(const ClientRun& run, const std::string& stage) {
    for (auto& e : Events(run, "boot"))
        if (e.value("stage", "") == stage) return e;
    return nullptr;
}

// The server's bundles that the shipped snapshot does not list with the same hash, and the sum of
// their sizes in megabytes, summed as the client sums them.
std::pair<std::vector<std::string>, float> Patch(const fs::path& shipped, const fs::path& served) {
    std::map<std::string, std::string> have;
    for (auto& [name, hash] : SnapshotEntries(shipped)) have[name] = hash;
    std::vector<std::string> names;
    float size = 0;
    const Json snapshot = Json::parse(ReadAll(served));
    for (auto& e : snapshot["datas"]) {
        std::string name = e["name"];
        if (have.contains(name) && have[name] == e["hash"]) continue;
        names.push_back(name);
        size += e["fileSize"].get<float>();
    }
    return {names, size};
}

}  // namespace

TEST(DemoPatch, FirstStartInstallsAndPatchesAndTheNextFindsNothingToDownload) {
    TempDir dir;
    const fs::path served = DemoContentTree() / "android/2/bundle_1";
    auto [patch, size] = Patch(DemoPackage() / "streaming/bundle_1/assetHashSnapshot", served / "assetHashSnapshot");
    ASSERT_FALSE(patch.empty()) << "the demo's version 2 changes no bundle";

    dir.Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": "2",
        "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}})");
    fs::path log = dir / "requests.jsonl";
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", log.string(), "--static", DemoContentTree().string()});
    ASSERT_GT(server.port(), 0);
    fs::path data = dir / "data";
    std::vector<std::string> args{"--package", DemoPackage().string(), "--data", data.string(), "--fast", "--max-seconds", "60",
                                  "--online", "--network-setting", server.WriteNetworkSetting(dir / "network.json").string(),
                                  "--answer", "UI_UPDATE_FILE=1"};

    auto first = RunClient(args, dir / "first");
    EXPECT_EQ(first.exitCode, 4) << first.output;
    EXPECT_GT(Stage(first, "installed").value("copied", 0), 0) << first.output;
    EXPECT_EQ(Stage(first, "patched").value("downloaded", 0u), patch.size()) << first.output;
    auto asked = Dialogs(first, "UI_UPDATE_FILE");
    ASSERT_EQ(asked.size(), 1u) << first.output;
    const std::string shownSize = fmt::format("{:.2f}", size);
    EXPECT_NE(asked[0]["text"].get<std::string>().find(shownSize), std::string::npos) << asked[0].dump() << " should show " << shownSize;

    // Progress as the loading screen shows it, out of the whole patch.
    const std::regex line(R"((\d+\.\d) MB / (\d+\.\d) MB)");
    const std::string total = fmt::format("{:.1f}", size);
    int shown = 0;
    for (auto& e : Events(first, "progress")) {
        std::string text = e.value("size", "");
        if (text.empty()) continue;
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(text, parts, line)) << text;
        EXPECT_EQ(parts[2], total) << text;
        EXPECT_LE(std::stod(parts[1]), std::stod(parts[2])) << text;
        ++shown;
    }
    EXPECT_GT(shown, 0) << "no download progress was shown";

    auto fetched = RequestedBundles(log, "/android/2/bundle_1/");
    EXPECT_EQ(std::multiset<std::string>(fetched.begin(), fetched.end()), std::multiset<std::string>(patch.begin(), patch.end()))
        << "only the patch is downloaded, each bundle once";
    auto gameFetched = RequestedBundles(log, "/android/bundle_1/");
    EXPECT_EQ(std::multiset<std::string>(gameFetched.begin(), gameFetched.end()), DemoGameFetches())
        << "the game's own loads come from the newest version's folder, each bundle once";
    for (auto& e : fs::directory_iterator(served))
        EXPECT_EQ(ReadAll(data / "bundle_1" / e.path().filename()), ReadAll(e.path())) << e.path().filename();

    auto second = RunClient(args, dir / "second");
    EXPECT_EQ(second.exitCode, 4) << second.output;
    EXPECT_EQ(Stage(second, "installed").value("copied", -1), 0) << "the shipped bundles are in place";
    EXPECT_EQ(Stage(second, "patched").value("downloaded", -1), 0) << second.output;
    EXPECT_TRUE(Stage(second, "download").is_null());
    EXPECT_TRUE(Dialogs(second, "UI_UPDATE_FILE").empty());
    EXPECT_EQ(RequestedBundles(log, "/android/2/bundle_1/").size(), fetched.size()) << "the second start downloads nothing";
    EXPECT_EQ(RequestedBundles(log, "/android/bundle_1/").size(), gameFetched.size()) << "the game's bundles are cached";
}
