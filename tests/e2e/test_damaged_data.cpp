// The client on a data folder that a crash, the disk or a person damaged after a normal start:
// the next normal start reaches the login scene, showing at most the damage's own retry dialog,
// and leaves the folder mended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "engine/core/Preferences.h"
#include "tests/e2e/GameContent.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipDeclaredSize.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

// The file as the server offers it in version 2, which is what a mended folder is compared with.
fs::path Served(const std::string& name) { return DemoContentTree() / "android/2/bundle_1" / name; }

// A file of `size` bytes that means nothing.
void WriteNoise(const fs::path& file, std::uintmax_t size) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The manifest bundle with `manifest` as its manifest's text, stored uncompressed and padded with
// spaces to the installed file's size, so that only opening it shows the damage.
void WriteManifestBundle(const TempDir& dir, const fs::path& installed, const std::string& manifest) {
    // Works in two passes: the first packs the text as it is and measures the archive, the second
    // packs it with the missing spaces added. If the installed file has 900 bytes and the first
    // archive 600, 300 spaces are appended and the second archive has 900. A failed ASSERT leaves
    // only this helper; the row that called it goes on.
    const fs::path work = dir / "manifest-bundle";
    fs::create_directories(work / "assets");
    std::ofstream(work / "bundle.json") << R"({"format": 1, "name": "bundle_1", "assets": [{"name": "AssetBundleManifest", "type": "manifest", "entry": "assets/0"}]})";
    const auto target = fs::file_size(installed);
    std::string text = manifest;
    for (int pass = 0; pass < 2; ++pass) {
        std::ofstream(work / "assets/0", std::ios::binary | std::ios::trunc) << text;
        // zip adds to an archive that already exists, so the first pass's file is removed to start
        // afresh.
        fs::remove(work / "out.zip");
        // -0 stores without compression, so each added space makes the archive exactly one byte
        // longer; -X leaves out extra file attributes. Compression would break the sum of the
        // second pass.
        ASSERT_EQ(std::system(("cd '" + work.string() + "' && zip -q -X -0 out.zip bundle.json assets/0").c_str()), 0);
        const auto size = fs::file_size(work / "out.zip");
        // Also guards the subtraction below, which is unsigned: an archive larger than the target
        // would wrap round to a huge count of spaces.
        ASSERT_LE(size, target) << "the manifest text is too long for the installed file";
        text.append(target - size, ' ');
    }
    // In the second pass the difference is 0, so nothing more was appended and the archive must
    // match the target exactly.
    ASSERT_EQ(fs::file_size(work / "out.zip"), target);
    fs::copy_file(work / "out.zip", installed, fs::copy_options::overwrite_existing);
}

// The record an unfinished patch keeps, as another program would store it.
void StoreRecord(const fs::path& data, const std::string& text) { Preferences::Open(data / "preferences.sqlite").value().SetString("AssetBundleDownload", text); }

// The entries of the served snapshot that the package's does not list with the same hash.
Json PatchedEntries() {
    // Maps bundle name to shipped hash. Looking up a name the package lacks adds it with an empty
    // hash, so a bundle new in the served version is listed as well as a changed one.
    std::map<std::string, std::string> shipped;
    for (auto& [name, hash] : SnapshotEntries(DemoPackage() / "streaming/bundle_1/assetHashSnapshot")) shipped[name] = hash;
    Json entries = Json::array();
    const Json served = Json::parse(ReadAll(Served("assetHashSnapshot")));
    for (auto& e : served["datas"])
        if (shipped[e["name"]] != e["hash"]) entries.push_back(e);
    return entries;
}

// The files a start left beside the database under a `preferences.damaged-` name; the caller
// checks how many there are.
std::vector<fs::path> SetAsidePreferences(const fs::path& data) {
    std::vector<fs::path> found;
    for (auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().starts_with("preferences.damaged-")) found.push_back(e.path());
    return found;
}

