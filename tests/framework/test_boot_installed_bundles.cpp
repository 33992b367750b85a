// The boot road on the demo's built package: the shipped bundles are installed, the manifest and
// the string table come from the installed files, and the loading screen goes. Once the installed
// bundles are complete their sounds play on the road's dialogs and loading screen, and a patch
// that replaces files closes what was opened from them.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EventLog.h"
#include "engine/core/Preferences.h"
#include "engine/crypto/Crypto.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/Registration.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/localization/TTable.h"
#include "framework/sound/TSoundManager.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUILoading.h"
#include "tests/framework/AcceptingVersionServer.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"
#include "toolkit/events/UIInputRouter.h"
#include "toolkit/text/Font.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// Runs the boot road on a freshly built package, with a version server that accepts the client,
// and looks at what lands in the data folder. The members depend on their order: the build writes
// into out, and the harness is created on the package that build produced.
class BootInstall : public ::testing::Test {
protected:
    TempDir out;
    bundletool::BuildResult v1 = BuildDemoContent(out.path(), "v1");
    Harness h{PackageAt(v1.packageRoot)};
    AcceptingVersionServer versionServer;

    void SetUp() override {
        // Both sets of components are registered before RunRoad loads a scene that may use them.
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
    // Counts passes since the harness started, so a second run of the road is awaited as the count
    // reaching 2, not 1.
    int Passes(const std::string& stage) const { return BootStagePasses(h, stage); }
    fs::path Installed(const std::string& name) const { return h.dataPath() / "bundle_1" / name; }
};

TEST_F(BootInstall, AFirstStartInstallsTheShippedBundlesAndUsesThem) {
    RunRoad();
    // Compares contents, not mere presence: every file in the build's snapshot is hashed again
    // where it was installed.
    for (auto& e : v1.snapshot.datas) EXPECT_EQ(Sha256FileHex(Installed(e.name)), e.hash) << e.name;
    EXPECT_EQ(Sha256FileHex(Installed("assetHashSnapshot")), Sha256FileHex(v1.packageRoot / "streaming/bundle_1/assetHashSnapshot"))
        << "the merged snapshot of a first run is the package's";
    ASSERT_TRUE(BundleHub::manifest) << "loaded from the installed manifest bundle";
    ASSERT_TRUE(TTable::stringTableBundle);
    // The bundle's origin is the path it was opened from, so this tells the installed copy apart
    // from the one inside the package.
    EXPECT_EQ(fs::path(TTable::stringTableBundle->origin()), Installed(TTable::stringTableBundleName));
    EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "确定");
    // The road takes the loading screen away after the string table; this package has no game
    // module to take over, so the road ends on it again rather than on a black screen.
    EXPECT_TRUE(TUILoading::CheckInstance());
    // Getting the font is what brings its bundle into the cache, so it has to come before the
    // lookup below, where at() throws on a missing name.
    auto font = AssetBundleCache::Instance()->Get<Font>(TUIStringTable::fontKey);
    ASSERT_TRUE(font);
    EXPECT_EQ(fs::path(AssetBundleCache::Instance()->bundleCaches.at("font.font")->origin()), Installed("font.font"));
}

TEST_F(BootInstall, ARestartedRoadFindsNothingToCopy) {
    RunRoad();
    // Taken before the restart: a road that wrote the snapshot again, even with the same text,
    // would change this time.
    auto snapshotTime = fs::last_write_time(Installed("assetHashSnapshot"));
    // The first run did copy files, so its log lines are dropped to leave only those of the
    // restart for the check below.
    Log::ClearCapture();
    ScenePreLoading::Ins->ReStart();
    ASSERT_TRUE(RunUntil([&] { return Passes("string-table") == 2; }));
    EXPECT_EQ(Passes("installed"), 2);
    EXPECT_FALSE(LoggedLine(" 替换:", LogLevel::Error));
    EXPECT_EQ(fs::last_write_time(Installed("assetHashSnapshot")), snapshotTime);
}


// The demo's version 1 package against a content server whose version 2 replaces the click sound
// with the confirm chime (0.045 s against 0.26 s, so which file a clip came from shows in its length).
class BootSounds : public ::testing::Test {
protected:
    // The order of these members matters: both builds write under out, and the harness needs the
    // finished v1 package. The server comes last and is therefore destroyed first, while the
    // folder it serves still exists.
    TempDir out;
    bundletool::BuildResult v1 = BuildDemoContent(out.path(), "v1");
    bundletool::BuildResult v2 = BuildChangedClick();
    Harness h{PackageAt(v1.packageRoot)};
    AudioSystem& audio = AudioSystem::Install(h.world(), {.capture = true});
    std::unique_ptr<devserver::DevServer> server;

    static constexpr const char* kClick = "bundle_1/sound.ui/click";

