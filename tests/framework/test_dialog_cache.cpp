#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apps/prelude-devserver/DevServer.h"

#include "framework/assets/AssetBundleDialogCache.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"
#include "framework/net/TNetworkData.h"
#include "framework/net/TNetworkSetting.h"
#include "framework/net/TService.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// A key has three parts, the last two being bundle and asset. The common dialog is in a different
// bundle from the other three, so the release of ui.common and of ui.dialogs can be checked apart.
constexpr const char* kCommon = "bundle_1/ui.common/ui_common_dialog";
constexpr const char* kShop = "bundle_1/ui.dialogs/shop_dialog";
constexpr const char* kMail = "bundle_1/ui.dialogs/mail_dialog";
constexpr const char* kEvent = "bundle_1/ui.dialogs/event_dialog";

class DialogCacheTest : public ::testing::Test {
protected:
    BuiltContent c;
    AssetBundleDialogCache& cache = *AssetBundleDialogCache::Instance();

    void SetUp() override {
        for (const char* name : {"shop_dialog", "mail_dialog", "event_dialog"})
            c.content.temp.Write(std::string("src/UI/") + name + ".json", std::string(R"({"name": ")") + name + R"("})");
        c.content.Describe(1, "bundle ui.dialogs\n  template shop_dialog UI/shop_dialog.json\n  template mail_dialog UI/mail_dialog.json\n"
                              "  template event_dialog UI/event_dialog.json\n");
        c.built = c.content.Build("out");
        c.Install();
        auto op = BundleHub::Initialize("bundle_1");
        ASSERT_TRUE(c.h.RunUntil([&] { return op->IsDone(); }, 20));
        c.h.Step();
        // The content server's platform folder, as the version server names it.
        UseContentServer("file://" + ServerRoot().string() + "/android");
    }

    fs::path ServerRoot() const { return c.built.serverFolder.parent_path().parent_path().parent_path(); }

    static void UseContentServer(const std::string& cdn) {
        TNetworkData::UseNetworkSetting(TNetworkSetting::FromJson(R"({"forceUseURL": true, "forceCDNURL": ")" + cdn + R"("})", "test").value());
    }

    // Frames pause a little, so that a wait for the network thread is measured in wall time, and
    // wait for the background jobs that store the downloaded bundles.
    void Run(FrameTask task) {
        auto handle = TService::Run(std::move(task));
        ASSERT_TRUE(c.h.RunUntilSettled([&] { std::this_thread::sleep_for(std::chrono::microseconds(100)); return handle->finished; }, 20000));
    }

    static int LoadsOf(const std::string& asset) {
        int count = 0;
        // The word "from" after the asset name keeps longer names out: a line for shop_dialog_2
        // isn't counted as shop_dialog.
        for (auto& line : Log::Captured())
            if (line.text.find("[BundleHub] Loading " + asset + " from") != std::string::npos) ++count;
        return count;
    }
};

TEST_F(DialogCacheTest, LoadingCommonKeepsOneInactiveInstancePerKeyAndReleasesTheBundles) {
    // Two good keys, one with two parts, one with an unknown asset and one with an unknown bundle.
    // The failed ones must not leave a bundle referenced either: shop_dialog and no_such_dialog
    // both ask for ui.dialogs, which is unloaded at the end.
    Run(cache.LoadingCommon({kCommon, kShop, "ui.dialogs/mail_dialog", "bundle_1/ui.dialogs/no_such_dialog", "bundle_1/ui.nowhere/x"}));
    SceneObject* common = cache.FindDialog(kCommon);
    SceneObject* shop = cache.FindDialog(kShop);
    ASSERT_NE(common, nullptr);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->name(), "shop_dialog");
    EXPECT_FALSE(common->activeSelf());
    EXPECT_FALSE(shop->activeSelf());
    EXPECT_EQ(shop->parent(), nullptr);
    EXPECT_EQ(cache.commonDialog.size(), 2u);
    EXPECT_EQ(cache.FindDialog("ui.dialogs/mail_dialog"), nullptr);  // two parts: skipped
    EXPECT_EQ(LoadsOf("mail_dialog"), 0);
    EXPECT_EQ(cache.FindDialog("bundle_1/ui.dialogs/no_such_dialog"), nullptr);
    EXPECT_EQ(cache.FindDialog("bundle_1/ui.nowhere/x"), nullptr);
    EXPECT_FALSE(BundleHub::loadedBundles.count("ui.common"));
    EXPECT_FALSE(BundleHub::loadedBundles.count("ui.dialogs"));
}

