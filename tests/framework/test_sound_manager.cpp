/*
 * Tests the sound manager through its static calls and checks the result in three places: the
 * manager's own fields, the mixed samples and the "sound" event stream. Effects and interface
 * sounds each draw on a pool of sources and return an index into it, or -1 when nothing is played,
 * while music has a single source and a list of open bundles. Time moves only when the harness
 * steps, so repeats start and sounds end inside Step or RunUntil. To judge what is heard after a
 * change, a test notes the mix position with now() and asks for the peak since then.
 */
#include <gtest/gtest.h>

#include "engine/bundles/AssetBundleWriter.h"
#include "engine/core/Document.h"
#include "engine/core/Preferences.h"
#include "engine/core/SceneObject.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/BundleHub.h"
#include "framework/net/SaveData_Main.h"
#include "framework/sound/TSoundBGM.h"
#include "tests/framework/SoundFixture.h"

namespace prelude::test {
namespace {

using Type = TSoundManager::SoundType;
constexpr Vec3 kHere{};

// The reference is taken from the content, so the content must stay declared first.
struct SoundManager : ::testing::Test {
    SoundContent s;
    TSoundManager& m = s.manager();

    // Starts an effect that still occupies its source when later plays look for a free one, and
    // returns the index of that source.
    int PlayLong() { return TSoundManager::Play(SoundContent::kLong, kHere, 0); }
    std::vector<Json> SoundEvents() { return s.h.Events("sound"); }
};

TEST_F(SoundManager, CreatesItsPoolsListenerAndStoredVolumes) {
    EXPECT_EQ(m.fxSource.size(), 32u);
    EXPECT_EQ(m.uiSource.size(), 4u);
    ASSERT_NE(m.bgmSource, nullptr);
    EXPECT_EQ(m.sceneObject()->children().size(), 32u);
    // Names count from 1 while indices count from 0, so index 31 is "fxSource 32".
    EXPECT_EQ(m.fxSource[0]->sceneObject()->name(), "fxSource 1");
    EXPECT_EQ(m.fxSource[31]->sceneObject()->name(), "fxSource 32");
    EXPECT_EQ(s.audio.listener()->sceneObject(), m.sceneObject());
    EXPECT_FLOAT_EQ(TSoundManager::GetVolume(Type::BGM), 1);
    EXPECT_FLOAT_EQ(TSoundManager::GetVolume(Type::SOUND), 1);
    EXPECT_FLOAT_EQ(TSoundManager::GetVolume(static_cast<Type>(2)), 1);
}

TEST_F(SoundManager, AThirtyThirdEffectGrowsThePoolAndGetsIndex32) {
    for (int i = 0; i < 32; ++i) ASSERT_EQ(PlayLong(), i);
    EXPECT_EQ(PlayLong(), 32);
    EXPECT_EQ(m.fxSource.size(), 33u);
    EXPECT_EQ(m.fxSource[32]->sceneObject()->name(), "fxSource 33");
    // A freed source is taken again before the pool grows.
    TSoundManager::Stop(5);
    EXPECT_EQ(PlayLong(), 5);
    TSoundManager::StopAll();
    s.h.Step();
    // The search starts at the lowest index, so with everything stopped the next play gets 0 and
    // not the source that was added last.
    EXPECT_EQ(PlayLong(), 0);
    EXPECT_EQ(m.fxSource.size(), 33u);  // never shrinks
}

TEST_F(SoundManager, AnEffectWithLoopCountThreeIsHeardThreeTimes) {
    int id = TSoundManager::Play(SoundContent::kBlip, kHere, 3);
    ASSERT_EQ(id, 0);
    // Holds the plays still to come, not the total: with a count of 3 the first has already
    // started, leaving 2. The entry is removed once they are used up.
    EXPECT_EQ(m.loopInfos.at(0), 2);
    s.h.Step(60);
    EXPECT_EQ(Onsets(s.mix()).size(), 3u);
    EXPECT_TRUE(m.loopInfos.empty());
    EXPECT_FALSE(m.fxSource[0]->isPlaying());
}

TEST_F(SoundManager, ARepeatingEffectKeepsItsSourceBetweenItsPlays) {
    ASSERT_EQ(TSoundManager::Play(SoundContent::kBlip, kHere, 3), 0);
    // The first play has ended; the per-frame step has not yet started the second.
    ASSERT_TRUE(s.h.RunUntil([&] { return !m.fxSource[0]->isPlaying(); }, 10));
    // Source 0 is silent at this moment but still has repeats due. A search that looked only at
    // isPlaying() would hand it out and cut the repeats short, so the new effect must get 1.
    EXPECT_EQ(TSoundManager::Play(SoundContent::kLong, kHere, 1), 1);
    s.h.Step();
    EXPECT_TRUE(m.fxSource[0]->isPlaying());
    EXPECT_EQ(m.fxSource[0]->clip()->name(), "blip");
}

TEST_F(SoundManager, StoppingARepeatingEffectBetweenItsPlaysEndsIt) {
    ASSERT_EQ(TSoundManager::Play(SoundContent::kBlip, kHere, 5), 0);
    ASSERT_TRUE(s.h.RunUntil([&] { return !m.fxSource[0]->isPlaying(); }, 10));
    // The source is already silent, so stopping it is not enough. The repeat entry has to go too,
    // or the next step would start the second play.
    TSoundManager::Stop(0);
    EXPECT_TRUE(m.loopInfos.empty());
    std::int64_t from = s.now();
    s.h.Step(30);
    EXPECT_EQ(s.PeakSince(from), 0.0f);
    // Counts over the whole mix, so the one onset is the play from before the stop.
    EXPECT_EQ(Onsets(s.mix()).size(), 1u);
}

TEST_F(SoundManager, SoundVolumeZeroSilencesStopsEverythingAndClearsRepeats) {
    TSoundManager::Play(SoundContent::kLong, kHere, 0);
    TSoundManager::Play(SoundContent::kBlip, kHere, 4);
    int over = TSoundManager::Play(SoundContent::kBlip, kHere, 1);
    ASSERT_EQ(TSoundManager::PlayUISound(SoundContent::kLong), 0);
    TSoundManager::PlayBGM(SoundContent::kMusic);
    // Long enough for the single blip to end, while the long sounds and the music go on.
    s.h.Step(10);
    // Over: the source is free again but still holds its clip.
    ASSERT_FALSE(m.fxSource[std::size_t(over)]->isPlaying());
    ASSERT_TRUE(m.fxSource[std::size_t(over)]->clip());

    TSoundManager::SetVolume(0, Type::SOUND, false);
    EXPECT_TRUE(m.loopInfos.empty());
    // Covers sources that had already finished as well: their clip must be let go, not only the
    // playing ones stopped.
    for (auto* source : m.fxSource) EXPECT_FALSE(source->isPlaying() || source->clip());
    for (auto* source : m.uiSource) EXPECT_FALSE(source->isPlaying() || source->clip());
    EXPECT_TRUE(m.bgmSource->isPlaying());  // the music has a volume of its own
    EXPECT_EQ(TSoundManager::Play(SoundContent::kBlip, kHere, 1), -1);
    EXPECT_EQ(TSoundManager::PlayUISound(SoundContent::kBlip), -1);

    // The music has to stop first, since the silence measured below is that of the whole mix.
    TSoundManager::StopBGM();
    TSoundManager::SetVolume(1, Type::SOUND, false);  // nothing starts again
    std::int64_t from = s.now();
    s.h.Step(30);
    EXPECT_EQ(s.PeakSince(from), 0.0f);
    // Raising the volume from zero must also leave the sources unmuted, or later effects would
    // play unheard.
    EXPECT_FALSE(m.fxSource[0]->mute());
}

TEST_F(SoundManager, AnEffectOfVolumeZeroOrLessIsNotPlayed) {
    // The last argument is the volume of this one play. Zero or less is refused before a source
    // starts, with the same -1 as a sound that cannot be found.
    EXPECT_EQ(TSoundManager::Play(SoundContent::kBlip, kHere, 1, false, 0, 0, 0), -1);
    EXPECT_EQ(TSoundManager::Play(SoundContent::kBlip, kHere, 1, false, 0, 0, -1), -1);
    EXPECT_FALSE(m.fxSource[0]->isPlaying());
}

TEST_F(SoundManager, TheEffectVolumeIsTheSoundVolumeTimesThePlaysVolume) {
    TSoundManager::SetVolume(0.5f, Type::SOUND, false);
    int id = TSoundManager::Play(SoundContent::kLong, {3, 4, 0}, 1, false, 0, 0, 0.5f);
    // 0.5 for the sound setting times 0.5 for this play gives 0.25. Interface sources follow the
    // setting alone and stay at 0.5.
    EXPECT_FLOAT_EQ(m.fxSource[std::size_t(id)]->volume(), 0.25f);
    EXPECT_EQ(m.fxSource[std::size_t(id)]->sceneObject()->position(), (Vec3{3, 4, 0}));
    EXPECT_FLOAT_EQ(m.uiSource[0]->volume(), 0.5f);
}

TEST_F(SoundManager, ARandomPitchStaysWithinItsBounds) {
    for (int i = 0; i < 20; ++i) {
        int id = TSoundManager::Play(SoundContent::kLong, kHere, 1, true, -0.2f, 0.3f);
        float pitch = m.fxSource[std::size_t(id)]->pitch();
        // The bounds are offsets from the normal pitch of 1: 1 - 0.2 is 0.8 and 1 + 0.3 is 1.3.
        EXPECT_GE(pitch, 0.8f);
        EXPECT_LE(pitch, 1.3f);
    }
    // Equal bounds leave nothing to chance, so the exact value 1 + 0.25 can be checked.
    int id = TSoundManager::Play(SoundContent::kLong, kHere, 1, true, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ(m.fxSource[std::size_t(id)]->pitch(), 1.25f);
}

TEST_F(SoundManager, TheMusicVolumeReachesTheSamples) {
    TSoundManager::PlayBGM(SoundContent::kMusic);
    s.h.Step(30);
    // The peak at full volume is the yardstick. The rows compare with a share of it, so the test
    // does not depend on how loud the track itself is.
    float full = s.PeakSince(0);
    EXPECT_GT(full, 0.2f);
    struct Row {
        float volume;
        bool mute;
        float ratio;
    };
    // Each row sets both volume and mute, so no row inherits a setting from the one before. The
    // third has full volume but is muted and must be silent; the last shows that unmuting brings
    // the full level back.
    for (Row row : {Row{0.5f, false, 0.5f}, Row{0.1f, false, 0.1f}, Row{1, true, 0}, Row{1, false, 1}}) {
        TSoundManager::SetVolume(row.volume, Type::BGM, false);
        TSoundManager::SetMute(row.mute, Type::BGM);
        s.h.Step(2);  // the change settles within a frame
        std::int64_t from = s.now();
        s.h.Step(30);
        EXPECT_NEAR(s.PeakSince(from), full * row.ratio, 0.01f) << row.volume << " mute " << row.mute;
        EXPECT_TRUE(m.bgmSource->isPlaying());  // a loop, muted or not
    }
}

TEST_F(SoundManager, MutingSoundStopsEffectsAndInterfaceSoundsButKeepsTheVolume) {
    TSoundManager::Play(SoundContent::kBlip, kHere, 3);
    TSoundManager::PlayUISound(SoundContent::kLong);
    TSoundManager::SetMute(true, Type::SOUND);
    EXPECT_TRUE(m.loopInfos.empty());
    EXPECT_FALSE(m.fxSource[0]->isPlaying());
    EXPECT_FALSE(m.uiSource[0]->isPlaying());
    EXPECT_FLOAT_EQ(TSoundManager::GetVolume(Type::SOUND), 1);
    // A muted manager still accepts plays, unlike one whose volume is 0, which answers -1. This
    // sound has to last through the steps below, because unmuting must make it heard midway
    // without a new play.
    int id = TSoundManager::Play(SoundContent::kLong, kHere, 1);  // plays, unheard
    s.h.Step(2);
    std::int64_t from = s.now();
    s.h.Step(5);
    EXPECT_TRUE(m.fxSource[std::size_t(id)]->isPlaying());
    EXPECT_EQ(s.PeakSince(from), 0.0f);
    TSoundManager::SetMute(false, Type::SOUND);
    s.h.Step(2);
    from = s.now();
    s.h.Step(5);
    EXPECT_GT(s.PeakSince(from), 0.2f);
}

TEST_F(SoundManager, PlayingTheSameMusicAgainDoesNotReloadIt) {
    TSoundManager::PlayBGM(SoundContent::kMusic);
    auto clip = m.bgmClip;
    ASSERT_TRUE(clip);
    ASSERT_EQ(m.assetBundleCacheList.size(), 1u);
    auto bundle = m.assetBundleCacheList[0];
    s.h.Step(10);
    TSoundManager::PlayBGM(SoundContent::kMusic);
    // The same clip, the same open bundle and a single event together show that the second call
    // left the running track alone.
    EXPECT_EQ(m.bgmClip, clip);
    EXPECT_EQ(m.assetBundleCacheList[0], bundle);
    EXPECT_FALSE(bundle->isUnloaded());
    EXPECT_EQ(SoundEvents().size(), 1u);
    EXPECT_TRUE(m.bgmSource->loop());
}

TEST_F(SoundManager, AnotherTrackClosesTheBundlesOfTheLastOne) {
    TSoundManager::PlayBGM(SoundContent::kMusic);
    auto first = m.assetBundleCacheList.at(0);
    TSoundManager::PlayBGM(SoundContent::kOtherMusic);
    // The manager owns the bundles it opened for a track and closes them on a change; otherwise
    // they would pile up with each new track.
    EXPECT_TRUE(first->isUnloaded());
    EXPECT_EQ(m.currentBGMPath, SoundContent::kOtherMusic);
    EXPECT_EQ(m.bgmSource->clip(), m.bgmClip);
    EXPECT_EQ(m.assetBundleCacheList.size(), 1u);
    // The cache's own bundles are not the manager's to close.
    EXPECT_TRUE(AssetBundleCache::Instance()->bundleCaches.empty());
}

TEST_F(SoundManager, MusicThatIsNotFoundLeavesTheCurrentTrackAsItWas) {
    // A bundle from elsewhere whose sound does not decode (the content tool would refuse it).
    AssetBundleWriter writer("sound.broken");
    // Twelve header bytes with no sound after them, so the asset has the audio type and is found,
    // but fails only when decoded.
    ASSERT_TRUE(writer.Add("loop", AssetType::Audio, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}));
    std::filesystem::create_directories(s.h.dataPath() / "bundle_1");
    auto written = writer.Write(s.h.dataPath() / "bundle_1/sound.broken");
    ASSERT_TRUE(written) << written.error().Text();

    TSoundManager::PlayBGM(SoundContent::kMusic);
    // Four ways to fail: an asset missing from its bundle, a missing bundle, an asset that is not
    // a sound, and a sound that does not decode. The path must still name the old track after
    // each, so a change may take effect only once the new clip is ready.
    for (std::string key : {"bundle_1/sound.music/none", "bundle_1/no.bundle/loop", "bundle_1/sound.test/notes", "bundle_1/sound.broken/loop"}) {
        TSoundManager::PlayBGM(key);
        EXPECT_EQ(m.currentBGMPath, SoundContent::kMusic) << key;
    }
    EXPECT_TRUE(LoggedLine("'bundle_1/sound.test/notes' is not a sound", LogLevel::Error));
    EXPECT_TRUE(LoggedLine("does not decode", LogLevel::Error));
    EXPECT_TRUE(m.bgmSource->isPlaying());
}

TEST_F(SoundManager, AStoppedTrackIsReloadedByTheNextPlayOfItsKey) {
    TSoundManager::PlayBGM(SoundContent::kMusic);
    auto bundle = m.assetBundleCacheList.at(0);
    s.h.Step(5);
    // Closes the bundles and stops the source but keeps the path. The next play of that key must
    // therefore not take an equal path as proof that the track is still loaded.
    TSoundManager::StopBGMWithKeeping();
    EXPECT_EQ(TSoundManager::GetLastBGMPath(), SoundContent::kMusic);
    EXPECT_EQ(m.currentBGMPath, SoundContent::kMusic);
    EXPECT_TRUE(bundle->isUnloaded());
    EXPECT_TRUE(m.assetBundleCacheList.empty());
    EXPECT_FALSE(m.bgmSource->isPlaying());
    std::int64_t from = s.now();
    s.h.Step(5);
    EXPECT_EQ(s.PeakSince(from), 0.0f);

    TSoundManager::PlayBGM(TSoundManager::GetLastBGMPath());
    EXPECT_TRUE(m.bgmSource->isPlaying());
    EXPECT_EQ(m.assetBundleCacheList.size(), 1u);
    s.h.Step(2);
    from = s.now();
    s.h.Step(10);
    EXPECT_GT(s.PeakSince(from), 0.2f);
}

TEST_F(SoundManager, MusicWhoseFilesWereReplacedPlaysOnAndIsReadAgainByItsNextPlay) {
    TSoundManager::PlayBGM(SoundContent::kMusic);
    auto clip = m.bgmClip;
    auto bundle = m.assetBundleCacheList.at(0);
    // Only leaves a mark for the next PlayBGM. The bundle in use has to stay open until then,
    // because the track is still playing from it.
    TSoundManager::ReloadBGMOnNextPlay();
    s.h.Step(2);
    std::int64_t from = s.now();
    s.h.Step(10);
    EXPECT_GT(s.PeakSince(from), 0.2f) << "the track plays on from what it has";
    EXPECT_FALSE(bundle->isUnloaded());

    // The key is that of the playing track, which would normally change nothing. The mark makes
    // this call close the old bundle and open it afresh, and is then used up.
    TSoundManager::PlayBGM(SoundContent::kMusic);
    EXPECT_TRUE(bundle->isUnloaded());
    ASSERT_EQ(m.assetBundleCacheList.size(), 1u);
    EXPECT_NE(m.assetBundleCacheList[0], bundle);
    EXPECT_NE(m.bgmClip, clip);
    EXPECT_TRUE(m.bgmSource->isPlaying());
    EXPECT_EQ(SoundEvents().size(), 2u) << "a second play";
    // Read again once; the play after that resumes as before.
    TSoundManager::PlayBGM(SoundContent::kMusic);
    EXPECT_EQ(SoundEvents().size(), 2u);
}

// A scene's music component whose track cannot be loaded yet (no manifest) and what it does once
// the bundle manager has one.
struct WaitingMusic : SoundManager {
    // The base fixture is complete before this member is initialised, so the content was set up
    // with its manifest. The exchange then leaves the hub without one, and a test puts it back
    // when loading should begin to work.
    std::shared_ptr<BundleManifest> manifest = std::exchange(BundleHub::manifest, nullptr);

