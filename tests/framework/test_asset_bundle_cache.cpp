/*
 * Exercises the asset cache over built content: a key names a bundle folder, a bundle and an
 * asset; the cache opens the bundle's dependencies, then the bundle, and keeps the loaded asset.
 * Tests share the AssetBundleCache singleton and BundleHub's static manifest. SetUp loads that
 * manifest, and a test calls Install when it wants downloaded bundles in the data folder. Get
 * shows its effect on the maps at once, while GetAsync needs frames to be stepped. The last tests
 * cover Clear, which ends loads in flight and can take assets away from handles.
 */
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/services/QualitySettingManager.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

// Written in lower case because that is how objectCache stores keys, whatever case the caller
// used.
constexpr const char* kDialog = "bundle_1/ui.common/ui_common_dialog";

class AssetBundleCacheTest : public ::testing::Test {
protected:
    // Declared before `cache`, so the content and its world are built before the singleton is
    // asked for.
    BuiltContent c;
    AssetBundleCache& cache = *AssetBundleCache::Instance();
    // Without a manifest no bundle opens, as WithoutAManifestNothingOpens shows, so it is loaded
    // ahead of each test.
    void SetUp() override { c.LoadManifest(); }
};

TEST_F(AssetBundleCacheTest, OpensTheDependenciesFirstAndKeepsThemOpen) {
    c.Install();
    auto dialog = cache.Get<Template>(kDialog);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Log::Contains("准备读取AB包依赖:ui.common<--font.font"));
    EXPECT_TRUE(Log::Contains("准备读取AB包:ui.common__下载地址:" + c.Installed("ui.common").string()));
    // ui.common and its dependency font.font; the dependency stays listed after the asset has been
    // loaded.
    EXPECT_EQ(cache.bundleCaches.size(), 2u);
    EXPECT_TRUE(cache.bundleCaches.count("font.font"));
    EXPECT_EQ(cache.objectCache.count(kDialog), 1u);
}

TEST_F(AssetBundleCacheTest, KeysThatDifferInCaseNameTheSameAsset) {
    c.Install();
    auto upper = cache.Get("BUNDLE_1/UI.Common/UI_COMMON_DIALOG");
    ASSERT_TRUE(upper);
    // The same pointer, not just an equal asset: the second spelling is answered from the cache.
    EXPECT_EQ(upper, cache.Get(kDialog));
    EXPECT_EQ(cache.objectCache.size(), 1u);
    EXPECT_TRUE(cache.objectCache.count(kDialog));
}

TEST_F(AssetBundleCacheTest, ANeverDownloadedBundleComesFromItsShippedCopy) {
    // Install is not called here, so the data folder has no such bundle and the load falls back to
    // the copy in the package.
    auto strings = cache.Get<TextAsset>("bundle_1/table.strings/TUIStringTable");
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->text, R"({"records": []})");
    EXPECT_TRUE(Log::Contains("不存在下载的AB,准备从resource读取:GameAsset/bundle_1/table.strings"));
}

TEST_F(AssetBundleCacheTest, AMissingDependencyIsLoggedAndTheBundleStillOpens) {
    c.Install();
    std::filesystem::remove(c.Installed("font.font"));  // and it is not shipped
    ASSERT_TRUE(cache.Get<Template>(kDialog));
    EXPECT_TRUE(Log::Contains("没有找到AB:GameAsset/bundle_1/font.font", LogLevel::Error));
    // The missing bundle gets no entry, not even an empty one.
    EXPECT_FALSE(cache.bundleCaches.count("font.font"));
}

TEST_F(AssetBundleCacheTest, ABundleThatDoesNotOpenOrLacksTheAssetIsNone) {
    c.Install();
    GameData_Main::set_scene(GameData_Main::Scene::Login);
    EXPECT_FALSE(cache.Get("bundle_1/ui.common/nothing"));
    EXPECT_TRUE(Log::Contains("没有找到资源(bundle_1/ui.common/nothing)", LogLevel::Error));
    // The bundle is opened before the asset is looked for, and it stays open when the asset is not
    // in it. The next key fails earlier, at the bundle, and is logged with another message.
    EXPECT_TRUE(cache.bundleCaches.count("ui.common"));
    EXPECT_FALSE(cache.Get("bundle_1/no.such/x"));
    EXPECT_TRUE(Log::Contains("LoadBundle Fail bundle_1/no.such/x", LogLevel::Error));
}

