// The patch on the boot road: the demo's version 1 package against a loopback content server
// with version 2 (one changed and one new bundle, and the manifest).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/bundles/FileReplace.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Preferences.h"
#include "engine/crypto/Crypto.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/TNetworkData.h"
#include "framework/ui/DialogAutomation.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;
using devserver::Json;

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The order of the members matters: the content is built inside out, and h opens the package that
// v1 has built, so both come before it. Destruction runs the other way, and the folder goes last.
// A test calls Serve(), then Start(), then steps the world with RunUntil().
class PatchFlow : public ::testing::Test {
protected:
    TempDir out;
    bundletool::BuildResult v1 = BuildDemoContent(out.path(), "v1");
    bundletool::BuildResult v2 = BuildDemoContent(out.path(), "v2");
    Harness h{PackageAt(v1.packageRoot)};
    std::unique_ptr<devserver::DevServer> server;

    void SetUp() override {
        PrepareBootRoad(h);
    }

    // A second call replaces the server and its list of requests, so Fetches() counts only what
    // the current server was asked.
    void Serve(const std::string& resourcesVersion, Json faults = Json::array()) {
        server = ServeContent(out / "server", resourcesVersion, std::move(faults));
    }

    // Each answer pairs a dialog's id with the number of the button to press. The answers are
    // installed before the scene loads, so they are ready for its first dialog, and OnInitSuc()
    // comes last because it needs the loaded scene's instance. A failed ASSERT_TRUE leaves only
    // this function, not the test that called it.
    void Start(std::vector<DialogAnswer> answers) {
        DialogAutomation::Install(h.world(), std::move(answers));
        ASSERT_TRUE(h.world().LoadScene("0_preloading"));
        ScenePreLoading::Ins->OnInitSuc();
    }
    bool RunUntil(const std::function<bool()>& condition) { return RunWithLoopback(h, condition); }
    int Passes(const std::string& stage) const { return BootStagePasses(h, stage); }
    std::vector<std::string> DialogIds() const {
        std::vector<std::string> ids;
        for (auto& e : h.Events("dialog")) ids.push_back(e["id"]);
        return ids;
    }
    // How often the content server was asked for this bundle of version 2.
    int Fetches(const std::string& bundle) const {
        int count = 0;
        // Failed requests count as well. The whole path is compared, so the bundle named bundle_1
        // is not confused with the folder of the same name.
        for (auto& r : server->Requests()) count += r.path == "/android/2/bundle_1/" + bundle;
        return count;
    }
    fs::path Installed(const std::string& name) const { return h.dataPath() / "bundle_1" / name; }
    fs::path Served(const std::string& name) const { return v2.serverFolder / name; }
    // Compares each file's SHA-256 with the hash in version 2's snapshot. The installed snapshot
    // is parsed and written out again before it is compared, so its formatting does not matter.
    void ExpectVersionTwoInstalled() {
        for (auto& e : v2.snapshot.datas) EXPECT_EQ(Sha256FileHex(Installed(e.name)), e.hash) << e.name;
        EXPECT_EQ(AssetBundleHashDataWrapper::Parse(ReadAll(Installed("assetHashSnapshot"))).ToJson(), v2.snapshot.ToJson());
        EXPECT_FALSE(h.world().preferences().HasKey(AssetBundleDownload::kPreferenceKey)) << "the download record is cleaned";
    }
};

