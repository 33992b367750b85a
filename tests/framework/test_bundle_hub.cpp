/*
 * Checks how BundleHub loads bundles: the manifest first, then bundles with their dependencies
 * from a content server, with reference counts deciding when each one closes. The hub keeps its
 * manifest, downloads, loaded bundles, dependency lists and errors in static members, which the
 * tests read directly. Initialize prepares that state and points the base URL at a built folder,
 * so it comes before ordinary requests. A request returns an operation, and the tests step frames
 * until it is done and then look at its asset or error. Failed downloads are kept and answer later
 * requests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <thread>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/core/Document.h"
#include "engine/crypto/Crypto.h"
#include "framework/assets/BundleHub.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

class BundleHubTest : public ::testing::Test {
protected:
    BuiltContent c;

    // The manifest loaded from the installed manifest bundle, the content server at file://.
    void Initialize() {
        // The manifest bundle must be installed before the hub is asked for it; without it the
        // operation still ends, but there is no manifest.
        c.Install();
        auto op = BundleHub::Initialize("bundle_1");
        ASSERT_TRUE(c.h.RunUntil([&] { return op->IsDone(); }, 20));
        // The manifest is read one frame after the operation reports that it is done; the other
        // tests that load one keep this order.
        c.h.Step();
        ASSERT_TRUE(BundleHub::manifest);
        // The closing slash is needed because the hub appends the bundle name directly to this
        // address.
        BundleHub::baseDownloadingURL = "file://" + c.built.serverFolder.string() + "/";
    }

    // Looking `requested` up answers the kept download error of `failed` (itself or a dependency).
    static void ExpectKeptError(const std::string& requested, const std::string& failed, const std::string& place) {
        // The returned error names the bundle that failed in file, how the request led to it in
        // place, and the kept message in reason. For a bundle's own failure there is no place; for
        // a dependency it reads like "needed by ui.common".
        auto loaded = BundleHub::GetLoadedAssetBundle(requested);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().file, failed);
        EXPECT_EQ(loaded.error().place, place);
        // Asserted first because at() throws when the key is absent.
        ASSERT_TRUE(BundleHub::downloadErrors.count(failed));
        EXPECT_EQ(loaded.error().reason, BundleHub::downloadErrors.at(failed));
    }

    // Downloads are stored by background jobs: every frame waits for them.
    bool Finish(const std::shared_ptr<BundleLoadOperation>& op) { return c.h.RunUntilSettled([&] { return op->IsDone(); }); }

    static std::size_t OpenDescriptors() {
        // On Linux this folder lists the open file descriptors of the running process. Reading it
        // takes a descriptor too, but equally in every call, so two results can be compared for
        // equality.
        auto fds = std::filesystem::directory_iterator("/proc/self/fd");
        return static_cast<std::size_t>(std::distance(begin(fds), end(fds)));
    }
};

// With a scene bundle whose scene refers to the font bundle, so it depends on it.
class BundleHubSceneTest : public BundleHubTest {
protected:
    void SetUp() override {
        // The font reference in the Title object is what makes the scene bundle depend on
        // font.font.
        c.content.temp.Write("src/Scenes/arena.json", R"({"objects": [{"name": "Arena", "children": [{"name": "Title", "font": "bundle_1/font.font/main"}]}]})");
        c.content.Describe(1, "bundle scene.levels\n  scene arena Scenes/arena.json\n");
        // Built again after the scene has been described and before Initialize, which takes the
        // server folder from c.built.
        c.built = c.content.Build("out");
        Initialize();
        // Stands for content that is already loaded; the level tests look at whether it survives.
        c.h.world().CreateObject("Lobby");
    }
};

TEST_F(BundleHubTest, InitializeLoadsTheManifestFromTheInstalledBundle) {
    Initialize();
    // The manifest's hash is the SHA-256 of the whole bundle file, so a change of any byte in the
    // file no longer matches it.
    EXPECT_EQ(BundleHub::manifest->GetAssetBundleHash("ui.common"), Sha256FileHex(c.Installed("ui.common")));
    EXPECT_EQ(BundleHub::loadedBundles.at("bundle_1").m_ReferencedCount, 1);
    EXPECT_NE(c.h.world().FindObject("BundleHub"), nullptr);
    EXPECT_TRUE(Log::Contains("[BundleHub] Loading Asset Bundle Manifest: bundle_1"));
    // Initializing again with the manifest loaded takes no second hold, so the count stays at 1.
    BundleHub::Initialize("bundle_1");
    EXPECT_EQ(BundleHub::loadedBundles.at("bundle_1").m_ReferencedCount, 1);
}

TEST_F(BundleHubTest, AMissingManifestBundleEndsTheWaitWithAnError) {
    // Nothing has been installed here, so there is no manifest bundle to open.
    auto op = BundleHub::Initialize("bundle_1");
    ASSERT_TRUE(c.h.RunUntil([&] { return op->IsDone(); }, 5));
    EXPECT_FALSE(BundleHub::manifest);
    EXPECT_FALSE(op->GetAsset());
    EXPECT_TRUE(LoggedLine("[BundleHub] The manifest bundle bundle_1 cannot be opened from", LogLevel::Error));

    c.Install();
    // A failed open of the manifest bundle is not kept, unlike a failed download: once the file is
    // there, the next try succeeds.
    auto retry = BundleHub::Initialize("bundle_1");
    ASSERT_TRUE(c.h.RunUntil([&] { return retry->IsDone(); }, 20));
    c.h.Step();
    EXPECT_TRUE(BundleHub::manifest);
}

TEST_F(BundleHubTest, TwoLoadsShareOneDownloadAndTwoUnloadsCloseIt) {
    Initialize();
    auto first = BundleHub::LoadAssetAsync("table.strings", "TUIStringTable");
    auto second = BundleHub::LoadAssetAsync("table.strings", "TUIStringTable");
    // The second request joins the running download instead of starting another, yet counts as a
    // hold of its own. The count therefore reaches 2, and each request needs its own unload.
    EXPECT_EQ(BundleHub::downloads.size(), 1u);
    ASSERT_TRUE(Finish(first) && Finish(second));
    EXPECT_EQ(BundleHub::loadedBundles.at("table.strings").m_ReferencedCount, 2);
    EXPECT_EQ(first->GetAsset<TextAsset>()->text, R"({"records": []})");
    // The cache key is the name together with the manifest's hash, so a bundle with a new hash
    // does not match the old entry.
    EXPECT_TRUE(BundleHub::Cache().IsCached("table.strings", BundleHub::manifest->GetAssetBundleHash("table.strings")));
    BundleHub::UnloadAssetBundle("table.strings");
    EXPECT_EQ(BundleHub::loadedBundles.at("table.strings").m_ReferencedCount, 1);
    // The last hold goes here, 1 to 0, and with it the entry in loadedBundles.
    BundleHub::UnloadAssetBundle("table.strings");
    EXPECT_FALSE(BundleHub::loadedBundles.count("table.strings"));
    EXPECT_TRUE(Log::Contains("[BundleHub] table.strings has been unloaded successfully"));
}

// Bundles that need each other are a refused manifest: every try ends at once with the error
// (naming them), keeps nothing open, and the repaired file loads on the next one.
TEST_F(BundleHubTest, AManifestWithACycleIsRefusedOnEveryTryUntilRepaired) {
    c.Install();
    // Put in after Install, so that the cyclic manifest is the one the hub opens.
    c.InstallManifest(R"({"bundles": [{"name": "ui.common", "hash": "1", "dependencies": ["font.font"]},
                                    {"name": "font.font", "hash": "2", "dependencies": ["ui.common"]}]})");
    // Counted before the first try, so that a bundle file left open by a refused manifest would
    // raise the later count.
    const std::size_t descriptors = OpenDescriptors();
    // With three tries, one descriptor lost per try would show as a difference of 3.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto op = BundleHub::Initialize("bundle_1");
        ASSERT_TRUE(c.h.RunUntil([&] { return op->IsDone(); }, 20));
        c.h.Step();
        EXPECT_FALSE(BundleHub::manifest);
        EXPECT_FALSE(op->GetAsset());
        EXPECT_FALSE(BundleHub::loadedBundles.count("bundle_1"));
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // The message follows the cycle from its first bundle round to the same name again.
    EXPECT_TRUE(LoggedLine("bundles need each other in a cycle: ui.common -> font.font -> ui.common", LogLevel::Error));
    // Initialize installs the ordinary manifest again, so this try is the one with the repaired
    // file.
    Initialize();
    EXPECT_EQ(BundleHub::manifest->GetAllDependencies("ui.common"), (std::vector<std::string>{"font.font"}));
}

// Another holder's request, made while the bundle downloads or once it has loaded, holds the
// bundle's dependencies as well: one holder's unload leaves them open for the rest.
TEST_F(BundleHubTest, EveryRequestOfABundleHoldsItsDependencies) {
    Initialize();
    auto first = BundleHub::LoadAssetAsync("ui.common", "ui_common_dialog");
    auto whileDownloading = BundleHub::LoadAssetAsync("ui.common", "bg");
    // The two downloads are ui.common and font.font; the request made meanwhile adds none.
    EXPECT_EQ(BundleHub::downloads.size(), 2u);
    ASSERT_TRUE(Finish(first) && Finish(whileDownloading));
    EXPECT_EQ(BundleHub::loadedBundles.at("ui.common").m_ReferencedCount, 2);
    EXPECT_EQ(BundleHub::loadedBundles.at("font.font").m_ReferencedCount, 2);
    // Both bundles are loaded by now and nothing has to be fetched, but the request still adds a
    // hold to the dependency: font.font goes from 2 to 3.
    auto afterLoading = BundleHub::LoadAssetAsync("ui.common", "bg");
    ASSERT_TRUE(Finish(afterLoading));
    EXPECT_EQ(BundleHub::loadedBundles.at("font.font").m_ReferencedCount, 3);

    // Three requests are held, so the first unload leaves 2 and the second leaves 1, for the
    // bundle and its dependency alike.
    for (int holdersLeft : {2, 1}) {
        BundleHub::UnloadAssetBundle("ui.common");
        ASSERT_TRUE(BundleHub::loadedBundles.count("font.font")) << holdersLeft << " holders still use it";
        EXPECT_EQ(BundleHub::loadedBundles.at("font.font").m_ReferencedCount, holdersLeft);
        EXPECT_EQ(BundleHub::loadedBundles.at("ui.common").m_ReferencedCount, holdersLeft);
    }
    // The third unload brings both counts to 0, which closes both bundles and drops the dependency
    // list.
    BundleHub::UnloadAssetBundle("ui.common");
    EXPECT_FALSE(BundleHub::loadedBundles.count("ui.common"));
    EXPECT_FALSE(BundleHub::loadedBundles.count("font.font"));
    EXPECT_FALSE(BundleHub::dependencies.count("ui.common"));
}

TEST_F(BundleHubTest, AnAssetWaitsForItsDependenciesAndReleasesThemWithIt) {
    Initialize();
    auto op = BundleHub::LoadAssetAsync("ui.common", "ui_common_dialog");
    // The dependency list is filled by the request itself, before any frame runs.
    EXPECT_EQ(BundleHub::dependencies.at("ui.common"), (std::vector<std::string>{"font.font"}));
    EXPECT_EQ(BundleHub::downloads.size(), 2u);
    ASSERT_TRUE(Finish(op));
    EXPECT_TRUE(op->GetAsset<Template>());
    BundleHub::UnloadAssetBundle("ui.common");
    EXPECT_FALSE(BundleHub::loadedBundles.count("font.font"));
    EXPECT_FALSE(BundleHub::dependencies.count("ui.common"));
}

TEST_F(BundleHubTest, ADependencysDownloadErrorEndsTheBundleThatNeedsIt) {
    Initialize();
    // Only the file on the server goes away. The manifest still lists font.font as a dependency,
    // so the hub tries to fetch it and fails.
    std::filesystem::remove(c.built.serverFolder / "font.font");
    auto op = BundleHub::LoadAssetAsync("ui.common", "ui_common_dialog");
    ASSERT_TRUE(Finish(op));
    EXPECT_FALSE(op->GetAsset());
    // ui.common itself arrived and stays loaded; it is the request that fails, because its
    // dependency is missing.
    ASSERT_TRUE(BundleHub::loadedBundles.count("ui.common"));
    ExpectKeptError("ui.common", "font.font", "needed by ui.common");
    // The operation reports the dependency's message word for word, without the place.
    EXPECT_EQ(op->error(), BundleHub::downloadErrors.at("font.font"));
    EXPECT_TRUE(LoggedLine("[BundleHub] Failed downloading bundle font.font from ", LogLevel::Error));
}

// The content server is an HTTP server in the game; a bundle it does not have is a kept error.
TEST_F(BundleHubTest, BundlesComeFromAContentServerOverHttp) {
    Initialize();
    devserver::Options options;
    options.staticRoot = c.built.serverFolder;
    devserver::DevServer server(options);
    // Set after Initialize, which would otherwise put the file address back. The options name no
    // port, so the server is asked for the one it uses.
    BundleHub::baseDownloadingURL = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    auto op = BundleHub::LoadAssetAsync("table.strings", "TUIStringTable");
    // Frames pause a little so that the wait for the network thread is measured in wall time.
    auto settle = [&](auto& operation) {
        return c.h.RunUntilSettled([&] { std::this_thread::sleep_for(std::chrono::microseconds(100)); return operation->IsDone(); });
    };
    ASSERT_TRUE(settle(op));
    ASSERT_TRUE(op->GetAsset<TextAsset>());
    EXPECT_EQ(op->GetAsset<TextAsset>()->text, R"({"records": []})");
    EXPECT_TRUE(BundleHub::Cache().IsCached("table.strings", BundleHub::manifest->GetAssetBundleHash("table.strings")));

    // Removed while the server is running, so the manifest still lists the bundle and the request
    // goes out, to be answered with a 404 status.
    std::filesystem::remove(c.built.serverFolder / "ui.common");
    auto missing = BundleHub::LoadAssetAsync("ui.common", "ui_common_dialog");
    ASSERT_TRUE(settle(missing));
    EXPECT_FALSE(missing->GetAsset());
    EXPECT_TRUE(LoggedLine("Failed downloading bundle ui.common from " + BundleHub::baseDownloadingURL + "ui.common: HTTP/1.1 404", LogLevel::Error));
}

// A bundle name that could not be a file (from a downloaded key), or one the manifest does not
// list (so it has no hash), fails at once: nothing is asked of the content server.
TEST_F(BundleHubTest, ANameThatIsNoCacheKeyIsNeverFetched) {
    Initialize();
    // The real server is here for its request list: if it is still empty at the end, both names
    // were refused before any network use.
    devserver::Options options;
    options.staticRoot = c.built.serverFolder;
    devserver::DevServer server(options);
    BundleHub::baseDownloadingURL = server.url() + "/";
    for (std::string name : {"..", "no.such"}) {
        auto op = BundleHub::LoadAssetAsync(name, "x");
        ASSERT_TRUE(Finish(op)) << name;
        EXPECT_FALSE(op->GetAsset());
        EXPECT_TRUE(LoggedLine("Failed downloading bundle " + name + " from " + BundleHub::baseDownloadingURL + name + ": '" + name +
                                   "' with hash '' cannot be a cached file name",
                               LogLevel::Error));
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(BundleHubTest, ADownloadErrorIsKeptAndEveryLaterLoadEndsWithIt) {
    Initialize();
    // The manifest stays valid and only the address leads to a folder that does not exist, so the
    // bundle is known but cannot be fetched.
    BundleHub::baseDownloadingURL = "file://" + (c.content.temp / "nowhere").string() + "/";
    auto op = BundleHub::LoadAssetAsync("table.strings", "TUIStringTable");
    ASSERT_TRUE(Finish(op));
    EXPECT_FALSE(op->GetAsset());
    ExpectKeptError("table.strings", "table.strings", "");
    EXPECT_TRUE(LoggedLine("[BundleHub] Failed downloading bundle table.strings from file://", LogLevel::Error));
    // The kept error answers this request: no download starts, and one frame is enough for it to
    // end without an asset.
    auto again = BundleHub::LoadAssetAsync("table.strings", "TUIStringTable");
    EXPECT_TRUE(BundleHub::downloads.empty());
    c.h.Step();
    EXPECT_TRUE(again->IsDone());
    EXPECT_FALSE(again->GetAsset());
}

TEST_F(BundleHubTest, ABundleWhoseBytesDoNotMatchTheManifestHashIsRefused) {
    Initialize();
    // The replacement is itself a proper bundle, art.hd under another name, so it is the
    // comparison with the manifest's hash that refuses it.
    std::filesystem::copy_file(c.built.serverFolder / "art.hd", c.built.serverFolder / "table.strings", std::filesystem::copy_options::overwrite_existing);
    auto op = BundleHub::LoadAssetAsync("table.strings", "TUIStringTable");
    ASSERT_TRUE(Finish(op));
    EXPECT_FALSE(op->GetAsset());
    EXPECT_TRUE(LoggedLine("do not have the hash", LogLevel::Error));
}

TEST_F(BundleHubTest, VariantsFollowTheActiveVariantsInOrder) {
    Initialize();
    struct Row {
        std::vector<std::string> active;
        std::string chosen;
        bool warned;
    };
    // The name art.any only gives the base; its ending is replaced by the first active variant
    // that exists. With hd before sd the choice is art.hd, with the order turned round art.sd.
    // With no active variant the hub takes art.hd and warns.
    for (const Row& row : std::vector<Row>{{{"sd"}, "art.sd", false}, {{"hd", "sd"}, "art.hd", false}, {{"sd", "hd"}, "art.sd", false}, {{}, "art.hd", true}}) {
        // Cleared for each row, so that a warning from an earlier row cannot be counted.
        Log::ClearCapture();
        BundleHub::activeVariants = row.active;
        auto op = BundleHub::LoadAssetAsync("art.any", "quality");
        ASSERT_TRUE(Finish(op));
        EXPECT_EQ(op->GetAsset<TextAsset>()->text, row.chosen == "art.hd" ? "high" : "low") << row.chosen;
        EXPECT_EQ(Log::Contains("[BundleHub] Ambigious asset bundle variant chosen because there was no matching active variant: art.hd", LogLevel::Warning),
                  row.warned);
        // The hold is kept under the name of the chosen bundle, not the requested one, so that is
        // the name to unload.
        BundleHub::UnloadAssetBundle(row.chosen);
    }
}

TEST_F(BundleHubTest, OrdinaryBundlesBeforeTheManifestAreRefused) {
    // Initialize is left out on purpose. The request logs an error and starts no download, and its
    // operation is not done when the call returns.
    auto op = BundleHub::LoadAssetAsync("ui.common", "ui_common_dialog");
    EXPECT_TRUE(Log::Contains("[BundleHub] Please initialize AssetBundleManifest by calling BundleHub.Initialize()", LogLevel::Error));
    EXPECT_TRUE(BundleHub::downloads.empty());
    EXPECT_FALSE(op->IsDone());
}

TEST_F(BundleHubTest, JustErrorsKeepsInfoLinesOut) {
    // Set before Initialize, because the line about loading the manifest is logged during that
    // call.
    BundleHub::logMode = BundleHub::LogMode::JustErrors;
    Initialize();
    EXPECT_FALSE(LoggedLine("[BundleHub] Loading", LogLevel::Info));
}

TEST_F(BundleHubSceneTest, ALevelLoadsBesideTheLoadedScenesOrInTheirPlace) {
    // The last argument decides what happens to the scenes already loaded: true keeps them, false
    // replaces them.
    auto added = BundleHub::LoadLevelAsync("scene.levels", "arena", true);
    EXPECT_EQ(BundleHub::dependencies.at("scene.levels"), (std::vector<std::string>{"font.font"}));
    ASSERT_TRUE(Finish(added));
    // An empty error is how a level operation reports success.
    EXPECT_EQ(added->error(), "");
    EXPECT_NE(c.h.world().FindObject("Arena/Title"), nullptr);
    EXPECT_NE(c.h.world().FindObject("Lobby"), nullptr);
    EXPECT_TRUE(Log::Contains("[BundleHub] Loading arena from scene.levels bundle"));
    const std::string before = c.h.world().activeSceneName();
    EXPECT_NE(before, "arena") << "an added scene does not become the active one";

    // The replacing load creates another object named Arena, so a lookup by name could not tell
    // the two apart. The reference turns empty when the first one is destroyed.
    Ref<SceneObject> firstArena(c.h.world().FindObject("Arena"));
    auto single = BundleHub::LoadLevelAsync("scene.levels", "arena", false);
    ASSERT_TRUE(Finish(single));
    EXPECT_EQ(single->error(), "");
    EXPECT_EQ(c.h.world().FindObject("Lobby"), nullptr);
    EXPECT_FALSE(firstArena);
    EXPECT_NE(c.h.world().FindObject("Arena"), nullptr);
    EXPECT_EQ(c.h.world().activeSceneName(), "arena");
    // Each of the two level loads took a hold on the scene bundle, and replacing the scenes gave
    // none back.
    EXPECT_EQ(BundleHub::loadedBundles.at("scene.levels").m_ReferencedCount, 2);
    EXPECT_NE(c.h.world().FindObject("BundleHub"), nullptr) << "the manager survives the scene change";
}

TEST_F(BundleHubSceneTest, ALevelThatCannotLoadEndsWithItsErrorAndChangesNothing) {
    struct Row {
        std::string bundle, level, base, error;
    };
    const std::string nowhere = "file://" + (c.content.temp / "nowhere").string() + "/";
    // The rows fail at different points: a scene name the bundle does not have, a bundle without
    // that scene, and a bundle that cannot be downloaded.
    for (const Row& row : std::vector<Row>{{"scene.levels", "nowhere", BundleHub::baseDownloadingURL, "Scene 'nowhere' couldn't be loaded"},
                                           {"ui.common", "arena", BundleHub::baseDownloadingURL, "Scene 'arena' couldn't be loaded"},
                                           {"table.strings", "arena", nowhere, "Failed downloading bundle table.strings"}}) {
        // Set for each row, since only the last one uses the folder that does not exist.
        BundleHub::baseDownloadingURL = row.base;
        // Loaded in place of the other scenes, the case in which a failure could do harm. Lobby
        // must still be there afterwards, so the old scenes may go only once the new one is known
        // to load.
        auto op = BundleHub::LoadLevelAsync(row.bundle, row.level, false);
        ASSERT_TRUE(Finish(op)) << row.bundle << " " << row.level;
        EXPECT_NE(op->error().find(row.error), std::string::npos) << op->error();
        EXPECT_NE(c.h.world().FindObject("Lobby"), nullptr) << row.bundle << " " << row.level;
    }
}

}  // namespace
}  // namespace prelude::test