// Searches the client's whole captured output, so the text may stand anywhere in a line.
bool Logged(const ClientRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

// The demo's version 2 installed by a first start against the dev server, shared by every row.
class DamagedData : public ::testing::Test {
protected:
    // Runs once before the fixture's tests. The order matters: the server reads its config from
    // dir_, and Args needs the running server to write the network setting. The outcome is kept in
    // settled_ for the test to assert, with the client's output printed when the login scene was
    // not reached.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        dir_->Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": "2",
            "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}})");
        server_ = std::make_unique<DevServerProcess>(
            std::vector<std::string>{"--config", (*dir_ / "server.json").string(), "--static", DemoContentTree().string()});
        ClientRun first = RunClient(Args(*dir_ / "settled"), *dir_ / "first");
        // FindEvent gives null when no event has all the listed fields, so a non-null result means
        // that the scene was reached.
        settled_ = !FindEvent(first, {{"event", "scene"}, {"name", "2_login"}}).is_null();
        if (!settled_) std::cerr << first.output;
    }
    static void TearDownTestSuite() {
        // The server goes first, since its config lies in the folder that is removed next.
        server_.reset();
        dir_.reset();
    }

    // The same arguments serve the first start and each damaged one; only the data folder differs.
    // Both dialogs that a row may meet have an answer ready, so the client goes on without a
    // person, and --max-seconds ends a run that would otherwise stay in the login scene.
    static std::vector<std::string> Args(const fs::path& data) {
        return {"--package", DemoPackage().string(), "--data", data.string(), "--fast", "--max-seconds", "40", "--online",
                "--network-setting", server_->WriteNetworkSetting(*dir_ / "network.json").string(),
                "--answer", "UI_UPDATE_FILE=1", "--answer", "UI_UPDATE_CHECKFAILED=1"};
    }

    // Static because the suite's setup runs without a fixture object, and each test gets a new
    // one.
    static std::unique_ptr<TempDir> dir_;
    static std::unique_ptr<DevServerProcess> server_;
    static bool settled_;
};

std::unique_ptr<TempDir> DamagedData::dir_;
std::unique_ptr<DevServerProcess> DamagedData::server_;
bool DamagedData::settled_ = false;

// One row of the table: how to spoil a settled data folder, and what the next start should show
// and leave behind.
struct Damage {
    const char* what;
    // `dir` is the row's own scratch folder for building replacement files; `data` is the copy to
    // damage.
    std::function<void(const TempDir& dir, const fs::path& data)> apply;
    const char* dialog;  // the retry dialog the damage shows first, or none
    // Extra checks for this row, run after the ones common to all rows; null when those are
    // enough.
    std::function<void(const fs::path& data, const ClientRun& run)> check = nullptr;
};

// Compares the bytes, not just the presence of the file. EXPECT lets the remaining checks of the
// row run after a mismatch.
void ExpectServedFile(const fs::path& data, const std::string& name) {
    EXPECT_EQ(ReadAll(data / "bundle_1" / name), ReadAll(Served(name))) << name << " is mended";
}

