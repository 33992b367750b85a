#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace prelude {

class AudioListener;
class AudioSource;
class WavRecorder;

struct AudioSystemOptions {
    AudioOutput output = AudioOutput::Mixer;
    // Everything mixed goes into this WAV file (44.1 kHz stereo, 16 bit); it implies the mixer.
    std::filesystem::path record;
    // Keeps everything mixed in memory, for tests to read.
    bool capture = false;
};

// A world's sound, installed once per world on a persistent object ("Audio System"); the first
// source or listener of a world without one installs the silent mixer. At the end of each frame it moves the sources and the listener to
// their objects, and the mixer renders the frame's unscaled time of sound, so a clip ends after
// as many frames as it lasts, on the fast clock as on the real one.
class AudioSystem : public Component {
public:
    // The world's system; one already installed is answered as it is, with its own options.
    static AudioSystem& Install(World& world, AudioSystemOptions options = {});
    static AudioSystem* Find(World& world);

    const std::shared_ptr<AudioDevice>& device() const { return device_; }
    // The WAV file is being written.
    bool recording() const { return recorder_ != nullptr; }
    // Waits until everything mixed so far is in the WAV file.
    void FlushRecording();
    // Interleaved stereo samples mixed so far (with capture on).
    const std::vector<float>& captured() const { return captured_; }
    std::int64_t mixedFrames() const { return mixed_; }

    AudioListener* listener() const;
    void set_listener(AudioListener* listener);
    void Register(AudioSource* source);

    AudioSystem();
    ~AudioSystem() override;

protected:
    void OnDestroy() override;

private:
    void Hook(AudioSystemOptions options);
    void EndOfFrame();
    void Mix(std::int64_t frames);

    std::shared_ptr<AudioDevice> device_;
    int hook_ = 0;
    double elapsed_ = 0;
    std::int64_t mixed_ = 0;
    bool capture_ = false;
    std::vector<float> captured_;
    std::vector<float> scratch_;
    std::unique_ptr<WavRecorder> recorder_;
    Ref<AudioListener> listener_;
    std::vector<Ref<AudioSource>> sources_;
};

}  // namespace prelude
