#pragma once
#include <cstdint>

namespace prelude {

class SettingUtil {
public:
    // Stores the rate, turns vertical sync off and makes it the engine's target frame rate, both as
    // given: the engine paces frames within its own range.
    static void SetFrameRate(std::int32_t fps);
};

}  // namespace prelude
