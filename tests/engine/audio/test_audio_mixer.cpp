/*
 * Runs audio sources inside a stepped test world and checks the sound that the mixer produces,
 * sample by sample. Each harness step advances the mix by one sixtieth of a second, so a clip's
 * length turns into a number of steps and into exact positions in the captured buffer. Most tests
 * start a clip, step, then ask both whether the source still plays and how loud a stretch of the
 * mix is. The recording tests read the sound back from a WAV file instead, and the last test uses
 * a world where no audio system was installed.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavRecorder.h"
#include "engine/core/SceneObject.h"
#include "tests/engine/audio/MixedSound.h"
#include "tests/harness/Harness.h"

namespace prelude {
namespace {

// 44100 / 60 divides without remainder, so step counts turn into sample positions exactly: ten
// steps end at position 7350, which is 14700 floats of stereo.
constexpr std::int64_t kFrameSamples = AudioDevice::kMixerFrequency / 60;  // 735 on the fast clock

// Members are built in the order declared, and that order matters: the capturing system must be in
// the world before the source is created, or the source would get the silent mixer that captures
// nothing.
struct Mixer : ::testing::Test {
    test::Harness h;
    AudioSystem& system = AudioSystem::Install(h.world(), {.capture = true});
    AudioSource* source = h.world().CreateObject("speaker")->AddComponent<AudioSource>();

    // Interleaved stereo that grows with each step. Positions given to Peak count sample pairs, as
    // mixedFrames() does, not single floats.
    const std::vector<float>& mix() const { return system.captured(); }
    // The clip goes in first because set_clip stops the source; the other way round the sound
    // would end before it was heard.
    void Play(std::shared_ptr<AudioClip> clip) {
        source->set_clip(std::move(clip));
        source->Play();
    }
};

TEST_F(Mixer, AClipPlaysForAsManyFramesAsItLastsAndIsHeardFromTheFirstFrame) {
    Play(test::ToneClip(0.1));  // 4410 samples: the end of the sixth frame
    // Five steps mix 3675 of the 4410 samples, so the clip is still running; the sixth uses up
    // exactly the rest.
    h.Step(5);
    EXPECT_TRUE(source->isPlaying());
    h.Step(1);
    EXPECT_FALSE(source->isPlaying());
    h.Step(4);
    EXPECT_EQ(system.mixedFrames(), 10 * kFrameSamples);
    ASSERT_EQ(mix().size(), std::size_t(10 * kFrameSamples * 2));
    EXPECT_GT(test::Peak(mix(), 0, 200), 0.1f);
    EXPECT_GT(test::Peak(mix(), 4000, 4400), 0.1f);
    // Starts ten samples past the clip's end at 4410, leaving a little room at the edge.
    EXPECT_EQ(test::Peak(mix(), 4420, 10 * kFrameSamples), 0.0f);
    EXPECT_EQ(test::Onsets(mix()).size(), 1u);
}

TEST_F(Mixer, VolumeScalesTheSamplesAndMuteSilencesWithoutStopping) {
    struct Case {
        float volume;
        bool mute;
        float ratio;  // of the full-volume peak
    };
    // Volumes outside 0 to 1 are held to the nearer bound: 2 sounds like 1, and -1 like 0.
    std::vector<Case> cases = {{1, false, 1}, {0.5f, false, 0.5f}, {0.25f, false, 0.25f}, {0, false, 0}, {2, false, 1}, {-1, false, 0},
                               {1, true, 0}};
    float full = 0;
    for (auto& c : cases) {
        source->set_volume(c.volume);
        source->set_mute(c.mute);
        std::int64_t from = system.mixedFrames();
        Play(test::ToneClip(0.05));
        // The clip is 2205 samples, three steps long. One step finds it playing even when silent,
        // and four more finish it, so no case's sound runs into the next.
        h.Step(1);
        EXPECT_TRUE(source->isPlaying()) << c.volume;
        h.Step(4);
        float peak = test::Peak(mix(), from, system.mixedFrames());
        // The first case plays at full volume and sets the measure for those after it.
        if (full == 0) full = peak;
        EXPECT_NEAR(peak, full * c.ratio, 0.01f) << "volume " << c.volume << " mute " << c.mute;
    }
    // Without this, a mixer that gave only silence would pass, since each peak would be compared
    // with 0.
    EXPECT_GT(full, 0.2f);
}

TEST_F(Mixer, ALoopingClipPlaysOnUntilStopped) {
    source->set_loop(true);
    Play(test::ToneClip(0.03, 0.03));
    h.Step(60);
    EXPECT_TRUE(source->isPlaying());
    // Repeats start at 0, 0.06, 0.12 and so on up to 0.96 s, which makes 17 within the second.
    EXPECT_EQ(test::Onsets(mix(), 0.02f, 1000).size(), 17u);  // one a 60 ms period, over 1 s
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    std::int64_t stoppedAt = system.mixedFrames();
    h.Step(10);
    EXPECT_EQ(test::Peak(mix(), stoppedAt, system.mixedFrames()), 0.0f);
}

TEST_F(Mixer, PitchChangesHowLongTheClipLasts) {
    source->set_pitch(2);
    Play(test::ToneClip(0.2));  // heard for 0.1 s
    // At double speed the clip takes six steps instead of twelve: still playing after five, over
    // after seven.
    h.Step(5);
    EXPECT_TRUE(source->isPlaying());
    h.Step(2);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Mixer, ChangingTheClipStopsTheSourceAndPlayRestartsIt) {
    Play(test::ToneClip(0.5));
    h.Step(3);
    source->Play();  // from the beginning again: the clip now ends 0.5 s from here
    // The clip lasts 30 steps. Without the restart, 3 + 27 would have finished it; with it, three
    // steps remain and the source still plays.
    h.Step(27);
    EXPECT_TRUE(source->isPlaying());
    source->set_clip(test::ToneClip(0.5));
    EXPECT_FALSE(source->isPlaying());
    // With no clip set, Play has nothing to start and the source stays stopped.
    source->set_clip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Mixer, ASourceFarFromTheListenerIsQuieter) {
    auto* ears = h.world().CreateObject("ears")->AddComponent<AudioListener>();
    EXPECT_EQ(system.listener(), ears);
    Play(test::ToneClip(0.05));
    // Four steps outlast the three-step clip, so the near sound is over before the source is moved
    // and played again.
    h.Step(4);
    float near = test::Peak(mix(), 0, system.mixedFrames());
    source->sceneObject()->set_position({40, 0, 0});
    std::int64_t from = system.mixedFrames();
    source->Play();
    h.Step(4);
    float far = test::Peak(mix(), from, system.mixedFrames());
    EXPECT_GT(near, 0.2f);
    EXPECT_LT(far, near / 4);
}

TEST_F(Mixer, AnEmptyClipPlaysNothingAndEndsAtOnce) {
    Play(AudioClip::FromSamples({}, 1, 44100, "empty"));
    h.Step();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(test::Peak(mix(), 0, system.mixedFrames()), 0.0f);
}

TEST_F(Mixer, ADisabledSourceStops) {
    // At 60 steps long, the clip cannot have ended by itself after two, so it is the deactivation
    // that stops it, without waiting for another step.
    Play(test::ToneClip(1));
    h.Step(2);
    source->sceneObject()->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST(MixerRecording, EverythingMixedGoesToTheWavFileAsTheRunGoes) {
    test::Harness h;
    auto file = h.temp().path() / "out.wav";
    AudioSystem& system = AudioSystem::Install(h.world(), {.output = AudioOutput::Device, .record = file});
    EXPECT_EQ(system.device()->output(), AudioOutput::Mixer);  // recording takes the mixer
    ASSERT_TRUE(system.recording());
    auto* source = h.world().CreateObject("speaker")->AddComponent<AudioSource>();
    // Half a second of silence is recorded first, which puts the sound's onset at 30 * 735 = 22050
    // in the file and shows that quiet frames are written too.
    h.Step(30);
    source->set_clip(test::ToneClip(0.25));
    source->Play();
    h.Step(30);

    // Read while the run still writes it: the header is kept up to date.
    system.FlushRecording();
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    ASSERT_EQ(info.frames, 60 * kFrameSamples);
    // libsndfile counts in frames here, one sample for each channel, so the buffer needs twice as
    // many floats.
    std::vector<float> mix(std::size_t(info.frames) * 2);
    sf_readf_float(in, mix.data(), info.frames);
    sf_close(in);
    auto onsets = test::Onsets(mix);
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_NEAR(double(onsets[0]), double(30 * kFrameSamples), 16);
    EXPECT_GT(test::Peak(mix, 30 * kFrameSamples, 31 * kFrameSamples), 0.2f);
}

TEST(MixerRecording, AFileThatCannotBeWrittenIsALogLineAndTheRunGoesOn) {
    test::Harness h;
    const auto file = h.temp().path() / "missing" / "folder" / "out.wav";
    AudioSystem& system = AudioSystem::Install(h.world(), {.record = file});
    EXPECT_FALSE(system.recording());
    // Opens the same path directly to get the error whose text the system's log line must end
    // with.
    auto opened = WavRecorder::Open(file, 48000, 2);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().file, file.string());
    auto lines = Log::Captured();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.level == LogLevel::Error && l.text == "Audio: cannot write " + opened.error().Text();
    }));
    auto* source = h.world().CreateObject("speaker")->AddComponent<AudioSource>();
    source->set_clip(test::ToneClip(0.05));
    source->Play();
    // The three-step clip still runs to its end, so playback does not depend on the recording.
    h.Step(10);
    EXPECT_FALSE(source->isPlaying());
}

TEST(MixerWorlds, SourcesWithoutAnInstalledSystemGetTheSilentMixer) {
    test::Harness h;
    auto* source = h.world().CreateObject("speaker")->AddComponent<AudioSource>();
    // Adding a source is enough for the world to have a system that can be found.
    AudioSystem* system = AudioSystem::Find(h.world());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->device()->output(), AudioOutput::Mixer);
    source->set_clip(test::ToneClip(0.05));
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    h.Step(4);
    EXPECT_FALSE(source->isPlaying());
    // Time passes and the clip ends as usual, but samples are kept only when capture was asked
    // for.
    EXPECT_TRUE(system->captured().empty());
}

}  // namespace
}  // namespace prelude
