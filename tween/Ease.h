#pragma once
#include <cstdint>

namespace prelude {

// The numbers are stored in dialog templates, so they are part of the data format: append only.
enum class Ease : std::int32_t {
    Unset = 0,
    Linear = 1,
    InSine = 2, OutSine = 3, InOutSine = 4,
    InQuad = 5, OutQuad = 6, InOutQuad = 7,
    InCubic = 8, OutCubic = 9, InOutCubic = 10,
    InQuart = 11, OutQuart = 12, InOutQuart = 13,
    InQuint = 14, OutQuint = 15, InOutQuint = 16,
    InExpo = 17, OutExpo = 18, InOutExpo = 19,
    InCirc = 20, OutCirc = 21, InOutCirc = 22,
    InElastic = 23, OutElastic = 24, InOutElastic = 25,
    InBack = 26, OutBack = 27, InOutBack = 28,
    InBounce = 29, OutBounce = 30, InOutBounce = 31,
};

// What `Ease::Unset` means: a quick start that settles gently reads well for UI motion.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Overshoot of the Back family.
inline constexpr float kBackOvershoot = 1.70158f;

// Eased progress for a linear progress t. t is clamped to [0, 1]; every curve gives exactly 0 at
// 0 and exactly 1 at 1, while Elastic and Back leave [0, 1] in between. Unset and values outside
// the enumeration (a template may carry any number) use kDefaultEase.
float EaseValue(Ease ease, float t);

}  // namespace prelude
