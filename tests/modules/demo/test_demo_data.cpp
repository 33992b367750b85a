// The demo's data line on its login scene, with the module's code built in and the demo content
// built by the content tool: a value from each table, the quality level for the device's chip, and
// the notice dialog taken from the dialog template cache.
#include <gtest/gtest.h>

#include "tests/modules/demo/DemoModuleHost.h"
#include "framework/assets/BundleHub.h"
#include "framework/net/TNetworkSetting.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogAutomation.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"
#include "modules/demo/DemoData.h"
#include "framework/assets/AssetBundleDialogCache.h"
#include "toolkit/events/EventDelegate.h"
#include "toolkit/widgets/UIButton.h"
#include "toolkit/widgets/UILabel.h"

using namespace prelude;

namespace {

namespace fs = std::filesystem;

// Members are built in the order declared: the content build takes the path of `out`, and the
// harness takes the package root from `built`. Destruction runs the other way, so the harness is
// gone before the temp folder is removed.
struct DemoData : ::testing::Test {
    test::TempDir out;
    bundletool::BuildResult built = test::BuildDemoContent(out.path(), "v1");
    test::Harness h{test::PackageAt(built.packageRoot)};

    // Takes a new harness to the loaded login scene. The chip name is set before the module is
    // entered and the scene loaded, so no later step sees another one. It returns void because the
    // ASSERT_ macros need that.
    void Start(const std::string& chip) {
        test::PrepareBootRoad(h);
        DialogAutomation::Install(h.world());
        InstallSdkStandIn(h.world());
        h.world().application().graphicsDeviceName = chip;
        ASSERT_TRUE(test::EnterDemoModule(h.world()));
        // As the road leaves them: the shipped bundles installed and their manifest loaded, and
        // the content server named by the network setting.
        fs::create_directories(h.dataPath() / "bundle_1");
        // copy_file throws when its target exists, so this can run only once for a data folder; a
        // test that wants the scene again calls LoadScene instead.
        for (auto& e : fs::directory_iterator(built.packageRoot / "streaming/bundle_1"))
            fs::copy_file(e.path(), h.dataPath() / "bundle_1" / e.path().filename());
        auto manifest = BundleHub::Initialize("bundle_1");
        ASSERT_TRUE(test::RunWithLoopback(h, [&] { return manifest->IsDone(); }, 100));
        std::string cdn = "file://" + built.serverFolder.parent_path().string();
        TNetworkData::UseNetworkSetting(TNetworkSetting::FromJson(R"({"forceUseURL": true, "forceCDNURL": ")" + cdn + R"("})", "test").value());
        test::AddLoginSceneSource(h.world());
        ZefSDKCallback::InitCallback();
        ZefSDKInterface::Instance()->Init();
        ASSERT_TRUE(h.world().LoadScene("2_login"));
    }

    // The panel's parts, inactive ones too.
    SceneObject* Find(const std::string& path) { return h.world().FindObject("UI Root/DemoData")->Find(path); }
    // The path must name an object that has a UILabel, as neither lookup is checked.
    std::string Text(const std::string& path) { return Find(path)->GetComponent<UILabel>()->text(); }
};

TEST_F(DemoData, TheLoginSceneShowsBothTablesAndTheChipsQualityLevel) {
    struct Row {
        const char* chip;
        const char* shown;
    };
    // The first row starts everything; the second finds UI Root and only reloads the scene. That
    // the second text differs shows that the level is chosen again at each load, not kept from the
    // first chip.
    for (const Row& row : std::vector<Row>{{"Adreno (TM) 418", "Quality: Good (Adreno (TM) 418)"}, {"Mali-G72 MP12", "Quality: Fantastic (Mali-G72 MP12)"}}) {
        SCOPED_TRACE(row.chip);
        h.world().application().graphicsDeviceName = row.chip;
        if (!h.world().FindObject("UI Root")) Start(row.chip);
        else ASSERT_TRUE(h.world().LoadScene("2_login"));
        h.Step();
        EXPECT_EQ(Text("Tables"), "Winter Festival · season 3 · Bronze Sword (120 gold)");
        EXPECT_EQ(Text("Quality"), row.shown);
    }
}

TEST_F(DemoData, TheNoticeComesFromTheDialogCacheAndLeavesItsTemplateThere) {
    Start("Adreno (TM) 540");
    // Checked before the test steps any frame: the button starts hidden, and the wait below sees
    // it appear.
    ASSERT_FALSE(Find("NoticeButton")->activeSelf());
    ASSERT_TRUE(test::RunWithLoopback(h, [&] { return Find("NoticeButton")->activeSelf(); }, 600));
    EventDelegate::Execute(Find("NoticeButton")->GetComponent<UIButton>()->onClick);
    ASSERT_TRUE(h.RunUntil([&] { return !h.Events("dialog").empty(); }, 60));
    auto dialog = h.Events("dialog").back();
    EXPECT_EQ(dialog["id"], "DEMO_DATA_NOTICE");
    std::string text = dialog["text"];
    for (const char* value : {"Winter Festival", "Bronze Sword", "120"}) EXPECT_NE(text.find(value), std::string::npos) << text;
    // The bundle's entry is gone by now, yet the cache must still hold the template. It is
    // inactive while the dialog has been shown, so the dialog is an instance of it and not the
    // template itself.
    EXPECT_FALSE(BundleHub::loadedBundles.count("ui.demo_dialogs")) << "released once instantiated";
    auto* held = AssetBundleDialogCache::Instance()->FindDialog(demo::DemoDataPanel::kNoticeDialogKey);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->activeSelf());
}

}  // namespace