TEST_F(PatchFlow, TheChangedBundlesAreDownloadedOnceTheSizeIsConfirmed) {
    Serve("2");
    Start({{"UI_UPDATE_FILE", 1}});
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ASSERT_EQ(DialogIds(), std::vector<std::string>{"UI_UPDATE_FILE"});
    // The lookup answers nullptr for every name, so the changed bundles follow from the two
    // snapshots alone. The total is formatted with two decimals and then searched for in the
    // dialog's text.
    std::string size = fmt::format("{:.2f}", TotalFileSize(ChangedBundles(v1.snapshot, v2.snapshot, [](const std::string&) -> const AssetBundleHashData* { return nullptr; })));
    EXPECT_NE(h.Events("dialog")[0]["text"].get<std::string>().find("（" + size + " MB）"), std::string::npos) << size;
    ExpectVersionTwoInstalled();
    for (const char* bundle : {"ui.loading_texture", "ui.patchnotes", "bundle_1"}) EXPECT_EQ(Fetches(bundle), 1) << bundle;
    EXPECT_EQ(Fetches("font.font"), 0) << "unchanged bundles stay";
    EXPECT_TRUE(Log::Contains("processorCount = 4"));
    ASSERT_TRUE(BundleHub::manifest);
    auto bundles = BundleHub::manifest->GetAllAssetBundles();
    EXPECT_NE(std::find(bundles.begin(), bundles.end(), "ui.patchnotes"), bundles.end()) << "the new manifest";

    ScenePreLoading::Ins->ReStart();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 2; }));
    EXPECT_EQ(DialogIds().size(), 1u) << "the next road finds nothing to download";
    EXPECT_EQ(Fetches("ui.patchnotes"), 1);
}

TEST_F(PatchFlow, ABundleWhoseBytesDoNotMatchTheSnapshotIsNotInstalled) {
    std::string good = ReadAll(Served("ui.patchnotes"));
    // The snapshot still names the hash of the good bytes, so this download arrives whole and then
    // fails the comparison. The good bytes were read first, to be put back later.
    std::ofstream(Served("ui.patchnotes"), std::ios::binary | std::ios::trunc) << "not the bundle the snapshot names";
    Serve("2");
    // The network dialog gets no answer here, so the automation does not press it away before the
    // test has looked at the state behind it.
    Start({{"UI_UPDATE_FILE", 1}});
    auto shown = [&] {
        auto ids = DialogIds();
        return std::find(ids.begin(), ids.end(), "CM_NETWORK_NET_REACHABLE") != ids.end();
    };
    ASSERT_TRUE(RunUntil(shown));
    EXPECT_TRUE(LoggedLine("download error => the bytes' SHA-256 is", LogLevel::Info));
    EXPECT_FALSE(fs::exists(Installed("ui.patchnotes")));
    EXPECT_EQ(Passes("patched"), 0);

    // The failed bundle is fetched again once the dialog goes (a success elsewhere closes it too).
    std::ofstream(Served("ui.patchnotes"), std::ios::binary | std::ios::trunc) << good;
    if (AssetBundleDownload::messageDialog) AssetBundleDownload::messageDialog->RunButton01Callback();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ExpectVersionTwoInstalled();
    // The exact number is open, since the wrong bytes may be fetched more than once before the
    // good file is back.
    EXPECT_GE(Fetches("ui.patchnotes"), 2);
}

// Faults on bundle routes, each for the first two requests of two bundles: the patch still ends
// with the server's files, and the network dialog opens only for failures and is gone at the end.
struct BundleRouteFault {
    const char* what;
    Json fault;
    // Whether the fault makes a download fail and so calls for the network dialog. A delay of 0.2
    // seconds only slows the answer down.
    bool dialog;
};
// GoogleTest finds this function through the argument's type and prints the row's name in its
// messages instead of the raw bytes.
void PrintTo(const BundleRouteFault& row, std::ostream* os) { *os << row.what; }

// PatchFlow already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test.
class PatchFlowFaults : public PatchFlow, public ::testing::WithParamInterface<BundleRouteFault> {};

