#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Resources.h"

namespace prelude {

// A decoded sound: 16-bit samples, interleaved when there are two channels. Clips are decoded
// once, when loaded; the audio device makes its own buffer of them on first play.
class AudioClip : public Resource {
public:
    // Decoded clips larger than this are refused before their samples are allocated.
    static constexpr std::size_t kMaxDecodedBytes = 64u << 20;

    static std::vector<std::string> Extensions() { return {".wav", ".ogg"}; }
    static Result<std::shared_ptr<AudioClip>> FromFile(const std::filesystem::path& file);
    // WAV or Ogg Vorbis bytes, mono or stereo. Fails with the reason when they do not decode.
    static Result<std::shared_ptr<AudioClip>> FromBytes(std::span<const std::uint8_t> bytes, const std::string& name);
    // A clip made from samples already in memory (tests, generated sounds).
    static std::shared_ptr<AudioClip> FromSamples(std::vector<std::int16_t> samples, int channels, int sampleRate, std::string name);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return sampleRate_; }
    std::size_t samples() const { return data_.size() / std::size_t(channels_); }  // frames, per channel
    double length() const { return double(samples()) / sampleRate_; }
    const std::vector<std::int16_t>& data() const { return data_; }

private:
    std::string name_;
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::vector<std::int16_t> data_;
};

}  // namespace prelude