TEST_F(DamagedData, TheNextStartReachesTheLoginSceneAndMendsTheFolder) {
    ASSERT_TRUE(settled_) << "the first start did not reach the login scene";
    // Relative to the data folder. The rows hold it by reference, so it has to outlive the table.
    const fs::path manifest = "bundle_1/bundle_1";
    const std::vector<Damage> rows = {
        {"the manifest is missing", [&](const TempDir&, const fs::path& data) { fs::remove(data / manifest); }, nullptr,
         [](const fs::path& data, const ClientRun&) { ExpectServedFile(data, "bundle_1"); }},
        {"the manifest is random bytes", [&](const TempDir&, const fs::path& data) { WriteNoise(data / manifest, fs::file_size(data / manifest)); },
         "UI_UPDATE_CHECKFAILED", [](const fs::path& data, const ClientRun&) { ExpectServedFile(data, "bundle_1"); }},
        {"the manifest is not JSON", [&](const TempDir& dir, const fs::path& data) { WriteManifestBundle(dir, data / manifest, "not json"); },
         "UI_UPDATE_CHECKFAILED", [](const fs::path& data, const ClientRun&) { ExpectServedFile(data, "bundle_1"); }},
        {"a dependency the manifest lists is absent",
         [&](const TempDir& dir, const fs::path& data) {
             // This manifest is valid JSON, but its one bundle depends on a name that is not
             // listed, so parsing succeeds and only following the dependency can reveal the
             // damage.
             WriteManifestBundle(dir, data / manifest,
                                 R"({"bundles": [{"name": "ui.demo_dialogs", "hash": "00", "dependencies": ["sound.absent"]}], "variants": []})");
         },
         "UI_UPDATE_CHECKFAILED", [](const fs::path& data, const ClientRun&) { ExpectServedFile(data, "bundle_1"); }},
        {"a downloaded bundle is deleted", [](const TempDir&, const fs::path& data) { fs::remove(data / "bundle_1/ui.patchnotes"); }, nullptr,
         [](const fs::path& data, const ClientRun&) { ExpectServedFile(data, "ui.patchnotes"); }},
        {"a shipped bundle is cut",
         [](const TempDir&, const fs::path& data) { fs::resize_file(data / "bundle_1/font.font", fs::file_size(data / "bundle_1/font.font") / 2); },
         nullptr,
         [](const fs::path& data, const ClientRun& run) {
             ExpectServedFile(data, "font.font");
             // Exactly one copy: the cut bundle alone is replaced, and from the package, not from
             // the server. The -1 stands for an event without the field, so that it can't pass for
             // a count.
             EXPECT_EQ(FindEvent(run, {{"event", "boot"}, {"stage", "installed"}}).value("copied", -1), 1) << "copied from the package";
         }},
        {"a downloaded bundle has another size",
         [](const TempDir&, const fs::path& data) { std::ofstream(data / "bundle_1/ui.loading_texture", std::ios::binary | std::ios::app) << "more"; },
         nullptr, [](const fs::path& data, const ClientRun&) { ExpectServedFile(data, "ui.loading_texture"); }},
        {"the download record is not JSON", [](const TempDir&, const fs::path& data) { StoreRecord(data, "not json"); }, nullptr},
        {"the download record names a path outside",
         [](const TempDir&, const fs::path& data) { StoreRecord(data, R"({"list": [{"name": "../../../outside", "hash": "1", "fileSize": 0}]})"); },
         nullptr},
        {"the snapshot write at the end of the patch failed",
         [](const TempDir&, const fs::path& data) {
             // The settled folder already holds the bundles of version 2. Putting the package's
             // snapshot back and storing a record of the patched entries gives the state just
             // before the patch's last write: files in place, snapshot old, record not yet
             // cleaned.
             fs::copy_file(DemoPackage() / "streaming/bundle_1/assetHashSnapshot", data / "bundle_1/assetHashSnapshot", fs::copy_options::overwrite_existing);
             StoreRecord(data, Json{{"list", PatchedEntries()}}.dump());
         },
         nullptr,
         [](const fs::path& data, const ClientRun& run) {
             // Parsed before comparing, so a difference in spacing alone does not count.
             EXPECT_EQ(Json::parse(ReadAll(data / "bundle_1/assetHashSnapshot")), Json::parse(ReadAll(Served("assetHashSnapshot"))));
             EXPECT_FALSE(Preferences::Open(data / "preferences.sqlite").value().HasKey("AssetBundleDownload")) << "the record is cleaned";
             EXPECT_TRUE(FindEvent(run, {{"event", "dialog"}, {"id", "UI_UPDATE_FILE"}}).is_null()) << "nothing is downloaded again\n" << run.output;
         }},
        {"the preferences database is cut",
         [](const TempDir&, const fs::path& data) { fs::resize_file(data / "preferences.sqlite", fs::file_size(data / "preferences.sqlite") / 2); },
         nullptr,
         [](const fs::path& data, const ClientRun& run) {
             // The cut database is kept under another name, not deleted, and only one such file
             // may appear.
             EXPECT_EQ(SetAsidePreferences(data).size(), 1u);
             EXPECT_TRUE(Logged(run, "preferences start afresh")) << run.output;
         }},
        {"the preferences database is random bytes",
         [](const TempDir&, const fs::path& data) { WriteNoise(data / "preferences.sqlite", 8192); }, nullptr,
         [](const fs::path& data, const ClientRun& run) {
             auto aside = SetAsidePreferences(data);
             // Guards aside[0] below. It leaves only this check, so the loop still goes on to the
             // next row.
             ASSERT_EQ(aside.size(), 1u);
             // 8192 is the size that the row's damage wrote, so the file set aside was neither cut
             // nor rebuilt.
             EXPECT_EQ(fs::file_size(aside[0]), 8192u) << "kept as it was";
             EXPECT_TRUE(Logged(run, "preferences start afresh")) << run.output;
         }},
    };
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const fs::path data = dir / "data";
        // Each row starts from a fresh copy of the settled folder, so one row's damage or repair
        // can't reach the next.
        fs::copy(*dir_ / "settled", data, fs::copy_options::recursive);
        row.apply(dir, data);
        ClientRun run = RunClient(Args(data), dir / "run");
        // Exit code 4 is the end by time limit: the client neither quit from a dialog nor crashed
        // before the limit.
        EXPECT_EQ(run.exitCode, 4) << "still running at --max-seconds\n" << run.output;
        EXPECT_FALSE(FindEvent(run, {{"event", "scene"}, {"name", "2_login"}}).is_null()) << run.output;
        std::vector<std::string> retries;
        // UI_UPDATE_FILE is left out because it only asks to confirm a download, which a missing
        // bundle may well cause.
        for (auto& e : EventsOf(run, "dialog"))
            if (e["id"] != "UI_UPDATE_FILE") retries.push_back(e["id"]);
        // The whole list is compared, so the expected dialog must appear exactly once: a second
        // one would mean that the first retry had not mended the damage.
        EXPECT_EQ(retries, row.dialog ? std::vector<std::string>{row.dialog} : std::vector<std::string>{}) << run.output;
        // A missing folder and an empty one both count as no crash.
        EXPECT_FALSE(fs::exists(data / "CrashReports") && !fs::is_empty(data / "CrashReports")) << "no crash";
        // Whatever the damage was, each bundle that the final snapshot lists must be there as a
        // file, so the snapshot never promises more than the folder holds.
        for (auto& [name, hash] : SnapshotEntries(data / "bundle_1/assetHashSnapshot"))
            EXPECT_TRUE(fs::exists(data / "bundle_1" / name)) << name;
        // An empty std::function tests as false; calling it would throw.
        if (row.check) row.check(data, run);
    }
}