TEST_P(PatchFlowFaults, AreRetriedUntilThePatchIsRight) {
    const BundleRouteFault& row = GetParam();
    Json faults = Json::array();
    for (const char* bundle : {"ui.patchnotes", "ui.loading_texture"}) {
        Json fault = row.fault;
        fault["route"] = bundle;
        // Only the first two requests for a bundle meet the fault. A failing kind therefore takes
        // three fetches, two bad and one good, while the delayed kind succeeds on its first.
        fault["first"] = 2;
        faults.push_back(fault);
    }
    Serve("2", faults);
    Start({{"UI_UPDATE_FILE", 1}, {"CM_NETWORK_NET_REACHABLE", 1}});
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ExpectVersionTwoInstalled();
    EXPECT_EQ(LoggedLine("download error => ", LogLevel::Info), row.dialog);
    // The size question, then the network dialog (a success elsewhere may close it before it is
    // drawn and announced).
    EXPECT_EQ(Log::Count("CreatePopup") > 1, row.dialog);
    EXPECT_EQ(h.world().FindObjectOfType<CommonDialog>(), nullptr) << "no dialog is left open";
    EXPECT_EQ(Fetches("ui.patchnotes"), row.dialog ? 3 : 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PatchFlowFaults,
                         ::testing::Values(BundleRouteFault{"reset", {{"kind", "reset"}}, true},
                                           BundleRouteFault{"status500", {{"kind", "status"}, {"status", 500}}, true},
                                           BundleRouteFault{"truncated", {{"kind", "truncate"}}, true},
                                           BundleRouteFault{"corrupted", {{"kind", "corrupt"}}, true},
                                           BundleRouteFault{"delayed", {{"kind", "delay"}, {"seconds", 0.2}}, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PatchFlow, AFullDiskAsksToRetryAndTheRetryCompletes) {
    Serve("2");
    Start({{"UI_UPDATE_FILE", 1}});
    ASSERT_TRUE(RunUntil([&] { return Passes("version-accepted") == 1; }));
    // The disk becomes full only after the version is accepted, so the stages before that still
    // have room.
    AndroidHost::options().freeDiskSpace = 0;
    // The newline at the end belongs to the id: a bundle that cannot be written uses it, while the
    // snapshot's failed write shows the same id without it.
    ASSERT_TRUE(RunUntil([&] { return !DialogIds().empty() && DialogIds().back() == "UI_UPDATE_WRITE_ERROR\n"; }));
    EXPECT_FALSE(fs::exists(Installed("ui.patchnotes")));
    // The space has to be back before the button is pressed, because the press starts the retry.
    AndroidHost::options().freeDiskSpace.reset();
    for (auto* dialog : h.world().FindObjectsOfType<CommonDialog>())
        if (dialog->contentsID() == "UI_UPDATE_WRITE_ERROR\n") dialog->RunButton01Callback();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ExpectVersionTwoInstalled();
}

// A bundle is written off the main thread: a write that cannot go on (its partial file is a pipe
// that nobody reads yet) holds back that bundle, not the frames, and is not recorded.
TEST_F(PatchFlow, AWriteThatWaitsHoldsBackItsBundleNotTheFrames) {
    // Installed("") is the folder itself. It must exist before the road has made it, or the pipe
    // could not be created inside it.
    fs::create_directories(Installed(""));
    // The pipe takes the exact name of the bundle's partial file. Opening a pipe for writing waits
    // until somebody opens it for reading, and that is what holds the write.
    ASSERT_EQ(mkfifo(PartialFileOf(Installed("ui.patchnotes")).c_str(), 0600), 0);
    Serve("2");
    Start({{"UI_UPDATE_FILE", 1}});
    // The names are sorted because the downloads may finish in any order. Before there is a record
    // the list is empty.
    auto recorded = [] {
        std::vector<std::string> names;
        if (!AssetBundleDownload::loadedBundleData) return names;
        for (auto& e : AssetBundleDownload::loadedBundleData->list) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    };
    // The held write never ends on its own: each frame gives the other jobs a moment only.
    for (int frame = 0; frame < 20000 && recorded().size() < 2; ++frame) {
        h.Step();
        NetworkThread::WaitUntilIdle(10);
        BackgroundJobs::WaitUntilIdle(0.01);
    }
    ASSERT_EQ(recorded().size(), 2u);
    // The held bundle must be missing from the record, since a later run trusts the record and
    // would not download that bundle again.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"bundle_1", "ui.loading_texture"}));
    EXPECT_EQ(Passes("patched"), 0);

    // A pipe takes the bytes but not the flush: the write fails, and its retry writes a file.
    int reader = ::open(PartialFileOf(Installed("ui.patchnotes")).c_str(), O_RDONLY);
    // The reader stays open until the dialog shows. Without a reader the write would fail as a
    // broken pipe before it came to the flush.
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(RunUntil([&] { return !DialogIds().empty() && DialogIds().back() == "UI_UPDATE_WRITE_ERROR\n"; }));
    ::close(reader);
    // The failed write must not have added its bundle to the record.
    EXPECT_EQ(recorded().size(), 2u);
    for (auto* dialog : h.world().FindObjectsOfType<CommonDialog>())
        if (dialog->contentsID() == "UI_UPDATE_WRITE_ERROR\n") dialog->RunButton01Callback();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ExpectVersionTwoInstalled();
}

TEST_F(PatchFlow, AnInterruptedPatchDownloadsOnlyWhatItHadNotWritten) {
    Serve("2");
    // An earlier run installed the package, wrote the new background bundle and recorded it,
    // then stopped.
    fs::create_directories(Installed(""));
    for (auto& e : fs::directory_iterator(v1.packageRoot / "streaming/bundle_1")) fs::copy_file(e.path(), Installed(e.path().filename()));
    // Version 1's file is already there from the loop above, and copy_file reports an error for an
    // existing target unless it is told to overwrite.
    fs::copy_file(Served("ui.loading_texture"), Installed("ui.loading_texture"), fs::copy_options::overwrite_existing);
    LoadedBundleData record;
    // The record takes the bundle's entry from version 2's snapshot, so its hash matches the file
    // just copied. It is stored before Start(), where the road can find it.
    for (auto& e : v2.snapshot.datas)
        if (e.name == "ui.loading_texture") record.list.push_back(e);
    h.world().preferences().SetString(AssetBundleDownload::kPreferenceKey, record.ToJson());
    Start({{"UI_UPDATE_FILE", 1}});
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ExpectVersionTwoInstalled();
    EXPECT_EQ(Fetches("ui.loading_texture"), 0);
    EXPECT_EQ(Fetches("ui.patchnotes"), 1);
}

TEST_F(PatchFlow, DecliningTheDownloadQuits) {
    Serve("2");
    Start({{"UI_UPDATE_FILE", 2}});
    // A condition that never holds lets the run go on as far as it can, so a download started late
    // would still be seen. The result is ignored because false is expected.
    RunUntil([] { return false; });
    EXPECT_TRUE(h.world().application().quitRequested);
    EXPECT_EQ(Fetches("ui.patchnotes"), 0);
    // The package's own snapshot stays in place, so a declined update does not pass for an
    // installed one.
    EXPECT_EQ(AssetBundleHashDataWrapper::Parse(ReadAll(Installed("assetHashSnapshot"))).version, 1);
}

TEST_F(PatchFlow, AResourceVersionTheServerDoesNotHaveOffersARetry) {
    // The server announces version 9 while the content was built as version 2, so the snapshot
    // requested under /android/9/ does not exist.
    Serve("9");
    Start({});
    ASSERT_TRUE(RunUntil([&] { return !DialogIds().empty(); }));
    EXPECT_EQ(DialogIds(), std::vector<std::string>{"UI_UPDATE_CHECKFAILED"});
    EXPECT_TRUE(LoggedLine("_____http://127.0.0.1:" + std::to_string(server->port()) + "/android/9/bundle_1/assetHashSnapshot", LogLevel::Error));
}

// A first road that installs version 2, then the damage; the next road runs with these answers.
class DamagedInstallation : public PatchFlow {
protected:
    void SetUp() override {
        PatchFlow::SetUp();
        Serve("2");
        // The second answer is meant for the road after the damage: the automation is installed
        // once and stays in place when a test restarts the road.
        Start({{"UI_UPDATE_FILE", 1}, {"UI_UPDATE_CHECKFAILED", 1}});
        // A fatal failure in SetUp() makes GoogleTest skip the test's body, so no test damages a
        // folder that was never complete.
        ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
        ExpectVersionTwoInstalled();
    }
    // Waits for the second pass in total, the first being SetUp()'s, so it serves once per test. A
    // third road has to be started and awaited by the test itself.
    void RunNextRoad() {
        ScenePreLoading::Ins->ReStart();
        ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 2; }));
    }
    // How many bundles the road's installation stage copied, for each road so far.
    std::vector<int> CopiedPerRoad() const {
        std::vector<int> copied;
        for (auto& e : h.Events("boot"))
            if (e["stage"] == "installed") copied.push_back(e["copied"]);
        return copied;
    }
};

