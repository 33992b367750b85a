#include "engine/core/Clock.h"

#include <thread>

namespace prelude {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()), last_(start_) {}

double RealClock::NextFrame(int targetFrameRate, int vSyncCount) {
    using namespace std::chrono;
    double rate = PacedFrameRate(targetFrameRate, vSyncCount);
    if (rate > 0) {
        auto due = last_ + duration_cast<steady_clock::duration>(duration<double>(1.0 / rate));
        auto now = steady_clock::now();
        if (due > now) std::this_thread::sleep_until(due);
    }
    auto now = steady_clock::now();
    double delta = duration<double>(now - last_).count();
    last_ = now;
    // A long stall (a debugger, a suspended laptop) must not turn into one huge game step.
    return delta > 0.333 ? 0.333 : delta;
}

double RealClock::Realtime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace prelude
