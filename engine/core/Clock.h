#pragma once
#include <chrono>
#include <memory>

namespace prelude {

// Decides how much unscaled time passes between two frames.
class Clock {
public:
    virtual ~Clock() = default;
    // Called once per frame; may sleep. targetFrameRate <= 0 means as fast as the clock allows.
    virtual double NextFrame(int targetFrameRate, int vSyncCount) = 0;
    // Wall-clock seconds since the clock was made.
    virtual double Realtime() const = 0;
};

// Real time: sleeps so that frames come at the target rate. A vSyncCount above 0 paces frames to a
// 60 Hz display divided by that count, as a phone's display would.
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
