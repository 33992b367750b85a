// A first run killed (SIGKILL) while it copies the shipped bundles: whatever the moment, no file
// under a bundle's name is half written, no snapshot claims the copy, and the next start copies
// what is missing and writes the merged snapshot.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

constexpr int kExtraBundles = 800;

// The demo package with many small bundles more, so that copying takes a few hundred frames.
fs::path PackageWithManyBundles(const TempDir& dir) {
    fs::path package = dir / "package";
    fs::copy(DemoPackage(), package, fs::copy_options::recursive);
    fs::path shipped = package / "streaming/bundle_1";
    Json snapshot = Json::parse(ReadAll(shipped / "assetHashSnapshot"));
    for (int i = 0; i < kExtraBundles; ++i) {
        std::string name = fmt::format("extra.b{:04}", i);
        std::ofstream(shipped / name, std::ios::binary) << name << std::string(400 + i % 200, char('a' + i % 26));
        snapshot["datas"].push_back({{"name", name}, {"hash", fmt::format("{:064}", i)}, {"fileSize", 0.0005}});
    }
    std::ofstream(shipped / "assetHashSnapshot", std::ios::binary | std::ios::trunc) << snapshot.dump();
    return package;
}

// The bundles installed so far (temporary files aside).
std::vector<fs::path> InstalledBundles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() != ".partial" && it->path().filename() != "assetHashSnapshot") files.push_back(it->path());
    return files;
}

// Starts the client and kills it once `copied` bundles are in the folder; false when the copy
// finished first.
bool KillWhileCopying(const fs::path& package, const fs::path& data, std::size_t copied, const fs::path& output) {
    pid_t pid = StartClient({"--package", package.string(), "--data", data.string(), "--fast", "--max-seconds", "60"}, output);
    bool killedInTime = false;
    for (;;) {
        if (fs::exists(data / "bundle_1/assetHashSnapshot")) break;
        if (InstalledBundles(data / "bundle_1").size() >= copied) {
            killedInTime = !fs::exists(data / "bundle_1/assetHashSnapshot");
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return killedInTime && WIFSIGNALED(status);
}

}  // namespace

TEST(FirstRunKill, TheNextStartCopiesWhatIsMissingAndWritesTheMergedSnapshot) {
    TempDir dir;
    fs::path package = PackageWithManyBundles(dir);
    fs::path data = dir / "data";
    fs::path shipped = package / "streaming/bundle_1";
    // The demo's own bundles and the extra ones, as the package's snapshot lists them.
    const std::size_t total = Json::parse(ReadAll(shipped / "assetHashSnapshot"))["datas"].size();
    std::mt19937 random{std::random_device{}()};

    int kills = 0;
    for (int attempt = 0; attempt < 20 && kills < 3; ++attempt) {
        std::size_t moment = std::uniform_int_distribution<std::size_t>(1, total - 1)(random);
        SCOPED_TRACE(fmt::format("killed after {} bundles", moment));
        if (!KillWhileCopying(package, data, moment, dir / "killed.txt")) {
            fs::remove_all(data);  // the copy finished first: start over from a fresh data folder
            continue;
        }
        ++kills;
        EXPECT_FALSE(fs::exists(data / "bundle_1/assetHashSnapshot")) << "no snapshot claims an unfinished copy";
        for (auto& file : InstalledBundles(data / "bundle_1"))
            ASSERT_EQ(ReadAll(file), ReadAll(shipped / file.filename())) << file << " is whole or absent";
    }
    ASSERT_EQ(kills, 3) << "the copy always finished before the kill";

    auto run = RunClient({"--package", package.string(), "--data", data.string(), "--fast", "--max-seconds", "30"}, dir / "last");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    for (auto& e : fs::directory_iterator(shipped)) EXPECT_EQ(ReadAll(data / "bundle_1" / e.path().filename()), ReadAll(e.path())) << e.path();
    for (auto& e : fs::directory_iterator(data / "bundle_1")) EXPECT_NE(e.path().extension(), ".partial") << e.path();
    Json local = Json::parse(ReadAll(data / "bundle_1/assetHashSnapshot"));
    Json packaged = Json::parse(ReadAll(shipped / "assetHashSnapshot"));
    EXPECT_EQ(local["version"], packaged["version"]);
    EXPECT_EQ(SnapshotEntries(data / "bundle_1/assetHashSnapshot"), SnapshotEntries(shipped / "assetHashSnapshot"));
    bool installed = false;
    for (auto& e : run.events) installed = installed || (e.value("stage", "") == "installed" && e["copied"] == total);
    EXPECT_TRUE(installed) << "a first run that did not finish copies every shipped bundle again";
}
