// First-run installation: the shipped bundles of the package's streaming folder are copied into
// the bundle folder by ten copy workers, and the snapshots are merged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/Resources.h"
#include "engine/crypto/Crypto.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/Registration.h"
#include "framework/assets/ShippedBundles.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUILoading.h"
#include "tests/framework/BuiltContent.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempDir.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// The size is the same for every entry, which leaves name and hash as the differences between
// rows.
AssetBundleHashData Entry(const std::string& name, const std::string& hash) { return {name, hash, 0.5f}; }

std::vector<std::string> Names(const std::vector<AssetBundleHashData>& entries) {
    std::vector<std::string> names;
    for (auto& e : entries) names.push_back(e.name);
    return names;
}

TEST(ShippedBundles, WhatIsCopiedAndWhatTheMergedSnapshotHolds) {
    AssetBundleHashDataWrapper package{5, {Entry("a", "1"), Entry("b", "2"), Entry("c", "3")}};
    struct Row {
        const char* what;
        std::optional<AssetBundleHashDataWrapper> local;
        std::vector<std::string> copied;
        std::vector<std::string> merged;
    };
    // A bundle is left out of the copy only if the local snapshot has the same name with the same
    // hash. The merge lists the package's entries first, then local ones whose names the package
    // lacks, in local order. In the last row c matches, so a and b are copied, and z and y follow
    // a, b, c.
    const Row rows[] = {
        {"no local snapshot", std::nullopt, {"a", "b", "c"}, {"a", "b", "c"}},
        {"same name and hash is kept", AssetBundleHashDataWrapper{2, {Entry("b", "2")}}, {"a", "c"}, {"a", "b", "c"}},
        {"same name, other hash is copied", AssetBundleHashDataWrapper{2, {Entry("b", "9")}}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"same hash, other name is copied", AssetBundleHashDataWrapper{2, {Entry("x", "2")}}, {"a", "b", "c"}, {"a", "b", "c", "x"}},
        {"patched bundles stay in local order", AssetBundleHashDataWrapper{2, {Entry("z", "7"), Entry("c", "3"), Entry("y", "8")}},
         {"a", "b"}, {"a", "b", "c", "z", "y"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A null pointer stands for a first run, with no local snapshot to compare against.
        const AssetBundleHashDataWrapper* local = row.local ? &*row.local : nullptr;
        EXPECT_EQ(Names(ShippedBundlesToCopy(package, local)), row.copied);
        AssetBundleHashDataWrapper merged = MergeShippedSnapshot(package, local);
        // The merged snapshot takes the package's version, even where the local one was 2.
        EXPECT_EQ(merged.version, 5);
        EXPECT_EQ(Names(merged.datas), row.merged);
        for (auto& e : merged.datas)
            if (e.name == "c") EXPECT_EQ(e.hash, "3") << "the package's entry wins over the local one";
    }
}

// The demo package with shipped bundles of our own in its streaming folder, and the boot scene
// loaded with its splash held (the SDK never answers), so that only the installation runs.
class StreamingInstall : public ::testing::Test {
protected:
    TempDir dir;
    // Needs dir, and the harness below reads package through Options(), so these three members
    // must stay in this order.
    fs::path package = CopyDemo();
    Harness h{Options()};
    ScenePreLoading* launcher = nullptr;
    // This list and the flag below are handed to the installation, which fills them in while it
    // runs, so they have to live as long as the task.
    std::vector<AssetBundleHashData> copyFile;
    bool installed = false;
    int started = 0;
    std::vector<std::pair<int, int>> progress;
    TaskHandle task;

    // The tests write into and delete from the streaming folder, so they work on a copy and leave
    // the demo's own content untouched.
    fs::path CopyDemo() {
        fs::copy(SourcePath("content/demo/package"), dir / "package", fs::copy_options::recursive);
        return dir / "package";
    }
    HarnessOptions Options() {
        HarnessOptions o;
        o.packagePath = package;
        return o;
    }

    void SetUp() override {
        // Components must be registered before the scene is loaded, since the scene creates them;
        // the launcher can be fetched once that load has succeeded.
        RegisterFrameworkComponents();
        RegisterDialogComponents();
        AndroidHost::Install(h.world());
        ASSERT_TRUE(h.world().LoadScene("0_preloading"));
        launcher = ScenePreLoading::Ins;
    }

    // The name at the front makes the bytes differ between bundles. For b01 that is 11 characters,
    // then 100 times 'd' (name length 3), 111 bytes in all.
    static std::string Content(const std::string& name) { return fmt::format("bundle {} ", name) + std::string(100, char('a' + name.size() % 26)); }

    // Ships bundles named b00, b01 ... in a snapshot of that version.
    AssetBundleHashDataWrapper Ship(std::int64_t version, int count) {
        AssetBundleHashDataWrapper snapshot{version, {}};
        for (int i = 0; i < count; ++i) {
            std::string name = fmt::format("b{:02}", i);
            std::string bytes = Content(name);
            // The hash is computed from the bytes really written, and the size is given in units
            // of 1048576 bytes, so the snapshot describes its files truthfully.
            snapshot.datas.push_back({name, Sha256Hex(bytes), float(bytes.size() / 1048576.0)});
            WriteShipped(name, bytes);
        }
        WriteShipped("assetHashSnapshot", snapshot.ToJson());
        return snapshot;
    }
    void WriteShipped(const std::string& name, const std::string& bytes) const {
        fs::create_directories(package / "streaming/bundle_1");
        // Binary mode keeps the bytes equal to those that were hashed, and the temporary stream is
        // closed at the end of the statement, so the file is complete before the installation can
        // read it.
        std::ofstream(package / "streaming/bundle_1" / name, std::ios::binary) << bytes;
    }

    fs::path Installed(const std::string& name) const { return h.dataPath() / "bundle_1" / name; }
    void WriteInstalled(const std::string& name, const std::string& text) const {
        fs::create_directories(h.dataPath() / "bundle_1");
        std::ofstream(Installed(name), std::ios::binary) << text;
    }
    // A missing file becomes a marker text, so a comparison fails with a readable message instead
    // of an exception.
    std::string InstalledText(const std::string& name) const { return ReadTextFile(Installed(name)).value_or("(missing)"); }
    AssetBundleHashDataWrapper LocalSnapshot() const { return AssetBundleHashDataWrapper::Parse(InstalledText("assetHashSnapshot")); }

    void Start() {
        // The callbacks only record: started counts how often copying began, and progress keeps
        // every (copied, total) pair in order. Neither is reset here, so a test that starts twice
        // clears them itself.
        task = launcher->StartTask(launcher->InitStreamingFile([this] { ++started; },
                                                               [this](int copied, int total) { progress.emplace_back(copied, total); },
                                                               copyFile, installed),
                                   "InitStreamingFile");
    }
    // The files are copied on other threads; each frame waits for the copies in flight (a busy
    // machine's flush can take long), so the frame counts do not depend on the machine's load.
    bool Finish(int maxFrames = 1000) {
        // Also stops when the application asks to quit or the frame limit is reached; the result
        // is then false unless the task has finished, so callers assert on it.
        for (int i = 0; i < maxFrames && !task->finished && !h.world().application().quitRequested; ++i) {
            h.Step();
            BackgroundJobs::WaitUntilIdle(10);
        }
        return task->finished;
    }
    int Popups() const {
        int count = 0;
        // Counts the captured log lines that read exactly "CreatePopup", so the number covers the
        // whole test and not just the time since the last check.
        for (auto& line : Log::Captured()) count += line.text == "CreatePopup";
        return count;
    }
};

TEST_F(StreamingInstall, AFirstRunCopiesEveryShippedBundleAndTheLocalSnapshotBecomesThePackages) {
    auto shipped = Ship(3, 23);
    Start();
    const auto frame = h.frame();
    ASSERT_TRUE(Finish());
    // Integer division gives 2. With ten workers taking one file per frame, 23 files need at least
    // that many frames; it is a lower bound, as slow copies may take more.
    EXPECT_GE(h.frame() - frame, 23 / 10) << "each worker waits a frame after every file";
    EXPECT_TRUE(installed);
    EXPECT_EQ(started, 1);
    for (auto& e : shipped.datas) EXPECT_EQ(InstalledText(e.name), Content(e.name)) << e.name;
    EXPECT_EQ(LocalSnapshot().ToJson(), shipped.ToJson());
    // The list keeps the snapshot's order, even though the workers may finish their files in a
    // different one.
    EXPECT_EQ(copyFile, shipped.datas);
    ASSERT_EQ(progress.size(), 23u) << "once per file";
    EXPECT_EQ(progress.back(), std::make_pair(23, 23));
    EXPECT_TRUE(LoggedLine(" 替换:23", LogLevel::Error));
    for (auto& file : fs::directory_iterator(h.dataPath() / "bundle_1"))
        EXPECT_NE(file.path().extension(), ".partial") << "no temporary file is left behind";
}

TEST_F(StreamingInstall, AnOlderLocalSnapshotKeepsItsUnchangedAndItsPatchedBundles) {
    auto shipped = Ship(3, 4);
    // One entry for each case: b01 is unchanged, b03 has another hash, and ui.patched is not
    // shipped at all. b00 and b02 are unknown locally, so three files are copied: b00, b02 and
    // b03.
    AssetBundleHashDataWrapper local{2, {shipped.datas[1], {"b03", "old", 0.2f}, {"ui.patched", "p", 0.3f}}};
    WriteInstalled("assetHashSnapshot", local.ToJson());
    std::string patched = "installed by a patch, with the same hash";
    // Padded to the length of the shipped file but with different bytes. The text surviving shows
    // that the recorded hash decides, not the file on disk, and that a copy would have been
    // noticed.
    patched.resize(Content("b01").size(), '.');
    WriteInstalled("b01", patched);
    Start();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Names(copyFile), (std::vector<std::string>{"b00", "b02", "b03"}));
    EXPECT_EQ(InstalledText("b01"), patched) << "not copied again";
    EXPECT_EQ(InstalledText("b03"), Content("b03"));
    auto merged = LocalSnapshot();
    EXPECT_EQ(merged.version, 3);
    EXPECT_EQ(Names(merged.datas), (std::vector<std::string>{"b00", "b01", "b02", "b03", "ui.patched"}));
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
}

TEST_F(StreamingInstall, ALocalSnapshotOfTheSameOrAHigherVersionCopiesNothing) {
    // Version 3 equals the package's and 4 is above it. The local snapshot lists no bundles, so a
    // comparison by entries would copy both; the version check comes first and ends the work.
    for (std::int64_t version : {3, 4}) {
        SCOPED_TRACE(version);
        Ship(3, 2);
        std::string local = fmt::format(R"({{ "version": {}, "datas": [] }})", version);
        WriteInstalled("assetHashSnapshot", local);
        // The loop reuses one fixture, so what the previous pass recorded is cleared before the
        // next start.
        started = 0;
        progress.clear();
        Start();
        ASSERT_TRUE(Finish());
        EXPECT_TRUE(installed);
        EXPECT_EQ(started, 0);
        EXPECT_TRUE(progress.empty());
        EXPECT_TRUE(copyFile.empty());
        EXPECT_FALSE(fs::exists(Installed("b00")));
        EXPECT_EQ(InstalledText("assetHashSnapshot"), local) << "not rewritten";
    }
}

TEST_F(StreamingInstall, FilesThatFailWhileTheWriteErrorDialogShowsAreCopiedBeforeTheSnapshot) {
    auto shipped = Ship(3, 15);
    // With no free space reported, the copies fail and the write error dialog appears, without
    // filling a real disk.
    AndroidHost::options().freeDiskSpace = 0;
    Start();
    ASSERT_TRUE(h.RunUntilSettled([&] { return bool(launcher->messageDialog); }, 100));
    // Gives the remaining workers time to fail too, so that a second dialog would show up in the
    // count.
    h.Step(5);
    EXPECT_EQ(Popups(), 1) << "one dialog however many workers fail";
    EXPECT_EQ(launcher->messageDialog->contentsID(), "UI_UPDATE_WRITE_ERROR");
    EXPECT_FALSE(task->finished);
    EXPECT_FALSE(fs::exists(Installed("assetHashSnapshot")));
    EXPECT_TRUE(progress.empty()) << "the workers stop after the file they were writing";

    // Space has to be back before the retry is pressed, otherwise the copies would fail again.
    AndroidHost::options().freeDiskSpace.reset();
    launcher->messageDialog->RunButton01Callback();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(installed);
    ASSERT_FALSE(progress.empty());
    // Every first attempt failed, so the retry begins its count at 0 of 15 and ends at 15 of 15.
    EXPECT_EQ(progress.front(), std::make_pair(0, 15)) << "the failed files count as not yet copied";
    for (auto& e : shipped.datas) EXPECT_EQ(InstalledText(e.name), Content(e.name)) << e.name;
    EXPECT_EQ(LocalSnapshot().ToJson(), shipped.ToJson());
    EXPECT_EQ(progress.back(), std::make_pair(15, 15));
    EXPECT_EQ(Popups(), 1);
}

TEST_F(StreamingInstall, CancellingTheWriteErrorQuitsAtOnceWithoutASnapshot) {
    Ship(3, 3);
    AndroidHost::options().freeDiskSpace = 0;
    Start();
    ASSERT_TRUE(h.RunUntilSettled([&] { return bool(launcher->messageDialog); }, 100));
    launcher->messageDialog->RunButton02Callback();
    // Checked without stepping a frame: the button's callback itself requests the quit, and no
    // snapshot may claim bundles that were not copied.
    EXPECT_TRUE(h.world().application().quitRequested);
    EXPECT_FALSE(fs::exists(Installed("assetHashSnapshot")));
}

TEST_F(StreamingInstall, AShippedBundleThatCannotBeReadIsNotWrittenAndTakesTheWriteErrorDialog) {
    auto shipped = Ship(3, 3);
    // The snapshot still lists b01, so the installation expects it and fails on reading rather
    // than skipping it.
    fs::remove(package / "streaming/bundle_1/b01");
    Start();
    ASSERT_TRUE(h.RunUntilSettled([&] { return bool(launcher->messageDialog); }, 100));
    EXPECT_TRUE(LoggedLine("b01: cannot read the shipped bundle", LogLevel::Error));
    EXPECT_FALSE(fs::exists(Installed("b01")));
    h.Step(3);
    EXPECT_FALSE(fs::exists(Installed("assetHashSnapshot")));
    // The same bytes go back before the retry, so the installed files end up matching the shipped
    // snapshot.
    WriteShipped("b01", Content("b01"));
    launcher->messageDialog->RunButton01Callback();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(InstalledText("b01"), Content("b01"));
    EXPECT_EQ(LocalSnapshot().ToJson(), shipped.ToJson());
}

TEST_F(StreamingInstall, ASnapshotThatCannotBeWrittenEndsTheRoadWithARetry) {
    Ship(3, 2);
    // A directory with something in it occupies the snapshot's path, so the bundles can be copied
    // but the snapshot cannot be put in place.
    fs::create_directories(Installed("assetHashSnapshot") / "in the way");
    Start();
    ASSERT_TRUE(Finish());
    // The task does finish, but the flag stays false and one dialog is shown, so finishing alone
    // does not mean the bundles are installed.
    EXPECT_FALSE(installed);
    EXPECT_EQ(Popups(), 1);
    EXPECT_TRUE(LoggedLine(Installed("assetHashSnapshot").generic_string(), LogLevel::Error));
}

TEST_F(StreamingInstall, BundleNamesThatWouldLeaveTheBundleFolderCopyNothing) {
    // A step up, an absolute path, a nested path and the parent folder itself; each is something
    // other than a plain file name.
    for (const char* name : {"../escape", "/tmp/escape", "a/b", ".."}) {
        SCOPED_TRACE(name);
        WriteShipped("assetHashSnapshot", fmt::format(R"({{"version": 2, "datas": [{{"name": "b00", "hash": "x", "fileSize": 0}},
            {{"name": "{}", "hash": "y", "fileSize": 0}}]}})", name));
        WriteShipped("b00", "shipped");
        Start();
        ASSERT_TRUE(Finish());
        // b00 has an acceptable name and is listed first, yet it is not copied either: one bad
        // name refuses the whole snapshot before any file is written.
        EXPECT_FALSE(fs::exists(Installed("b00")));
        // This is where "../escape" would land when joined to the bundle folder.
        EXPECT_FALSE(fs::exists(h.dataPath() / "escape"));
        EXPECT_FALSE(fs::exists(Installed("assetHashSnapshot")));
        EXPECT_TRUE(LoggedLine("is not a safe file name", LogLevel::Error));
    }
}

TEST_F(StreamingInstall, APackageWithoutShippedBundlesLeavesTheBundleFolderAlone) {
    Start();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(installed) << "the road goes on with what is installed";
    EXPECT_EQ(started, 0);
    // The folder is not even created, since nothing is to be copied and no snapshot is written.
    EXPECT_FALSE(fs::exists(h.dataPath() / "bundle_1"));
    EXPECT_TRUE(LoggedLine("the package ships no bundle snapshot", LogLevel::Error));
}

}  // namespace
}  // namespace prelude::test