TEST_F(DamagedInstallation, FilesTheSnapshotListsButTheDiskLacksAreCopiedOrDownloadedAgain) {
    fs::remove(Installed("ui.patchnotes"));                                  // only the server has it
    fs::resize_file(Installed("font.font"), fs::file_size(Installed("font.font")) / 2);  // the package has it
    // The file has grown, so it no longer matches its entry. The package holds only the older
    // version of this bundle, which leaves the server as its source.
    std::ofstream(Installed("ui.loading_texture"), std::ios::binary | std::ios::app) << "trailing bytes";
    RunNextRoad();
    // The first road copied the whole package. The second copied one file, because the font is the
    // same in both versions and the package's copy still fits.
    EXPECT_EQ(CopiedPerRoad(), (std::vector<int>{int(v1.snapshot.datas.size()), 1})) << "the cut font comes from the package";
    ExpectVersionTwoInstalled();
    EXPECT_EQ(Fetches("ui.patchnotes"), 2);
    EXPECT_EQ(Fetches("ui.loading_texture"), 2);
    EXPECT_EQ(Fetches("font.font"), 0);
    EXPECT_TRUE(BundleHub::manifest);

    ScenePreLoading::Ins->ReStart();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 3; }));
    EXPECT_EQ(CopiedPerRoad().back(), 0) << "a sound folder is left alone";
    EXPECT_EQ(Fetches("ui.patchnotes"), 2);
}