    // By now both builds are done, so the server folder is filled before it is served as version
    // 2.
    void SetUp() override {
        PrepareBootRoad(h);
        server = ServeContent(out / "server", "2");
    }

    // Called while the fixture's members are still being initialised, so it may rely on out but
    // not on the harness or the server declared below it.
    bundletool::BuildResult BuildChangedClick() {
        // Works on a copy of the demo, so the new description can sit beside the files it names by
        // relative path and the source tree is not written to.
        fs::copy(SourcePath("content/demo"), out / "demo", fs::copy_options::recursive);
        // Keeps the asset name click in sound.ui but feeds it the confirm sound's file. The path
        // asked for stays the same while the content changes.
        out.Write("demo/v2-click.bundles", "version 2\nfiles package\ninclude common.bundles\npatch sound.ui\n  audio click sound/ui_confirm.wav\n");
        bundletool::BuildOptions options;
        options.description = out / "demo/v2-click.bundles";
        options.out = out / "v2";
        // The same folder that SetUp serves, which is how this build reaches the road as a patch.
        options.serverRoot = out / "server";
        return bundletool::Build(options).value();
    }

    // Starts the road and runs it to the patch's size question, which waits unanswered.
    CommonDialog* RunToTheSizeQuestion() {
        // With no answers listed, no dialog is pressed automatically, so the size question stays
        // open and a test can look at the state before the patch.
        DialogAutomation::Install(h.world(), {});
        EXPECT_TRUE(h.world().LoadScene("0_preloading"));
        ScenePreLoading::Ins->OnInitSuc();
        CommonDialog* asked = nullptr;
        // Dialogs are searched by content ID at every step, as the question appears only some way
        // down the road. If it never does, the result stays null and the callers stop on it.
        RunWithLoopback(h, [&] {
            for (CommonDialog* d : h.world().FindObjectsOfType<CommonDialog>())
                if (d->contentsID() == "UI_UPDATE_FILE") asked = d;
            return asked != nullptr;
        });
        return asked;
    }
    // Presses the button through the input router, so the dialog's own click handling runs, then
    // waits until the string table is loaded, which comes after the patch.
    void Confirm(CommonDialog* dialog) {
        ASSERT_TRUE(UIInputRouter::Send(dialog->button01->sceneObject(), [](UIEventReceiver& r) { r.OnClick(); }));
        ASSERT_TRUE(RunWithLoopback(h, [&] { return BootStagePasses(h, "string-table") == 1; }));
    }
    // The position of the first event with these fields in the stream; -1 when none came.
    long Position(const Json& fields) {
        auto& all = h.world().events().emitted();
        for (std::size_t i = 0; i < all.size(); ++i) {
            bool match = true;
            for (auto& [key, value] : fields.items()) match = match && all[i].contains(key) && all[i][key] == value;
            if (match) return long(i);
        }
        return -1;
    }
    // Asks the cache afresh on each call instead of holding a clip, so the answer follows the
    // bundle that is open now. No real clip has a length of -1, so a negative result means the
    // clip could not be had.
    double ClickLength() {
        auto clip = AssetBundleCache::Instance()->Get<AudioClip>(kClick);
        return clip ? clip->length() : -1;
    }
    fs::path Installed(const std::string& name) const { return h.dataPath() / "bundle_1" / name; }
};

const Json kLoadingMusic = {{"event", "sound"}, {"kind", "bgm"}, {"play", "bundle_1/sound.bgm/loading_loop"}};

TEST_F(BootSounds, TheSizeQuestionAndTheLoadingScreenSoundBeforeThePatch) {
    CommonDialog* asked = RunToTheSizeQuestion();
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(BundleHub::manifest) << "the complete installation's manifest is read before the version check";
    Confirm(asked);
    const long installed = Position({{"event", "boot"}, {"stage", "installed"}});
    const long music = Position(kLoadingMusic);
    const long pressed = Position({{"event", "press"}, {"id", "UI_UPDATE_FILE"}});
    const long confirmSound = Position({{"event", "sound"}, {"kind", "ui"}, {"play", "bundle_1/sound.ui/confirm"}});
    const long download = Position({{"event", "boot"}, {"stage", "download"}});
    // Guards the chain of comparisons: a missing event has position -1, so with installed at 0 or
    // more, missing music or a missing press fails the next two checks.
    ASSERT_GE(installed, 0);
    EXPECT_GT(music, installed);
    EXPECT_GT(pressed, music);
    // Needed because a sound that never played, at -1, would pass the check against the download
    // below.
    EXPECT_GT(confirmSound, 0);
    EXPECT_LT(confirmSound, download) << "the press sounds before the download starts";
}

