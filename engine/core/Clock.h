#pragma once
#include <chrono>
#include <memory>

namespace prelude {

// The rate frames are paced to, per second: a vSyncCount above 0 paces them to a 60 Hz display
// divided by that count; otherwise the game's target frame rate held to kMinFrameRate-
// kMaxFrameRate (what the game sets is kept as given; only the pacing keeps to a sane range).
// kFrameRateNotSet, the engine's default, paces nothing: 0 answered, frames come as fast as the
// clock allows.
inline constexpr int kFrameRateNotSet = -1;
inline constexpr int kMinFrameRate = 1;
inline constexpr int kMaxFrameRate = 240;
constexpr double PacedFrameRate(int targetFrameRate, int vSyncCount) {
    if (vSyncCount > 0) return 60.0 / vSyncCount;
    if (targetFrameRate == kFrameRateNotSet) return 0;
    return targetFrameRate < kMinFrameRate ? kMinFrameRate : targetFrameRate > kMaxFrameRate ? kMaxFrameRate : targetFrameRate;
}

// Decides how much unscaled time passes between two frames.
class Clock {
public:
    virtual ~Clock() = default;
    // Called once per frame; may sleep (see PacedFrameRate).
    virtual double NextFrame(int targetFrameRate, int vSyncCount) = 0;
    // Wall-clock seconds since the clock was made.
    virtual double Realtime() const = 0;
};

// Real time: sleeps so that frames come at PacedFrameRate.
class RealClock : public Clock {
public:
    RealClock();
    double NextFrame(int targetFrameRate, int vSyncCount) override;
    double Realtime() const override;

private:
    std::chrono::steady_clock::time_point start_, last_;
};

// Fast time: every frame advances by the same step and nothing sleeps, so a minute of game time
// runs in a moment of wall time.
class FastClock : public Clock {
public:
    explicit FastClock(double step = 1.0 / 60.0) : step_(step) {}
    double NextFrame(int, int) override { elapsed_ += step_; return step_; }
    double Realtime() const override { return elapsed_; }

private:
    double step_;
    double elapsed_ = 0;
};

}  // namespace prelude