    TSoundBGM* Scene(const char* key) {
        auto* bgm = s.h.world().CreateObject("scene")->AddComponent<TSoundBGM>();
        // The key is set before the step, so the component has it when its first frame runs.
        bgm->soundName = key;
        s.h.Step();
        return bgm;
    }
    // Lists the keys of started sounds in order. Stop events have no "play" entry and are skipped.
    std::vector<std::string> Played() {
        std::vector<std::string> keys;
        for (auto& e : SoundEvents())
            if (e.contains("play")) keys.push_back(e["play"]);
        return keys;
    }
};

TEST_F(WaitingMusic, ATrackThatCouldNotLoadStartsWhenAskedToOnceItCan) {
    Scene(SoundContent::kMusic);
    TSoundBGM::PlayWaitingTracks(s.h.world());
    EXPECT_TRUE(Played().empty()) << "still no manifest";
    BundleHub::manifest = manifest;
    // The first of these two calls starts the track and ends the wait, so the second must find
    // nothing to do.
    TSoundBGM::PlayWaitingTracks(s.h.world());
    TSoundBGM::PlayWaitingTracks(s.h.world());
    EXPECT_EQ(Played(), std::vector<std::string>{SoundContent::kMusic}) << "once";
    EXPECT_TRUE(m.bgmSource->isPlaying());
}

TEST_F(WaitingMusic, AWaitingTrackGivesWayToOneStartedMeanwhile) {
    Scene(SoundContent::kMusic);
    BundleHub::manifest = manifest;
    TSoundManager::PlayBGM(SoundContent::kOtherMusic);
    // The waiting track could load by now, but it must not replace music that was started in the
    // meantime.
    TSoundBGM::PlayWaitingTracks(s.h.world());
    EXPECT_EQ(m.currentBGMPath, SoundContent::kOtherMusic);
    EXPECT_EQ(Played(), std::vector<std::string>{SoundContent::kOtherMusic});
}

TEST_F(SoundManager, InterfaceSoundsTakeTheFirstFreeSourceAndThePoolGrows) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TSoundManager::PlayUISound(SoundContent::kLong), i);
    EXPECT_EQ(TSoundManager::PlayUISound(SoundContent::kLong), 4);
    EXPECT_EQ(m.uiSource.size(), 5u);
    TSoundManager::StopUI(1);
    EXPECT_EQ(TSoundManager::PlayUISound(SoundContent::kBlip), 1);
    // A sound that is not found gives -1; a source added for it stays in the pool.
    EXPECT_EQ(TSoundManager::PlayUISound("bundle_1/sound.test/none"), -1);
    EXPECT_EQ(m.uiSource.size(), 6u);
    EXPECT_EQ(TSoundManager::Play("bundle_1/sound.test/none", kHere, 1), -1);
}

