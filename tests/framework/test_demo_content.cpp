// The demo's own content sources, built by the content tool into a temporary folder: what the
// client reads from them through the asset bundle cache.
#include <gtest/gtest.h>

#include "apps/prelude-bundle/BundleBuild.h"
#include "engine/bundles/AssetBundleWriter.h"
#include "framework/assets/AssetBundleBuildMap.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/AssetBundleLoader.h"
#include "framework/assets/AssetsRegistration.h"
#include "framework/localization/TTable.h"
#include "framework/net/TNetworkData.h"
#include "framework/net/TNetworkSetting.h"
#include "framework/ui/TUIHelperMain.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"
#include "toolkit/text/Font.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

class DemoContent : public ::testing::Test {
protected:
    // The order of these three members matters. The build writes into the folder, and the harness
    // is opened on the package that the build produced, so moving one up would use a member before
    // it is constructed.
    TempDir out;
    bundletool::BuildResult v1 = Build("v1");
    Harness h{PackageAt(v1.packageRoot)};

    bundletool::BuildResult Build(const std::string& version) { return BuildDemoContent(out.path(), version); }

    // Stands in for a finished download: copies the package's streaming bundles to the data path,
    // where downloaded bundles are looked for, then publishes the manifest from the copy. Files
    // already there are overwritten.
    void Install() {
        fs::create_directories(h.dataPath() / "bundle_1");
        for (auto& e : fs::directory_iterator(v1.packageRoot / "streaming/bundle_1"))
            fs::copy_file(e.path(), h.dataPath() / "bundle_1" / e.path().filename(), fs::copy_options::overwrite_existing);
        auto manifestBundle = AssetBundle::LoadFromFile(h.dataPath() / "bundle_1/bundle_1");
        BundleHub::manifest = manifestBundle->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
    }
};

TEST_F(DemoContent, TheLabelFontStringTableAndBackgroundsComeFromTheBundles) {
    RegisterAssetsComponents();
    Install();
    auto font = AssetBundleCache::Instance()->Get<Font>(TUIStringTable::fontKey);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->HasCharacter(U'确'));
    ASSERT_TRUE(TTable::LoadAssetBundleStringTable());
    EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "确定");
    auto* widget = h.world().CreateObject("Background")->AddComponent<UITexture>();
    // Asked for in capitals but found as "bg_common_020", so the lookup does not depend on case.
    TUIHelperMain::LoadTexture(widget, "bundle_1/ui.loading_texture/BG_COMMON_020");
    ASSERT_TRUE(widget->mainTexture());
    EXPECT_EQ(widget->mainTexture()->name(), "bg_common_020");
    // A texture that cannot be found leaves the widget showing the one it had; it is not cleared.
    TUIHelperMain::LoadTexture(widget, "bundle_1/ui.loading_texture/missing");
    EXPECT_EQ(widget->mainTexture()->name(), "bg_common_020");
}

// Install is not called, so the data path holds no bundles and the manifest is read straight from
// the package. The font must still load, and the log line proves that it came by the fallback to
// the shipped copy.
TEST_F(DemoContent, WithoutInstalledBundlesTheShippedCopiesAnswer) {
    RegisterAssetsComponents();
    auto manifestBundle = AssetBundle::LoadFromFile(v1.packageRoot / "streaming/bundle_1/bundle_1");
    BundleHub::manifest = manifestBundle->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
    EXPECT_TRUE(AssetBundleCache::Instance()->Get<Font>(TUIStringTable::fontKey));
    EXPECT_TRUE(Log::Contains("不存在下载的AB,准备从resource读取:GameAsset/bundle_1/font.font"));
}

// Both versions are built into the same folder, each under its own number, so building the second
// must leave the first one's snapshot in place. The manifest bundle, bundle_1, counts as changed
// along with the two content bundles and comes last in the list.
TEST_F(DemoContent, VersionTwoChangesAFewBundlesOnTheSameServerTree) {
    auto v2 = Build("v2");
    EXPECT_EQ(v2.serverFolder, out / "server/android/2/bundle_1");
    EXPECT_TRUE(fs::exists(out / "server/android/1/bundle_1/assetHashSnapshot"));
    auto changed = ChangedBundles(v1.snapshot, v2.snapshot, [](const std::string&) { return nullptr; });
    std::vector<std::string> names;
    for (auto& e : changed) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ui.loading_texture", "ui.patchnotes", "bundle_1"}));
}

