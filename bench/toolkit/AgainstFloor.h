#pragma once
// Times a frame against the floor of any software frame at the same size: filling the framebuffer
// and copying a full-screen picture into it. The two alternate within each iteration, so both see
// the same machine (these benchmarks run beside builds); the reported time is the frame's alone
// and floor_ratio the frame's total over the floor's. Still frames, which cost next to nothing,
// are reported against the floor measured just before them (StillAgainstFloor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "engine/image/Image.h"

namespace prelude::bench {

inline Image FloorPicture(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, std::uint32_t(x & 255) << 24 | std::uint32_t(y & 255) << 16 | 0x8080ffu);
    return image;
}

inline void FillAndCopy(Image& target, const Image& picture) {
    target.Fill(0x000000ffu);
    std::memcpy(target.data(), picture.data(), picture.byteSize());
    benchmark::DoNotOptimize(target.data());
}

// The floor measured on its own, for frames so cheap that alternating would time the floor alone.
inline double SecondsPerFloor(int width, int height) {
    Image picture = FloorPicture(width, height), target(width, height);
    constexpr int kRounds = 200;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) FillAndCopy(target, picture);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

// For benchmarks registered with ->UseManualTime().
template <class Frame>
void AgainstFloor(benchmark::State& state, int width, int height, Frame frame) {
    using Clock = std::chrono::steady_clock;
    Image picture = FloorPicture(width, height), target(width, height);
    double floor = 0, frames = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        FillAndCopy(target, picture);
        auto t1 = Clock::now();
        frame();
        auto t2 = Clock::now();
        floor += std::chrono::duration<double>(t1 - t0).count();
        double spent = std::chrono::duration<double>(t2 - t1).count();
        frames += spent;
        state.SetIterationTime(spent);
    }
    state.counters["floor_ratio"] = frames / floor;
}

template <class Frame>
void StillAgainstFloor(benchmark::State& state, int width, int height, Frame frame) {
    const double floor = SecondsPerFloor(width, height);
    auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(frames);
    state.counters["floor_ratio"] = perFrame / floor;
}

}  // namespace prelude::bench