TEST_F(SoundManager, StopsWithIdsOutsideThePoolDoNothing) {
    int fx = PlayLong();
    int ui = TSoundManager::PlayUISound(SoundContent::kLong);
    // Both playing sounds have id 0. 32 is one past the end of the effect pool and 4 one past the
    // end of the interface pool, where a wrong bound would show first; -1 is what a refused play
    // returns, so callers may well pass it on.
    for (int id : {-1, -7, 32, 4, 1000}) {
        TSoundManager::Stop(id);
        TSoundManager::StopUI(id);
    }
    EXPECT_TRUE(m.fxSource[std::size_t(fx)]->isPlaying());
    EXPECT_TRUE(m.uiSource[std::size_t(ui)]->isPlaying());
}

TEST_F(SoundManager, StopAllLeavesTheMusicAndClearStopsEverything) {
    TSoundManager::PlayBGM(SoundContent::kMusic);
    PlayLong();
    TSoundManager::PlayUISound(SoundContent::kLong);
    TSoundManager::StopAll();
    EXPECT_FALSE(m.fxSource[0]->isPlaying());
    EXPECT_FALSE(m.uiSource[0]->isPlaying());
    EXPECT_TRUE(m.bgmSource->isPlaying());
    // Gives Clear() a repeat to remove.
    TSoundManager::Play(SoundContent::kBlip, kHere, 3);
    m.Clear();
    EXPECT_FALSE(m.bgmSource->isPlaying());
    EXPECT_FALSE(m.bgmSource->clip());
    EXPECT_TRUE(m.loopInfos.empty());
    EXPECT_EQ(m.currentBGMPath, SoundContent::kMusic);
    EXPECT_EQ(m.assetBundleCacheList.size(), 1u);  // the bundles stay
    // The path and the open bundle still match this key, yet the source is stopped and has no
    // clip. The play must look at the source as well, or the music would stay silent.
    TSoundManager::PlayBGM(SoundContent::kMusic);
    EXPECT_TRUE(m.bgmSource->isPlaying());
}