TEST_F(DialogCacheTest, LoadingReplacesTheOrdinarySetWhileTheCommonOneStays) {
    Run(cache.LoadingCommon({kCommon}));
    SceneObject* common = cache.FindDialog(kCommon);
    Run(cache.Loading({kShop, kMail}));
    Ref<SceneObject> shop = cache.FindDialog(kShop), mail = cache.FindDialog(kMail);
    ASSERT_TRUE(shop && mail);

    // kCommon is already in the common set, so it gets no second instance and no place in
    // dialogList. kMail is in both lists but is made anew: the old Ref turns false while
    // FindDialog returns another object.
    Run(cache.Loading({kCommon, kMail, kEvent}));
    EXPECT_FALSE(shop);  // destroyed with the set
    EXPECT_FALSE(mail);  // destroyed before loading, although the new list names it again
    EXPECT_EQ(cache.FindDialog(kShop), nullptr);
    ASSERT_NE(cache.FindDialog(kMail), nullptr);
    EXPECT_NE(cache.FindDialog(kEvent), nullptr);
    EXPECT_EQ(cache.FindDialog(kCommon), common);
    EXPECT_FALSE(cache.dialogList.count(kCommon));
    EXPECT_EQ(LoadsOf("ui_common_dialog"), 1);
}

TEST_F(DialogCacheTest, AHeldCommonKeyStartsNoLoadButItsBundleIsStillReleased) {
    Run(cache.LoadingCommon({kCommon}));
    auto holder = BundleHub::LoadAssetAsync("ui.common", "bg");
    ASSERT_TRUE(c.h.RunUntilSettled([&] { return holder->IsDone(); }));
    ASSERT_EQ(BundleHub::loadedBundles.at("ui.common").m_ReferencedCount, 1);
    auto before = LoadsOf("ui_common_dialog");
    BundleHub::LoadAssetAsync("ui.common", "bg");  // a second reference, which the load gives back
    Run(cache.LoadingCommon({kCommon}));
    EXPECT_EQ(LoadsOf("ui_common_dialog"), before);
    EXPECT_EQ(BundleHub::loadedBundles.at("ui.common").m_ReferencedCount, 1);
}

// Whichever version a patch installed, the templates come from the content server's folder
// without a version, <content>/bundle_1/, and the bundle manager keeps that address.
TEST_F(DialogCacheTest, TheLoadsFetchFromTheContentServersBundleFolder) {
    devserver::Options options;
    options.staticRoot = ServerRoot();
    devserver::DevServer server(options);
    const std::string cdn = server.url() + "/android";
    UseContentServer(cdn);
    AssetBundleDownload::_downloadVersion = "1";
    Run(cache.Loading({kShop}));
    EXPECT_NE(cache.FindDialog(kShop), nullptr);
    EXPECT_EQ(BundleHub::baseDownloadingURL, cdn + "/bundle_1/");
    std::vector<std::string> paths;
    for (auto& request : server.Requests()) paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/android/bundle_1/assetHashSnapshot", "/android/bundle_1/ui.dialogs"}));
}

TEST_F(DialogCacheTest, ClearsDestroyEachSetAtOnce) {
    Run(cache.LoadingCommon({kCommon}));
    Run(cache.Loading({kShop}));
    Ref<SceneObject> common = cache.FindDialog(kCommon), shop = cache.FindDialog(kShop);
    // No step follows, so the Ref can turn false only if the object is destroyed at once. The
    // common set must outlive this first clear.
    cache.ClearDialog();
    EXPECT_FALSE(shop);
    EXPECT_TRUE(common);
    cache.ClearCommonDialog();
    EXPECT_FALSE(common);
    EXPECT_TRUE(cache.commonDialog.empty() && cache.dialogList.empty());
}

TEST_F(DialogCacheTest, HeldDialogsSurviveASceneLoad) {
    c.h.WritePackageFile("scenes/next.json", R"({"objects": []})");
    Run(cache.LoadingCommon({kCommon}));
    Ref<SceneObject> common = cache.FindDialog(kCommon);
    // Two steps complete the scene change, which a dialog cached before it must outlive.
    c.h.world().LoadSceneAsync("next");
    c.h.Step(2);
    ASSERT_EQ(c.h.world().activeSceneName(), "next");
    EXPECT_TRUE(common);
}

}  // namespace
}  // namespace prelude::test
