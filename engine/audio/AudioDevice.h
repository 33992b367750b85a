#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace prelude {

class AudioClip;

// Where mixed sound goes.
//   Device  the machine's sound card; OpenAL mixes on its own thread.
//   Mixer   a render-to-memory mixer (OpenAL Soft's loopback device) that the frame loop advances
//           by the frame's time, so that on the fast clock sound follows game time and tests can
//           read what was mixed. Nothing reaches a speaker.
enum class AudioOutput { Device, Mixer };

// One OpenAL device and its context. When the output asked for cannot be opened the device
// falls back to the mixer, and when that fails too it is silent: sources then play nothing and
// end at once, so nothing waits for a sound that will never finish.
class AudioDevice {
public:
    static constexpr int kMixerFrequency = 44100;
    static constexpr int kMixerChannels = 2;

    static std::shared_ptr<AudioDevice> Open(AudioOutput wanted);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    AudioOutput output() const { return output_; }
    bool silent() const { return !context_; }
    // Makes this device's context the current one; false when the device is silent. Every AL
    // call goes after it, since two worlds (in tests) may each have a device.
    bool Bind();
    // The AL buffer holding a clip's samples, made on the clip's first use; 0 when it cannot be.
    unsigned Buffer(const std::shared_ptr<const AudioClip>& clip);
    // Mixer only: mixes the next `frames` stereo frames into `out` (interleaved floats).
    void Render(float* out, int frames);

private:
    AudioDevice() = default;
    // "" when the sound card is open; else the one line that says why not.
    std::string OpenDevice();
    bool OpenMixer();
    void ForgetExpiredBuffers();

    struct Stored {
        std::weak_ptr<const AudioClip> clip;
        unsigned buffer;
    };

    AudioOutput output_ = AudioOutput::Mixer;
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    void* render_ = nullptr;   // alcRenderSamplesSOFT
    std::unordered_map<const AudioClip*, Stored> buffers_;
};

}  // namespace prelude
