/*
 * Keeps one audio component per world and runs it from an end-of-frame hook. Each frame brings the
 * listener and the registered sources to their objects' positions, then, when the output is the
 * mixer, renders as much sound as the elapsed unscaled time asks for and passes it to the recorder
 * and the capture buffer.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/WavRecorder.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace prelude {

namespace {
constexpr const char* kObjectName = "Audio System";
constexpr int kChunkFrames = 1024;
}  // namespace

AudioSystem& AudioSystem::Install(World& world, AudioSystemOptions options) {
    if (AudioSystem* existing = Find(world)) return *existing;
    SceneObject* holder = world.CreateObject(kObjectName);
    world.DontDestroyOnLoad(holder);
    auto* system = holder->AddComponent<AudioSystem>();
    system->Hook(std::move(options));
    return *system;
}

AudioSystem* AudioSystem::Find(World& world) {
    SceneObject* holder = world.FindObject(kObjectName);
    return holder ? holder->GetComponent<AudioSystem>() : nullptr;
}

void AudioSystem::Hook(AudioSystemOptions options) {
    device_ = AudioDevice::Open(options.record.empty() ? options.output : AudioOutput::Mixer);
    capture_ = options.capture;
    scratch_.resize(std::size_t(kChunkFrames) * AudioDevice::kMixerChannels);
    if (!options.record.empty()) {
        auto opened = WavRecorder::Open(options.record, AudioDevice::kMixerFrequency, AudioDevice::kMixerChannels);
        if (opened) recorder_ = std::move(*opened);
        else Log::Error("Audio: cannot write " + opened.error().Text());
    }
    Ref<AudioSystem> self = this;
    hook_ = world().AddFrameHook(FramePhase::EndOfFrame, [self] {
        if (self) self->EndOfFrame();
    });
}

AudioListener* AudioSystem::listener() const { return listener_.Get(); }
void AudioSystem::set_listener(AudioListener* listener) { listener_ = listener; }
void AudioSystem::Register(AudioSource* source) { sources_.push_back(source); }

void AudioSystem::EndOfFrame() {
    if (device_->Bind()) {
        if (AudioListener* ears = listener_.Get()) {
            Vec3 at = ears->sceneObject()->position();
            alListener3f(AL_POSITION, at.x, at.y, at.z);
        }
        // Sources that are gone must leave the list before the loop below dereferences each entry.
        std::erase_if(sources_, [](const Ref<AudioSource>& s) { return !s; });
        for (auto& source : sources_) source->SyncPosition();
    }
    if (device_->output() != AudioOutput::Mixer) return;
    elapsed_ += world().time().unscaledDeltaTime;
    // Counting from the total time keeps rounding from adding up: at 1/144 s a frame, 306.25
    // frames are due and 306 are mixed, yet after four frames the total is 1225, not 4 × 306 =
    // 1224.
    auto due = std::int64_t(std::llround(elapsed_ * AudioDevice::kMixerFrequency));
    Mix(due - mixed_);
}

// Works in chunks because scratch_ holds 1024 frames: 2500 become 1024, 1024 and 452. A silent
// device renders zeros, so mixed_ and a recording still advance with time.
void AudioSystem::Mix(std::int64_t frames) {
    while (frames > 0) {
        int chunk = int(std::min<std::int64_t>(frames, kChunkFrames));
        device_->Render(scratch_.data(), chunk);
        std::size_t count = std::size_t(chunk) * AudioDevice::kMixerChannels;
        if (recorder_) recorder_->Append(scratch_.data(), count);
        if (capture_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.begin() + std::ptrdiff_t(count));
        mixed_ += chunk;
        frames -= chunk;
    }
}

void AudioSystem::FlushRecording() {
    if (recorder_) recorder_->Flush();
}

// Resetting the recorder joins its thread, so what was queued is written and the file closed
// before this returns.
void AudioSystem::OnDestroy() {
    if (hook_) world().RemoveFrameHook(hook_);
    hook_ = 0;
    recorder_.reset();
}

// Defined here, where WavRecorder is a complete type: the header only declares it, and unique_ptr
// needs the whole type to delete it.
AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() = default;

}  // namespace prelude