// Names in an installed manifest become file names: one leading out of the data folder makes the
// manifest refused, and nothing outside the folder is opened. A key's bundle part is checked too.
TEST_F(AssetBundleCacheTest, NamesThatLeadOutOfTheDataFolderOpenNothing) {
    c.Install();
    const std::string outside = "../../outside.bundle";
    // A real bundle is put at that place, so a failure to open it must come from the name check
    // and not from a missing file.
    std::filesystem::copy_file(c.Installed("font.font"), c.Installed(outside));
    c.InstallManifest(R"({"bundles": [{"name": "ui.common", "hash": "1", "dependencies": ["../../outside.bundle"]},
                                      {"name": "../../outside.bundle", "hash": "2"}]})");
    // The manifest from SetUp has to go first; otherwise it could still be there afterwards and
    // hide that the new one was refused.
    BundleHub::manifest.reset();
    auto op = BundleHub::Initialize("bundle_1");
    ASSERT_TRUE(c.h.RunUntil([&] { return op->IsDone(); }, 20));
    c.h.Step();
    EXPECT_FALSE(BundleHub::manifest);
    EXPECT_TRUE(LoggedLine("bundles[1]: bundle name '../../outside.bundle' is not a safe file name", LogLevel::Error));
    // One bad name costs the whole manifest: ui.common has a good name and is installed, yet it
    // does not open either.
    EXPECT_FALSE(cache.Get(kDialog));
    EXPECT_TRUE(cache.bundleCaches.empty());
    EXPECT_FALSE(Log::Contains("outside.bundle__"));

    // With a good manifest back in place, the next lookup can fail only because of the key's own
    // bundle part, "..".
    c.LoadManifest();
    EXPECT_FALSE(cache.Get("bundle_1/../ui_common_dialog"));
    EXPECT_TRUE(LoggedLine("Bundle name '..' is not a safe file name; nothing is opened", LogLevel::Error));
    EXPECT_TRUE(cache.bundleCaches.empty());
}

TEST_F(AssetBundleCacheTest, KeysOfAnotherShapeOpenNothing) {
    c.Install();
    // A key has exactly three parts separated by '/'. These have two, four or fewer than two.
    for (std::string key : {"bundle_1/ui.common", "bundle_1/ui.common/ui_common_dialog/extra", "", "ui_common_dialog"}) {
        EXPECT_FALSE(cache.Get(key)) << key;
        // Either no handle or a null one is accepted as the answer.
        EXPECT_FALSE(cache.GetAsync(key) && !cache.GetAsync(key)->isNull()) << key;
    }
    EXPECT_TRUE(cache.bundleCaches.empty());
    // A full asset key is the wrong shape for GetAll, even though Get accepts it.
    EXPECT_TRUE(cache.GetAll(kDialog).empty());
}

TEST_F(AssetBundleCacheTest, WithoutAManifestNothingOpens) {
    c.Install();
    BundleHub::manifest.reset();
    EXPECT_FALSE(cache.Get(kDialog));
    EXPECT_TRUE(cache.bundleCaches.empty());
}

TEST_F(AssetBundleCacheTest, TwoAsynchronousLoadsOfOneKeyShareTheRequestAndTheTask) {
    c.Install();
    auto first = cache.GetAsync(kDialog);
    auto second = cache.GetAsync("Bundle_1/UI.Common/UI_Common_Dialog");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isDone());
    // Both spellings lead to one pending entry, so the asset is loaded once and both handles
    // receive it.
    EXPECT_EQ(cache.cachings.size(), 1u);
    EXPECT_EQ(cache.cachingTasks.size(), 1u);
    ASSERT_TRUE(c.h.RunUntil([&] { return first->isDone() && second->isDone(); }, 10));
    EXPECT_EQ(first->asset(), second->asset());
    // The handles may be done before the cache has dropped its pending entries, so one more frame
    // runs before the maps are checked.
    c.h.Step();
    EXPECT_TRUE(cache.cachings.empty());
    EXPECT_TRUE(cache.cachingTasks.empty());
    EXPECT_EQ(cache.objectCache.at(kDialog), first->asset());
    auto third = cache.GetAsync(kDialog);
    // The asset is now in objectCache, so a new handle is done without any frame.
    EXPECT_TRUE(third->isDone());
    EXPECT_NE(third->Instantiate(nullptr), nullptr);
}

