#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace prelude {

// Measures the frame rate while it lives and, when destroyed, chooses the quality level from the
// average: above 25 frames a second Fantastic, above 15 Good, else Fastest. This happens once
// per installation; later instances find the stored mark and change nothing.
class QualitySettingTest : public Component {
public:
    float accum = 0;  // the sum of the per-frame rates
    std::int32_t frames = 0;

protected:
    void Update() override;
    void OnDestroy() override;
};

}  // namespace prelude
