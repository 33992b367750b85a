/*
 * Opens an OpenAL device with its context, keeps a cache of AL buffers by clip, and renders sound
 * to memory when the output is the mixer. Open tries the sound card if asked to, then the loopback
 * mixer, and hands back an object in every case, even a silent one without a context. OpenAL's
 * current context is shared state outside this class, so AL calls here come after a Bind. Buffer
 * fills the cache, and both ForgetExpiredBuffers and the destructor remove from it.
 */
#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace prelude {

namespace {

ALCdevice* AsDevice(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* AsContext(void* p) { return static_cast<ALCcontext*>(p); }

// Reading the error also clears it, so this is asked once per failure. A null device asks about a
// call that had no device yet, such as a failed open.
std::string AlcError(ALCdevice* device) {
    ALCenum code = alcGetError(device);
    const ALCchar* text = alcGetString(device, code);
    return text ? text : "error " + std::to_string(code);
}

}  // namespace

std::shared_ptr<AudioDevice> AudioDevice::Open(AudioOutput wanted) {
    std::shared_ptr<AudioDevice> device(new AudioDevice());
    // OpenDevice stores the device and context only once both exist, so after a failure the same
    // object can go on to OpenMixer.
    if (wanted == AudioOutput::Device && device->OpenDevice()) return device;
    if (wanted == AudioOutput::Device) Log::Warning("Audio: no sound card can be used; sound goes to the silent mixer");
    if (!device->OpenMixer()) Log::Error("Audio: the mixer cannot be opened either; the game runs without sound");
    return device;
}

bool AudioDevice::OpenDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        Log::Warning("Audio: no sound device (" + AlcError(nullptr) + ")");
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        Log::Warning("Audio: the sound device refuses a context (" + AlcError(device) + ")");
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    context_ = context;
    output_ = AudioOutput::Device;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    Log::Info(std::string("Audio: playing through ") + (name ? name : "the default device"));
    return Bind();
}

bool AudioDevice::OpenMixer() {
    output_ = AudioOutput::Mixer;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        Log::Error("Audio: OpenAL has no loopback mixer (ALC_SOFT_loopback)");
        return false;
    }
    // These functions belong to an extension and are looked up at run time. If one of the three is
    // missing, `open` is not called and the case is handled like a failed open. The render
    // function is kept as a plain pointer so that the header needs no OpenAL types.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    render_ = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = open && supported && render_ ? open(nullptr) : nullptr;
    if (!device) {
        Log::Error("Audio: the loopback mixer cannot be opened (" + AlcError(nullptr) + ")");
        return false;
    }
    // The format is fixed when the context is made and Render cannot choose another, so it must
    // match what its callers expect: two floats per frame at kMixerFrequency.
    if (!supported(device, kMixerFrequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        Log::Error("Audio: the loopback mixer cannot render 44100 Hz stereo floats");
        alcCloseDevice(device);
        return false;
    }
    // No limiter and no virtual surround: what is mixed is the plain sum of the sources, so a
    // volume shows in the samples as it is.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY,
                                 kMixerFrequency, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        Log::Error("Audio: the loopback mixer refuses a context (" + AlcError(device) + ")");
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    context_ = context;
    return Bind();
}

// The order matters: buffers are deleted while their context is current, the context is released
// before it is destroyed, and the device closes last because OpenAL refuses to close one that
// still has a context. Each AudioSource shares ownership of the device, so their AL sources are
// deleted before this runs.
AudioDevice::~AudioDevice() {
    if (context_) {
        Bind();
        for (auto& [clip, stored] : buffers_) alDeleteBuffers(1, &stored.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(AsContext(context_));
    }
    if (device_) alcCloseDevice(AsDevice(device_));
}

bool AudioDevice::Bind() {
    if (!context_) return false;
    if (alcGetCurrentContext() != AsContext(context_)) alcMakeContextCurrent(AsContext(context_));
    return true;
}

// Makes AL calls without binding, so the caller must have bound the context, as Buffer does.
void AudioDevice::ForgetExpiredBuffers() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        // A clip nobody holds is on no source (a source keeps its clip), so its buffer is free.
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

unsigned AudioDevice::Buffer(const std::shared_ptr<const AudioClip>& clip) {
    if (!clip || !Bind()) return 0;
    // The key is an address, which a new clip may get after an old one is freed. A hit therefore
    // counts only while the stored weak_ptr is alive; otherwise the clip gets a buffer of its own.
    if (auto it = buffers_.find(clip.get()); it != buffers_.end() && !it->second.clip.expired()) return it->second.buffer;
    ForgetExpiredBuffers();
    // Clears an error left by earlier calls, so that the check below speaks only for this buffer.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, or 176400 bytes.
    alBufferData(buffer, format, clip->data().data(), ALsizei(clip->data().size() * sizeof(std::int16_t)), clip->frequency());
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
        Log::Error("Audio: clip '" + clip->name() + "' cannot be handed to OpenAL (" + std::string(alGetString(error)) + ")");
        if (buffer) alDeleteBuffers(1, &buffer);
        return 0;
    }
    buffers_[clip.get()] = {clip, buffer};
    return buffer;
}

void AudioDevice::Render(float* out, int frames) {
    if (output_ != AudioOutput::Mixer || !Bind()) {
        // The output is filled even when nothing is mixed, so callers can read it all: 1024 frames
        // give 2048 zeros.
        std::fill(out, out + std::size_t(frames) * kMixerChannels, 0.0f);
        return;
    }
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(AsDevice(device_), out, frames);
}

}  // namespace prelude
