#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace prelude {

class AudioClip;
class AudioDevice;

// Plays a clip at its object's position. Whether it is playing is the device's answer: a sound
// that ends (or that a silent device never starts) reads as not playing.
class AudioSource : public Component {
public:
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // Changing the clip stops the source.
    void set_clip(std::shared_ptr<AudioClip> clip);
    float volume() const { return volume_; }
    void set_volume(float volume);  // kept within 0..1
    float pitch() const { return pitch_; }
    void set_pitch(float pitch);  // kept within 1/64..64
    bool loop() const { return loop_; }
    void set_loop(bool loop);
    // A muted source goes on playing, unheard.
    bool mute() const { return mute_; }
    void set_mute(bool mute);

    // Starts the clip from its beginning (again, when it plays already). Without a clip nothing plays.
    void Play();
    void Stop();
    bool isPlaying() const;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    // Follows the object when it has moved since the last time.
    void SyncPosition();
    void ApplyGain();
    bool Ready() const;

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    std::shared_ptr<AudioDevice> device_;
    unsigned source_ = 0;
    Vec3 placed_{};
    bool placedKnown_ = false;
};

// The ears of the scene: sources are heard from its object's position. The last one enabled
// is the one used.
class AudioListener : public Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace prelude
