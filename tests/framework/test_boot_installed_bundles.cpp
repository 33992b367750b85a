// The boot road on the demo's built package: the shipped bundles are installed, the manifest and
// the string table come from the installed files, and the loading screen goes.
#include <gtest/gtest.h>

#include "engine/crypto/Crypto.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/Registration.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/localization/TTable.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUILoading.h"
#include "tests/framework/AcceptingVersionServer.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"
#include "toolkit/text/Font.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

class BootInstall : public ::testing::Test {
protected:
    TempDir out;
    bundletool::BuildResult v1 = BuildDemoContent(out.path(), "v1");
    Harness h{PackageAt(v1.packageRoot)};
    AcceptingVersionServer versionServer;

    void SetUp() override {
        RegisterFrameworkComponents();
        RegisterDialogComponents();
        AndroidHost::Install(h.world());
    }

    // Boots the demo's scene until the road has loaded the string table.
    void RunRoad() {
        ASSERT_TRUE(h.world().LoadScene("0_preloading"));
        ScenePreLoading::Ins->OnInitSuc();
        ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 1; }));
    }
    bool RunUntil(const std::function<bool()>& condition) { return RunWithLoopback(h, condition); }
    int Passes(const std::string& stage) const { return BootStagePasses(h, stage); }
    fs::path Installed(const std::string& name) const { return h.dataPath() / "bundle_1" / name; }
};

TEST_F(BootInstall, AFirstStartInstallsTheShippedBundlesAndUsesThem) {
    RunRoad();
    for (auto& e : v1.snapshot.datas) EXPECT_EQ(Sha256FileHex(Installed(e.name)), e.hash) << e.name;
    EXPECT_EQ(Sha256FileHex(Installed("assetHashSnapshot")), Sha256FileHex(v1.packageRoot / "streaming/bundle_1/assetHashSnapshot"))
        << "the merged snapshot of a first run is the package's";
    ASSERT_TRUE(BundleHub::manifest) << "loaded from the installed manifest bundle";
    ASSERT_TRUE(TTable::stringTableBundle);
    EXPECT_EQ(fs::path(TTable::stringTableBundle->origin()), Installed(TTable::stringTableBundleName));
    EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "确定");
    EXPECT_FALSE(TUILoading::CheckInstance()) << "the road takes the loading screen away after the string table";
    auto font = AssetBundleCache::Instance()->Get<Font>(TUIStringTable::fontKey);
    ASSERT_TRUE(font);
    EXPECT_EQ(fs::path(AssetBundleCache::Instance()->bundleCaches.at("font.font")->origin()), Installed("font.font"));
}

TEST_F(BootInstall, ARestartedRoadFindsNothingToCopy) {
    RunRoad();
    auto snapshotTime = fs::last_write_time(Installed("assetHashSnapshot"));
    Log::ClearCapture();
    ScenePreLoading::Ins->ReStart();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 2; }));
    EXPECT_EQ(Passes("installed"), 2);
    EXPECT_FALSE(LoggedLine(" 替换:", LogLevel::Error));
    EXPECT_EQ(fs::last_write_time(Installed("assetHashSnapshot")), snapshotTime);
}

}  // namespace
}  // namespace prelude::test