TEST_F(DamagedInstallation, AnUnusableManifestAsksForARetryThatRepairsIt) {
    const auto size = fs::file_size(Installed("bundle_1"));
    // The size is kept and only the content is ruined, so comparing sizes alone would not notice
    // the damage.
    std::ofstream(Installed("bundle_1"), std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
    ScenePreLoading::Ins->ReStart();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 2; }));
    auto ids = DialogIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "UI_UPDATE_CHECKFAILED"), 1);
    EXPECT_EQ(Passes("manifest-unusable"), 1);
    // One pass is SetUp()'s and one is the retry's, so the road that met the ruined manifest did
    // not reach this stage.
    EXPECT_EQ(Passes("patched"), 2) << "the retry's road patched";
    ExpectVersionTwoInstalled();
    EXPECT_EQ(Fetches("bundle_1"), 2) << "downloaded again by the retry";
    ASSERT_TRUE(BundleHub::manifest);
}

TEST_F(PatchFlow, ASnapshotWriteThatFailedIsDoneByTheRetryWithoutDownloadingAgain) {
    Serve("2");
    Start({{"UI_UPDATE_FILE", 1}});
    ASSERT_TRUE(RunUntil([&] { return Passes("version-accepted") == 1; }));
    // Where the snapshot's temporary file would go there is a folder: its write fails.
    fs::create_directories(PartialFileOf(Installed("assetHashSnapshot")) / "in-the-way");
    ASSERT_TRUE(RunUntil([&] { return !DialogIds().empty() && DialogIds().back() == "UI_UPDATE_WRITE_ERROR"; }));
    // The new snapshot goes to a temporary file first, so a failed write leaves the old one whole
    // and readable.
    EXPECT_EQ(AssetBundleHashDataWrapper::Parse(ReadAll(Installed("assetHashSnapshot"))).version, 1);
    // The obstacle has to be gone before the button is pressed, or the retry would fail in the
    // same way.
    fs::remove_all(PartialFileOf(Installed("assetHashSnapshot")));
    for (auto* dialog : h.world().FindObjectsOfType<CommonDialog>())
        if (dialog->contentsID() == "UI_UPDATE_WRITE_ERROR") dialog->RunButton01Callback();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ExpectVersionTwoInstalled();
    for (const char* bundle : {"ui.loading_texture", "ui.patchnotes", "bundle_1"}) EXPECT_EQ(Fetches(bundle), 1) << bundle;
    auto ids = DialogIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "UI_UPDATE_FILE"), 1) << "nothing is left to download";
}

