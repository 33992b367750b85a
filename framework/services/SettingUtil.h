#pragma once
#include <cstdint>

namespace prelude {

class SettingUtil {
public:
    // Stores the rate, turns vertical sync off and makes it the engine's target frame rate. A rate
    // outside SaveData_Main's range is not stored, and the default rate is used.
    static void SetFrameRate(std::int32_t fps);
};

}  // namespace prelude
