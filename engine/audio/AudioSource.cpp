/*
 * Drives one OpenAL source for each AudioSource and keeps it where its object is. Awake joins the
 * world's audio system, takes its device and makes the source. The setters store their value first
 * and pass it on only when Ready, so values set before Awake are applied there. The listener
 * component at the end only enters and leaves the audio system's listener slot.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace prelude {

void AudioSource::Awake() {
    AudioSystem& system = AudioSystem::Install(world());
    device_ = system.device();
    system.Register(this);
    if (!device_->Bind()) return;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("Audio: no more sources can be made; '" + sceneObject()->name() + "' stays silent");
        return;
    }
    // Until this is set, Ready answers false and the methods that need OpenAL do nothing.
    source_ = source;
    alSourcef(source_, AL_PITCH, pitch_);
    alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    ApplyGain();
    if (clip_) set_clip(clip_);
}

AudioSource::~AudioSource() {
    if (source_ && device_->Bind()) {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
    }
}

// `source_` is tested first: before Awake it is 0 and `device_` is still null.
bool AudioSource::Ready() const { return source_ && device_->Bind(); }

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
    clip_ = std::move(clip);
    if (!Ready()) return;
    // OpenAL refuses to change the buffer of a playing source, so it is stopped first. A null clip
    // gives buffer 0, which detaches.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, ALint(device_->Buffer(clip_)));
}

void AudioSource::set_volume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyGain();
}

void AudioSource::set_pitch(float pitch) {
    pitch_ = std::clamp(pitch, 1.0f / 64, 64.0f);
    if (Ready()) alSourcef(source_, AL_PITCH, pitch_);
}

void AudioSource::set_loop(bool loop) {
    loop_ = loop;
    if (Ready()) alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void AudioSource::set_mute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void AudioSource::ApplyGain() {
    // Muting leaves `volume_` untouched, so unmuting brings the old volume back.
    if (Ready()) alSourcef(source_, AL_GAIN, mute_ ? 0.0f : volume_);
}

void AudioSource::Play() {
    if (!clip_ || !Ready()) return;
    ALint buffer = 0;
    alGetSourcei(source_, AL_BUFFER, &buffer);
    if (!buffer) return;  // the clip could not be handed to the device (logged then)
    // The object may have moved since the last end of frame; without this the sound would start at
    // the old place.
    SyncPosition();
    alSourcePlay(source_);
}

void AudioSource::Stop() {
    if (Ready()) alSourceStop(source_);
}

bool AudioSource::isPlaying() const {
    if (!Ready()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void AudioSource::OnDisable() { Stop(); }

// Does not bind the context itself; Play and AudioSystem::EndOfFrame do so before calling.
void AudioSource::SyncPosition() {
    if (!source_) return;
    Vec3 at = sceneObject()->position();
    if (placedKnown_ && at == placed_) return;
    placed_ = at;
    placedKnown_ = true;
    alSource3f(source_, AL_POSITION, at.x, at.y, at.z);
}

void AudioListener::OnEnable() { AudioSystem::Install(world()).set_listener(this); }

void AudioListener::OnDisable() {
    // Only the listener in use empties the slot: if A and then B were enabled, disabling A leaves
    // B in place. Find is used because Install would create a system just to leave it.
    if (AudioSystem* system = AudioSystem::Find(world()); system && system->listener() == this) system->set_listener(nullptr);
}

}  // namespace prelude