TEST_F(DemoContent, TheBundleLoaderFetchesAVersionsSnapshotOnce) {
    // A file URL lets the loader go through its normal download path without a network, reading
    // the server tree that the fixture built.
    std::string cdn = "file://" + (out / "server/android").string();
    ASSERT_NE(TNetworkData::networkSetting(), nullptr);
    TNetworkData::networkSetting()->forceUseURL = true;
    TNetworkData::networkSetting()->forceCDNURL = cdn;
    auto* loader = AssetBundleLoader::Instance();
    auto first = h.world().scheduler().Start(loader->InitBundle("1/bundle_1"), nullptr, "init");
    ASSERT_TRUE(h.RunUntil([&] { return first->finished; }));
    EXPECT_EQ(BundleHub::baseDownloadingURL, cdn + "/1/bundle_1/");
    ASSERT_TRUE(AssetBundleDownload::cdnAssetBundleData);
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleData->version, 1);
    // Cleared so that a second fetch would be visible. The repeated InitBundle is already finished
    // when Start returns, with no frame run, and leaves this empty, so the snapshot was not read
    // again.
    AssetBundleDownload::cdnAssetBundleData.reset();
    auto again = h.world().scheduler().Start(loader->InitBundle("1/bundle_1"), nullptr, "again");
    EXPECT_TRUE(again->finished);
    EXPECT_FALSE(AssetBundleDownload::cdnAssetBundleData);
    // No version 9 was built. The coroutine must still finish, so a caller waiting on it does not
    // hang, and the failed address is logged as an error.
    auto missing = h.world().scheduler().Start(loader->InitBundle("9/bundle_1"), nullptr, "missing");
    ASSERT_TRUE(h.RunUntil([&] { return missing->finished; }));
    EXPECT_TRUE(LoggedLine("_____" + cdn + "/9/bundle_1/assetHashSnapshot", LogLevel::Error));
}

// The writer accepts any bytes as a font asset; the descriptor is judged when it is loaded. The
// first case needs the named font file to be present on the machine that runs the test.
TEST(FontAssets, OnlyDescriptorsOfSystemFontsDecode) {
    Harness h;
    RegisterAssetsComponents();
    AssetBundleWriter writer("font.font");
    // A failed ASSERT inside a lambda returns from the lambda only, so the test would go on to
    // write the bundle without that asset.
    auto add = [&](const std::string& name, const std::string& text) { ASSERT_TRUE(writer.Add(name, AssetType::Font, std::vector<std::uint8_t>(text.begin(), text.end()))); };
    add("system", R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": 0})");
    add("elsewhere", R"({"file": "/etc/passwd"})");
    add("relative", R"({"file": "fonts/own.ttf"})");
    add("notjson", "{");
    add("badface", R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": "x"})");
    ASSERT_TRUE(writer.Write(h.temp() / "font.font"));
    auto bundle = AssetBundle::LoadFromFile(h.temp() / "font.font");
    EXPECT_TRUE(bundle->LoadAsset<Font>("system", AssetType::Font));
    // In turn: an absolute path that is no system font, a relative path, broken JSON, and a face
    // given as text instead of a number. Each gives no asset and logs an error with the asset's
    // name.
    for (std::string name : {"elsewhere", "relative", "notjson", "badface"}) {
        EXPECT_FALSE(bundle->LoadAsset(name)) << name;
        EXPECT_TRUE(LoggedLine("Asset '" + name + "' of bundle", LogLevel::Error)) << name;
    }
}

TEST(AssetBundleBuildMap, CountsTheBundleEntriesOfAllCategories) {
    auto map = AssetBundleBuildMap::FromJson(R"({"buildMap": [{"name": "Bundle_1", "buildMapCategory": [
        {"categoryName": "model", "assets": [{"bundleName": "Common"}, {"bundleName": "B"}, {"bundleName": "C"}]},
        {"categoryName": "ui", "assets": [{"bundleName": "A"}, {"bundleName": "B"}, {"bundleName": "C"}, {"bundleName": "D"}]}]}]})",
                                             "map").value();
    // Three entries under model and four under ui make 7. B and C appear in both categories and
    // count twice, so this is a count of entries, not of distinct names.
    EXPECT_EQ(map->buildMap[0].GetAssetCount(), 7u);
    // The key is category, dot, bundle name, and it matches "Bundle_1" and "Common" despite the
    // different case.
    EXPECT_EQ(map->GetBundleMapData("bundle_1", "model.common")->bundleName, "Common");
    EXPECT_FALSE(map->GetBundleMapData("bundle_1", "model.none"));
    Harness h;
    // The map knows this entry, yet the lookup gives nothing here, and it must do so without
    // logging.
    EXPECT_FALSE(map->GetObject("bundle_1/model.common", true));
    EXPECT_TRUE(Log::Captured().empty());
}

}  // namespace
}  // namespace prelude::test