TEST_F(BootSounds, AClipOpenedBeforeThePatchIsReadFromThePatchedFileAfterIt) {
    CommonDialog* asked = RunToTheSizeQuestion();
    ASSERT_NE(asked, nullptr);
    // This read also does the setup: it makes the cache open the old bundle, without which the
    // test would not show that a patch closes it.
    EXPECT_NEAR(ClickLength(), 0.045, 0.01) << "the installed click, opened and kept by the cache";
    ASSERT_TRUE(AssetBundleCache::Instance()->bundleCaches.count("sound.ui"));
    Confirm(asked);
    // The expected hash comes from the version 2 build itself, so the check on the file is
    // separate from the check on the clip's length.
    auto served = std::find_if(v2.snapshot.datas.begin(), v2.snapshot.datas.end(), [](auto& e) { return e.name == "sound.ui"; });
    ASSERT_NE(served, v2.snapshot.datas.end());
    ASSERT_EQ(Sha256FileHex(Installed("sound.ui")), served->hash) << "the patch replaced the file";
    EXPECT_NEAR(ClickLength(), 0.26, 0.01) << "the click of the patched file";
    // The result is the index of the source that plays the sound, negative when there is none, so
    // it is checked before it is used on uiSource. This covers the sound manager as well as the
    // cache.
    int id = TSoundManager::PlayUISound(kClick);
    ASSERT_GE(id, 0);
    EXPECT_NEAR(TSoundManager::Instance()->uiSource[std::size_t(id)]->clip()->length(), 0.26, 0.01);
}

// The installed folder as a first run left it, then made incomplete as the row says.
struct Incomplete {
    // Also used as the name of the generated test, so it may hold only letters, digits and
    // underscores.
    const char* what;
    // Gets both the bundle folder and the preferences, because a row spoils either the files or
    // the record of a download.
    std::function<void(const fs::path& bundles, Preferences& preferences)> damage;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Incomplete;
// otherwise failures would print the row as raw bytes.
void PrintTo(const Incomplete& row, std::ostream* os) { *os << row.what; }

class BootSoundsIncomplete : public BootSounds, public ::testing::WithParamInterface<Incomplete> {};

TEST_P(BootSoundsIncomplete, NothingIsOpenedBeforeThePatchAndTheMusicStartsAfterIt) {
    fs::create_directories(h.dataPath() / "bundle_1");
    // Puts the package's files in place by hand, so the road meets an installed folder at its very
    // first start.
    for (auto& e : fs::directory_iterator(v1.packageRoot / "streaming/bundle_1"))
        fs::copy_file(e.path(), Installed(e.path().filename().string()));
    // Comes after the copy, which would fail on files already there, and before the road starts
    // and examines the folder.
    GetParam().damage(h.dataPath() / "bundle_1", h.world().preferences());
    CommonDialog* asked = RunToTheSizeQuestion();
    ASSERT_NE(asked, nullptr);
    EXPECT_FALSE(BundleHub::manifest);
    // Here -1 is the result wanted: no loading music has been emitted by the time the question is
    // open.
    EXPECT_EQ(Position(kLoadingMusic), -1);
    EXPECT_LT(ClickLength(), 0) << "no bundle opens before the patch";
    // From here on the patch repairs the installation, and the checks below expect what was
    // refused above: a manifest, the music and a click.
    Confirm(asked);
    EXPECT_TRUE(BundleHub::manifest);
    EXPECT_GT(Position(kLoadingMusic), Position({{"event", "boot"}, {"stage", "download"}})) << "the music waited for the manifest";
    EXPECT_NEAR(ClickLength(), 0.26, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BootSoundsIncomplete,
    ::testing::Values(Incomplete{"APatchedBundleIsMissing",
                                 [](const fs::path& bundles, Preferences&) {
                                     // The package cannot put back a bundle a patch brought.
                                     auto local = AssetBundleHashDataWrapper::Parse(*ReadTextFile(bundles / "assetHashSnapshot"));
                                     // A SHA-256 in hex has 64 digits, so the entry keeps its form
                                     // but no longer matches the file in the package. With the
                                     // shipped hash left in place, the package could supply the
                                     // removed bundle again.
                                     for (auto& e : local.datas)
                                         if (e.name == "sound.ui") e.hash = std::string(64, '0');
                                     // The temporary stream closes at the end of the statement, so
                                     // the whole snapshot is on disk before the road reads it.
                                     std::ofstream(bundles / "assetHashSnapshot", std::ios::trunc) << local.ToJson();
                                     fs::remove(bundles / "sound.ui");
                                 }},
                      Incomplete{"AnEarlierPatchIsUnfinished",
                                 [](const fs::path&, Preferences& preferences) {
                                     // Here all the files stay whole and the snapshot is right;
                                     // only the saved download record, still listing sound.ui,
                                     // marks the installation as incomplete.
                                     LoadedBundleData record;
                                     record.list.push_back({"sound.ui", std::string(64, '0'), 0.01f});
                                     preferences.SetString(AssetBundleDownload::kPreferenceKey, record.ToJson());
                                 }}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace prelude::test
