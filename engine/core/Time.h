#pragma once
#include <cstdint>

namespace prelude {

// The frame's view of time. Scaled time follows timeScale; unscaled time does not.
struct Time {
    double time = 0;
    double deltaTime = 0;
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0;
    double realtimeSinceStartup = 0;
    std::int64_t frameCount = 0;
};

}  // namespace prelude