// The retry's road resumes from the record: it waits for its own downloads, not for a count that
// the first road's made already.
TEST_F(PatchFlow, ABundleLostBeforeTheRetryIsInPlaceBeforeTheRoadGoesOn) {
    Serve("2");
    Start({{"UI_UPDATE_FILE", 1}});
    ASSERT_TRUE(RunUntil([&] { return Passes("version-accepted") == 1; }));
    fs::create_directories(PartialFileOf(Installed("assetHashSnapshot")) / "in-the-way");
    ASSERT_TRUE(RunUntil([&] { return !DialogIds().empty() && DialogIds().back() == "UI_UPDATE_WRITE_ERROR"; }));
    fs::remove_all(PartialFileOf(Installed("assetHashSnapshot")));
    // The first road has already downloaded this bundle, so the retry has to notice that the file
    // is missing although it was fetched before.
    fs::remove(Installed("ui.patchnotes"));
    for (auto* dialog : h.world().FindObjectsOfType<CommonDialog>())
        if (dialog->contentsID() == "UI_UPDATE_WRITE_ERROR") dialog->RunButton01Callback();
    // Stops at this stage instead of the last one: a file that arrived only after the road had
    // gone on would look fine by the end.
    ASSERT_TRUE(RunUntil([&] { return Passes("patched") == 1; }));
    EXPECT_EQ(Sha256FileHex(Installed("ui.patchnotes")), Sha256FileHex(Served("ui.patchnotes"))) << "fetched before the road went on";
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    ExpectVersionTwoInstalled();
    // One fetch on the first road and one for the lost file.
    EXPECT_EQ(Fetches("ui.patchnotes"), 2);
}

TEST_F(PatchFlow, AnUnreadableDownloadRecordIsDroppedAndThePatchGoesOn) {
    // The first record is valid JSON whose bundle name leads out of the installation folder, and
    // the second is not JSON at all. Both must be dropped.
    for (std::string record : {std::string("{\"list\": [{\"name\": \"../../../outside\", \"hash\": \"1\", \"fileSize\": 1}]}"), std::string("not json")}) {
        SCOPED_TRACE(record);
        h.world().preferences().SetString(AssetBundleDownload::kPreferenceKey, record);
        Serve("2");
        // The first turn loads the scene, and the second restarts the one that is still there with
        // the answers already installed.
        if (!ScenePreLoading::Ins) Start({{"UI_UPDATE_FILE", 1}});
        else ScenePreLoading::Ins->ReStart();
        // The count goes on across both turns, so each waits for one pass more than it finds here.
        const int roads = Passes("string-table");
        ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == roads + 1; }));
        // The second turn finds version 2 already installed, so what matters there is that the bad
        // record is gone from the preferences.
        ExpectVersionTwoInstalled();
        EXPECT_TRUE(LoggedLine("the download record \"AssetBundleDownload\" cannot be used and is dropped", LogLevel::Error));
    }
}

}  // namespace
}  // namespace prelude::test
