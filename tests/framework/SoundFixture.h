#pragma once
#include <sndfile.h>

#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "framework/Registration.h"
#include "framework/sound/TSoundManager.h"
#include "tests/engine/audio/MixedSound.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {

// Writes a clip as a 16-bit WAV file with libsndfile.
inline void WriteWav(const std::filesystem::path& file, const AudioClip& clip) {
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = clip.frequency();
    info.channels = clip.channels();
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    sf_writef_short(out, clip.data().data(), sf_count_t(clip.samples()));
    sf_close(out);
}

// The test content with bundles of sounds added.
struct SoundFolder : ContentFolder {
    SoundFolder() {
        WriteWav(temp / "src/Sound/blip.wav", *ToneClip(0.03, 0.03));
        WriteWav(temp / "src/Sound/long.wav", *ToneClip(2));
        WriteWav(temp / "src/Sound/music.wav", *ToneClip(0.5, 0, 220));
        temp.Write("src/Sound/notes.txt", "not a sound");
        Describe(1, R"(bundle sound.test
  ship
  audio blip Sound/blip.wav
  audio long Sound/long.wav
  text notes Sound/notes.txt
bundle sound.music
  ship
  audio loop Sound/music.wav
bundle sound.music2
  ship
  audio loop Sound/blip.wav
bundle sound.events
  ship
)" + EventSounds());
    }

    // One asset a widget interaction, all the same blip: "left-click", "right-dragover" ...
    static std::string EventSounds() {
        std::string lines = "  audio start Sound/blip.wav\n";
        for (const char* widget : {"left", "right"})
            for (const char* event : {"over", "out", "press", "release", "select", "deselect", "click", "double", "dragstart", "dragover",
                                      "dragout", "dragend"})
                lines += std::string("  audio ") + widget + "-" + event + " Sound/blip.wav\n";
        return lines;
    }
};

// A content build with a shipped bundle of sounds, a world on the fast clock whose mixer keeps
// what it mixed, the bundle manager's manifest and the sound manager:
//   blip   30 ms of tone and 30 ms of silence (each play is one onset in the mix)
//   long   2 s of tone
//   music  a 0.5 s tone, the music loop
//   notes  a text asset
struct SoundContent {
    static constexpr const char* kBlip = "bundle_1/sound.test/blip";
    static constexpr const char* kLong = "bundle_1/sound.test/long";
    static constexpr const char* kMusic = "bundle_1/sound.music/loop";
    static constexpr const char* kOtherMusic = "bundle_1/sound.music2/loop";

    SoundFolder content;
    bundletool::BuildResult built = content.Build("out");
    Harness h;
    AudioSystem& audio;

    explicit SoundContent(HarnessOptions options = {})
        : h(WithPackage(std::move(options), built.packageRoot)), audio(AudioSystem::Install(h.world(), {.capture = true})) {
        RegisterFrameworkComponents();
        auto bundle = AssetBundle::LoadFromFile(built.serverFolder / "bundle_1");
        BundleHub::manifest = bundle->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
        TSoundManager::Instance()->Init();
    }

    TSoundManager& manager() { return *TSoundManager::Instance(); }
    const std::vector<float>& mix() const { return audio.captured(); }
    std::int64_t now() const { return audio.mixedFrames(); }
    float PeakSince(std::int64_t from) const { return Peak(mix(), from, now()); }

private:
    static HarnessOptions WithPackage(HarnessOptions options, const std::filesystem::path& package) {
        options.packagePath = package;
        return options;
    }
};

}  // namespace prelude::test