TEST_F(AssetBundleCacheTest, ARegisteredBuildMapIsAskedInsteadOfBundles) {
    c.Install();
    auto* setting = c.h.world().CreateObject("Quality")->AddComponent<TQualitySetting>();
    setting->assetBundleBuildMap = AssetBundleBuildMap::FromJson(
        R"({"buildMap": [{"name": "bundle_1", "buildMapCategory": [{"categoryName": "ui", "assets": [{"bundleName": "Common"}]}]}]})", "map").value();
    // From here on the map decides. It lists the bundle but not the dialog, so Get fails although
    // the installed bundle contains it.
    QualitySettingManager::Instance()->qualitySetting = setting;
    EXPECT_FALSE(cache.Get(kDialog));
    EXPECT_TRUE(Log::Contains(std::string("Asset is not found : ") + kDialog, LogLevel::Error));
    EXPECT_TRUE(cache.bundleCaches.empty());
    // "ui.common" is split at the dot into category "ui" and bundle "common", which matches
    // "Common" regardless of case.
    EXPECT_EQ(setting->assetBundleBuildMap->GetBundleMapData("bundle_1", "ui.common")->bundleName, "Common");
}

TEST_F(AssetBundleCacheTest, InstantiatesUnderAParentAtACleanPlaceAndClears) {
    c.Install();
    auto* parent = c.h.world().CreateObject("Parent");
    SceneObject* dialog = cache.Instantiate(kDialog, parent);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), parent);
    cache.Clear(true);
    EXPECT_TRUE(cache.objectCache.empty());
    EXPECT_TRUE(cache.bundleCaches.empty());
}

// Takes the handle by value, so the coroutine's frame keeps it alive while it waits. `resumed`
// must outlive the task; the test steps the frames itself while its local is still in scope.
FrameTask AwaitHandle(std::shared_ptr<TAssetAsyncData> handle, bool* resumed) {
    co_await *handle;
    *resumed = true;
}

TEST_F(AssetBundleCacheTest, ClearEndsTheLoadsInFlightAtOnceWithoutTheirAssets) {
    c.Install();
    auto handle = cache.GetAsync(kDialog);
    ASSERT_TRUE(handle && !handle->isDone());
    bool resumed = false;
    c.h.world().scheduler().Start(AwaitHandle(handle, &resumed), nullptr, "waiter");
    // No frame has run since GetAsync, so the load is still pending here.
    cache.Clear(false);
    EXPECT_TRUE(handle->isDone());
    EXPECT_FALSE(handle->asset());
    EXPECT_EQ(handle->Instantiate(nullptr), nullptr);
    EXPECT_TRUE(cache.cachings.empty());
    EXPECT_TRUE(cache.cachingTasks.empty());
    // Clear marks the handle done at once, but the waiting task continues only when frames run.
    // The extra frames also give a late delivery the chance to show itself.
    c.h.Step(3);
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(handle->asset()) << "the given-up load delivers nothing later";
    EXPECT_TRUE(cache.objectCache.empty());

    auto again = cache.GetAsync(kDialog);
    ASSERT_TRUE(c.h.RunUntil([&] { return again->isDone(); }, 10));
    EXPECT_NE(again->Instantiate(nullptr), nullptr) << "a load after the clear opens the bundle again";
}

TEST_F(AssetBundleCacheTest, ClearWithItsObjectsTakesTheAssetsFromTheHandlesThatHoldThem) {
    c.Install();
    for (bool unloadAll : {false, true}) {
        // Fills the cache, so the GetAsync that follows returns a finished handle holding the
        // asset.
        ASSERT_TRUE(cache.Get(kDialog));
        auto handle = cache.GetAsync(kDialog);
        ASSERT_TRUE(handle->isDone());
        cache.Clear(unloadAll);
        // Compares two booleans: the handle must be empty after Clear(true) and must keep its
        // asset after Clear(false).
        EXPECT_EQ(handle->asset() == nullptr, unloadAll) << unloadAll;
        EXPECT_EQ(handle->Instantiate(nullptr) == nullptr, unloadAll) << unloadAll;
    }
}

}  // namespace
}  // namespace prelude::test