TEST_F(SoundManager, PlaysAndStopsShowInTheEventStream) {
    TSoundManager::PlayBGM(SoundContent::kMusic);
    int fx = TSoundManager::Play(SoundContent::kLong, kHere, 1);
    int ui = TSoundManager::PlayUISound(SoundContent::kBlip);
    TSoundManager::Stop(fx);
    TSoundManager::StopBGM();
    auto events = SoundEvents();
    ASSERT_EQ(events.size(), 5u);
    // Flattens an event to kind, action, key and id, so that one string comparison covers the
    // four. Music has one source and reports id 0.
    auto shape = [](const Json& e) {
        std::string what = e.contains("play") ? "play" : "stop";
        return e["kind"].get<std::string>() + " " + what + " " + e[what].get<std::string>() + " " + std::to_string(e["id"].get<int>());
    };
    EXPECT_EQ(shape(events[0]), std::string("bgm play ") + SoundContent::kMusic + " 0");
    EXPECT_EQ(shape(events[1]), std::string("fx play ") + SoundContent::kLong + " " + std::to_string(fx));
    EXPECT_EQ(shape(events[2]), std::string("ui play ") + SoundContent::kBlip + " " + std::to_string(ui));
    EXPECT_EQ(shape(events[3]), std::string("fx stop ") + SoundContent::kLong + " " + std::to_string(fx));
    EXPECT_EQ(shape(events[4]), std::string("bgm stop ") + SoundContent::kMusic + " 0");
}

