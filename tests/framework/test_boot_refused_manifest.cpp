// The boot road after a hostile content server's patch installed a manifest whose bundles need
// each other (the local snapshot lists it as installed): the manifest is refused before the
// version check (logged with their names), nothing is opened from the folder, and the road goes on
// to the patch, which installs a good one.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/crypto/Crypto.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/BundleHub.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/DialogAutomation.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

TEST(BootRefusedManifest, ACycleLeftInTheInstalledManifestIsRefusedAndThePatchReplacesIt) {
    TempDir out;
    auto v1 = BuildDemoContent(out.path(), "v1");
    BuildDemoContent(out.path(), "v2");
    Harness h{PackageAt(v1.packageRoot)};
    PrepareBootRoad(h);
    auto server = ServeContent(out / "server", "2");
    const fs::path bundles = h.dataPath() / "bundle_1";
    fs::create_directories(bundles);
    for (auto& e : fs::directory_iterator(v1.packageRoot / "streaming/bundle_1")) fs::copy_file(e.path(), bundles / e.path().filename());
    // The loading screen's music is the first asset the road asks of the installed bundles.
    InstallManifest(bundles, R"({"bundles": [{"name": "sound.bgm", "hash": "1", "dependencies": ["sound.ui"]},
                                             {"name": "sound.ui", "hash": "2", "dependencies": ["sound.bgm"]}]})");
    auto local = AssetBundleHashDataWrapper::Parse(*ReadTextFile(bundles / "assetHashSnapshot"));
    for (auto& e : local.datas)
        if (e.name == "bundle_1") e = {e.name, Sha256FileHex(bundles / "bundle_1"), float(double(fs::file_size(bundles / "bundle_1")) / 1048576.0)};
    std::ofstream(bundles / "assetHashSnapshot", std::ios::trunc) << local.ToJson();

    DialogAutomation::Install(h.world(), {{"UI_UPDATE_FILE", 1}});
    ASSERT_TRUE(h.world().LoadScene("0_preloading"));
    ScenePreLoading::Ins->OnInitSuc();
    bool refusedBeforeThePatch = false;
    ASSERT_TRUE(RunWithLoopback(h, [&] {
        if (BootStagePasses(h, "download") == 0 && LoggedLine("bundles need each other in a cycle: sound.bgm -> sound.ui -> sound.bgm", LogLevel::Error))
            refusedBeforeThePatch = !BundleHub::manifest && AssetBundleCache::Instance()->bundleCaches.empty();
        return BootStagePasses(h, "string-table") == 1;
    }));
    EXPECT_TRUE(refusedBeforeThePatch);
    ASSERT_TRUE(BundleHub::manifest) << "the patch installed the server's manifest";
    EXPECT_EQ(BundleHub::manifest->GetAllDependencies("sound.bgm"), std::vector<std::string>{});
}

}  // namespace
}  // namespace prelude::test