// A module its bundle lists at more than the asset cap (1 GiB, in a bundle of its usual size): the
// road ends in the module-invalid dialog, as for any module that is not run.
TEST(DamagedModule, AModuleOverTheAssetCapGetsTheModuleInvalidDialog) {
    TempDir dir;
    GameVariant variant = BuildGameVariant(dir, "variant", GameModuleBundles(1));
    ASSERT_EQ(variant.exitCode, 0) << ReadAll(dir / "variant-tool.txt");
    const fs::path bundle = variant.package / "streaming/bundle_1/dlls.hotupdate";
    std::string entry;
    // unzip -p writes the header to stdout, so nothing has to be unpacked. The header gives the
    // archive path under which the module is stored, which is not its asset name.
    const Json header = Json::parse(RunOutput("unzip -p '" + bundle.string() + "' bundle.json"));
    for (auto& asset : header["assets"])
        if (asset["name"] == "GameLogic.so") entry = asset["entry"];
    // Without an entry there is no size to alter, and the test would run against an undamaged
    // bundle.
    ASSERT_FALSE(entry.empty());
    std::string text = ReadAll(bundle);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // 1u << 30 is 1073741824, four times the 268435456 that the log line below names as the limit.
    DeclareSize(bytes, entry, 1u << 30);
    std::ofstream(bundle, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    GameServer server(dir, "v1", variant.server, "1");
    auto args = RoadArgs(dir, variant.package, dir / "data", server);
    // Answer 1 presses the dialog's button, so the client quits with 0 instead of running on to
    // the time limit.
    args.insert(args.end(), {"--answer", "UI_UPDATE_MODULE_INVALID=1"});
    ClientRun run = RunClient(args, dir / "run");
    EXPECT_EQ(run.exitCode, 0) << "the dialog's one button quits\n" << run.output;
    EXPECT_TRUE(Logged(run, "more than the 268435456 allowed")) << run.output;
    EXPECT_FALSE(FindEvent(run, {{"event", "dialog"}, {"id", "UI_UPDATE_MODULE_INVALID"}, {"type", "Quit"}}).is_null()) << run.output;
    // The refusal is also told as a boot event, with `unreadable` as its reason: the module was
    // turned down while being read, not after it ran.
    EXPECT_FALSE(FindEvent(run, {{"event", "boot"}, {"stage", "module-refused"}, {"reason", "unreadable"}}).is_null());
    EXPECT_TRUE(FindEvent(run, {{"event", "scene"}, {"name", "2_login"}}).is_null());
}

}  // namespace