TEST(SoundVolumes, StoredVolumesComeBackInANewRun) {
    TempDir data;
    {
        // The first run ends with this block, so the second reads only what was stored. The folder
        // is declared outside and outlives both.
        SoundContent first(HarnessOptions{.dataPath = data.path()});
        TSoundManager::SetVolume(0.3f, TSoundManager::SoundType::BGM, true);
        TSoundManager::SetVolume(0.6f, TSoundManager::SoundType::SOUND, true);
        TSoundManager::SetVolume(0.9f, TSoundManager::SoundType::SOUND, false);  // not stored
    }
    SoundContent second(HarnessOptions{.dataPath = data.path()});
    EXPECT_FLOAT_EQ(TSoundManager::GetVolume(TSoundManager::SoundType::BGM), 0.3f);
    // The later 0.9 held for the first run only, as its last argument was false. It must not
    // replace the stored 0.6.
    EXPECT_FLOAT_EQ(TSoundManager::GetVolume(TSoundManager::SoundType::SOUND), 0.6f);
    EXPECT_FLOAT_EQ(second.manager().bgmSource->volume(), 0.3f);
    // The last of the four interface sources, to show that the stored volume reaches beyond the
    // first.
    EXPECT_FLOAT_EQ(second.manager().uiSource[3]->volume(), 0.6f);
}

TEST(SoundVolumes, AStoredSoundVolumeOfZeroStartsEverySourceMuted) {
    TempDir data;
    {
        SoundContent first(HarnessOptions{.dataPath = data.path()});
        TSoundManager::SetVolume(0, TSoundManager::SoundType::SOUND, true);
    }
    SoundContent second(HarnessOptions{.dataPath = data.path()});
    // The stored zero has to be applied while the sources are created, since nothing sets the
    // volume in this run.
    for (auto* source : second.manager().fxSource) EXPECT_TRUE(source->mute());
    EXPECT_EQ(TSoundManager::PlayUISound(SoundContent::kBlip), -1);
}

}  // namespace
}  // namespace prelude::test
