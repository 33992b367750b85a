#include "engine/image/Half.h"

#include <bit>

namespace prelude {

namespace {
constexpr std::uint32_t kFloatInfinity = 0x7f800000;
// 65520, halfway between the largest half and the next power of two: it and above round to infinity.
constexpr std::uint32_t kFirstInfinite = 0x477ff000;
// 2^−14, the smallest normal half.
constexpr std::uint32_t kSmallestNormal = 0x38800000;
// The exponent bias of a float less that of a half, in place.
constexpr std::uint32_t kRebias = (127 - 15) << 23;
}  // namespace

Half HalfFromFloat(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000, magnitude = bits & 0x7fffffff;
    if (magnitude > kFloatInfinity) return Half(sign | 0x7e00 | ((magnitude >> 13) & 0x3ff));
    if (magnitude >= kFirstInfinite) return Half(sign | 0x7c00);
    if (magnitude >= kSmallestNormal) {
        // Drop 13 mantissa bits, rounding half to even; a carry runs into the exponent as it should.
        const std::uint32_t rebased = magnitude - kRebias;
        return Half(sign | ((rebased + 0xfff + ((rebased >> 13) & 1)) >> 13));
    }
    // Below the normal range a half counts units of 2^−24. Adding 0.5 puts that unit in the last
    // mantissa place of a float, so the addition itself rounds to nearest even.
    const float shifted = std::bit_cast<float>(magnitude) + 0.5f;
    return Half(sign | (std::bit_cast<std::uint32_t>(shifted) - std::bit_cast<std::uint32_t>(0.5f)));
}

float FloatFromHalf(Half value) {
    const std::uint32_t sign = std::uint32_t(value & 0x8000) << 16;
    const std::uint32_t exponent = (value >> 10) & 0x1f, mantissa = value & 0x3ff;
    if (exponent == 0x1f) return std::bit_cast<float>(sign | kFloatInfinity | (mantissa ? 0x400000 : 0) | (mantissa << 13));
    if (exponent != 0) return std::bit_cast<float>(sign | (((exponent + 112) << 23) | (mantissa << 13)));
    // Zero or below the normal range: mantissa × 2^−24, exact in a float.
    const float magnitude = float(mantissa) * (1.0f / 16777216.0f);
    return std::bit_cast<float>(sign | std::bit_cast<std::uint32_t>(magnitude));
}

}  // namespace prelude
