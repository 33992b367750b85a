// The demo's sounds as the content tool packs them: the music of the loading screen and the
// click sounds of the common dialog's buttons, heard in the mixer once the bundles are installed.
#include <gtest/gtest.h>

#include "framework/assets/PrefabLoader.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUILoading.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/SoundFixture.h"
#include "toolkit/Registration.h"
#include "toolkit/events/UIInputRouter.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// The members depend on their order: the content is built into out, the harness opens the package
// that the build produced, and the audio system is installed in the harness's world. Reordering
// them would use one before it exists.
struct DemoSounds : ::testing::Test {
    TempDir out;
    bundletool::BuildResult v1 = BuildDemoContent(out.path(), "v1");
    Harness h{PackageAt(v1.packageRoot)};
    // Capturing keeps the mixed samples, which the Peak and Onsets checks read back later.
    AudioSystem& audio = AudioSystem::Install(h.world(), {.capture = true});

    void SetUp() override {
        RegisterToolkitComponents();
        RegisterFrameworkComponents();
        RegisterDialogComponents();
        fs::create_directories(h.dataPath() / "bundle_1");
        for (auto& e : fs::directory_iterator(v1.packageRoot / "streaming/bundle_1"))
            fs::copy_file(e.path(), h.dataPath() / "bundle_1" / e.path().filename(), fs::copy_options::overwrite_existing);
        // The bundle named like its folder carries the manifest. It is set by hand before the
        // sound manager starts and before the tests load sounds by key.
        auto manifestBundle = AssetBundle::LoadFromFile(h.dataPath() / "bundle_1/bundle_1");
        BundleHub::manifest = manifestBundle->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
        TSoundManager::Instance()->Init();
    }
    // Lists the keys of one kind in the order they were played. Stop events share the same stream,
    // so only entries with a "play" field count.
    std::vector<std::string> Played(const std::string& kind) {
        std::vector<std::string> keys;
        for (auto& e : h.Events("sound"))
            if (e["kind"] == kind && e.contains("play")) keys.push_back(e["play"]);
        return keys;
    }
};

TEST_F(DemoSounds, EveryDemoSoundDecodes) {
    struct Row {
        const char* key;
        double seconds;
        bool loop;  // starts and ends quietly, so that it loops without a click
    };
    for (Row row : {Row{"bundle_1/sound.bgm/loading_loop", 8, true}, Row{"bundle_1/sound.bgm/login_loop", 8, true},
                    Row{"bundle_1/sound.ui/click", 0.045, false}, Row{"bundle_1/sound.ui/confirm", 0.26, false},
                    Row{"bundle_1/sound.ui/cancel", 0.26, false}}) {
        auto clip = AssetBundleCache::Instance()->Get<AudioClip>(row.key);
        ASSERT_TRUE(clip) << row.key;
        EXPECT_NEAR(clip->length(), row.seconds, 0.01) << row.key;
        if (!row.loop) continue;
        // When a loop wraps, its last sample is followed directly by its first. Keeping both under
        // 400 in size limits the jump between them to less than 800.
        const auto& d = clip->data();
        EXPECT_LT(std::abs(d.front()), 400) << row.key;
        EXPECT_LT(std::abs(d.back()), 400) << row.key;
    }
}

TEST_F(DemoSounds, TheLoadingScreenPlaysItsMusicUntilAnotherTrack) {
    TUILoading::ShowUI(true, TUILoading::Type::PreLoading, "");
    h.Step(60);
    EXPECT_EQ(Played("bgm"), std::vector<std::string>{"bundle_1/sound.bgm/loading_loop"});
    // The event shows that the music was asked for; the peak shows that it also reached the mixer.
    EXPECT_GT(Peak(audio.captured(), 0, audio.mixedFrames()), 0.1f);
    // Hiding the screen leaves the music on: it plays until something else is asked for.
    TUILoading::ShowUI(false, TUILoading::Type::PreLoading, "");
    h.Step(2);
    // The measured range starts only after the screen is hidden, so sound from before cannot
    // satisfy the check.
    std::int64_t from = audio.mixedFrames();
    h.Step(60);
    EXPECT_GT(Peak(audio.captured(), from, audio.mixedFrames()), 0.1f);
}

TEST_F(DemoSounds, TheCommonDialogsButtonsClick) {
    // A dialog each, since a press closes its dialog.
    for (const char* button : {"Button01", "Button02", "Close"}) {
        // The cast gives the null parent a type, which a bare nullptr would leave open.
        SceneObject* dialog = PrefabLoader::Instantiate("UI/OutGame/Common/ui_common_dialog", static_cast<SceneObject*>(nullptr));
        ASSERT_NE(dialog, nullptr);
        h.Step();
        EXPECT_TRUE(UIInputRouter::Send(dialog->Find(button), [](UIEventReceiver& r) { r.OnClick(); })) << button;
        // The steps let one sound be mixed before the next press, so that each is counted as an
        // onset of its own.
        h.Step(20);
    }
    // The keys follow the order of the presses: Button01 confirms, Button02 cancels and Close
    // gives the plain click.
    EXPECT_EQ(Played("ui"), (std::vector<std::string>{"bundle_1/sound.ui/confirm", "bundle_1/sound.ui/cancel", "bundle_1/sound.ui/click"}));
    EXPECT_EQ(Onsets(audio.captured(), 0.02f, 2000).size(), 3u);
}

TEST_F(DemoSounds, ADialogAnsweredByQaClicksAsATapWould) {
    // The answer 2 presses the second button, which is why both the cancel callback and the cancel
    // sound are expected below.
    DialogAutomation::Install(h.world(), {DialogAnswer{"UI_UPDATE_FILE", 2}});
    auto* dialog = PrefabLoader::Instantiate<CommonDialog>("UI/OutGame/Common/ui_common_dialog", static_cast<SceneObject*>(nullptr));
    ASSERT_NE(dialog, nullptr);
    bool cancelled = false;
    dialog->InitCommonDialog("UI_UPDATE_FILE", CommonDialogType::ConfirmCancel, [] {}, [&] { cancelled = true; });
    // The answer arrives some frames after the dialog is set up, so the test waits for the
    // callback, for up to 120 steps.
    ASSERT_TRUE(h.RunUntil([&] { return cancelled; }, 120));
    EXPECT_EQ(Played("ui"), std::vector<std::string>{"bundle_1/sound.ui/cancel"});
    // The callback can come before the click has been mixed; these steps give the sound time to
    // reach the captured samples.
    h.Step(20);
    EXPECT_EQ(Onsets(audio.captured(), 0.02f, 2000).size(), 1u);
}

}  // namespace
}  // namespace prelude::test
