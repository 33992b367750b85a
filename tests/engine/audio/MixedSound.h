#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

namespace prelude::test {

// A sine tone followed by silence, as a mono 44.1 kHz clip: the silence keeps the onsets of
// back-to-back plays apart in the mix.
inline std::shared_ptr<AudioClip> ToneClip(double toneSeconds, double silenceSeconds = 0, double hertz = 440, double amplitude = 0.5,
                                           std::string name = "tone") {
    const int rate = AudioDevice::kMixerFrequency;
    auto tone = std::size_t(toneSeconds * rate), quiet = std::size_t(silenceSeconds * rate);
    std::vector<std::int16_t> samples(tone + quiet, 0);
    for (std::size_t i = 0; i < tone; ++i)
        samples[i] = std::int16_t(std::lround(32767 * amplitude * std::sin(2 * std::numbers::pi * hertz * double(i) / rate)));
    return AudioClip::FromSamples(std::move(samples), 1, rate, std::move(name));
}

// The loudest sample of either channel between two frames of an interleaved stereo mix.
inline float Peak(const std::vector<float>& mix, std::int64_t fromFrame, std::int64_t toFrame) {
    float peak = 0;
    auto end = std::min<std::int64_t>(toFrame, std::int64_t(mix.size() / 2));
    for (std::int64_t f = std::max<std::int64_t>(fromFrame, 0); f < end; ++f)
        peak = std::max({peak, std::fabs(mix[std::size_t(f) * 2]), std::fabs(mix[std::size_t(f) * 2 + 1])});
    return peak;
}

// The frames at which sound starts after at least `quietFrames` of silence (the first sound
// counts too).
inline std::vector<std::int64_t> Onsets(const std::vector<float>& mix, float threshold = 0.02f, std::int64_t quietFrames = 441) {
    std::vector<std::int64_t> onsets;
    std::int64_t quiet = quietFrames;
    for (std::size_t f = 0; f < mix.size() / 2; ++f) {
        bool loud = std::fabs(mix[f * 2]) > threshold || std::fabs(mix[f * 2 + 1]) > threshold;
        if (loud && quiet >= quietFrames) onsets.push_back(std::int64_t(f));
        quiet = loud ? 0 : quiet + 1;
    }
    return onsets;
}

}  // namespace prelude::test
