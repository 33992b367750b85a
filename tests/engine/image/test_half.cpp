#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/image/Half.h"

using namespace prelude;

namespace {

bool IsNan(Half h) { return (h & 0x7c00) == 0x7c00 && (h & 0x3ff) != 0; }

// The value of a finite half from its fields.
double ValueOf(Half h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    const double magnitude = exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
    return h & 0x8000 ? -magnitude : magnitude;
}

}  // namespace

TEST(Half, KnownValuesAndTheEdgesOfTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        Half half;
    } cases[] = {
        {0.0f, 0x0000},          {-0.0f, 0x8000},
        {1.0f, 0x3c00},          {-2.0f, 0xc000},
        {0.5f, 0x3800},          {2.6f, 0x4133},
        {65504.0f, 0x7bff},      {65519.996f, 0x7bff},  // the largest half, and just under halfway past it
        {65520.0f, 0x7c00},      {1e9f, 0x7c00},        // halfway past the largest rounds to infinity
        {inf, 0x7c00},           {-inf, 0xfc00},
        {0x1p-14f, 0x0400},      {0x1p-24f, 0x0001},    // the smallest normal, the smallest subnormal
        {0x1p-25f, 0x0000},      {0x3p-25f, 0x0002},    // ties below the normal range go to even
        {0x1.002p0f, 0x3c00},    {0x1.006p0f, 0x3c02},  // and so do ties within it
        {0x1.ffep-15f, 0x0400},  {1e-10f, 0x0000},      // rounding up into the normal range; far below it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HalfFromFloat(c.value), c.half) << c.value;
        if (ValueOf(c.half) == double(c.value)) {
            EXPECT_EQ(FloatFromHalf(c.half), c.value);
        }
    }
    EXPECT_EQ(FloatFromHalf(0x7c00), inf);
    EXPECT_EQ(FloatFromHalf(0xfc00), -inf);
}

TEST(Half, EveryHalfIsExactAsAFloatAndEveryTieRoundsToEven) {
    for (int h = 0; h < 0x10000; ++h) {
        const Half half = Half(h);
        if (IsNan(half) || (half & 0x7fff) == 0x7c00) continue;
        const float f = FloatFromHalf(half);
        ASSERT_EQ(double(f), ValueOf(half)) << std::hex << h;
        ASSERT_EQ(HalfFromFloat(f), half) << std::hex << h;
        // Towards the next half up in magnitude: just short of halfway, halfway, just past it.
        if ((half & 0x7fff) == 0x7bff) continue;
        const float next = FloatFromHalf(Half(half + 1));
        const float mid = float((double(f) + double(next)) / 2);  // exact: a float has 13 more bits
        const Half even = (half & 1) ? Half(half + 1) : half;
        ASSERT_EQ(HalfFromFloat(mid), even) << std::hex << h;
        ASSERT_EQ(HalfFromFloat(std::nextafter(mid, f)), half) << std::hex << h;
        ASSERT_EQ(HalfFromFloat(std::nextafter(mid, next)), Half(half + 1)) << std::hex << h;
    }
}

TEST(Half, ANanStaysANanWithItsSign) {
    for (std::uint32_t bits : {0x7fc00000u, 0xffc00000u, 0x7f800001u, 0x7fa00000u, 0xff812345u}) {
        const Half h = HalfFromFloat(std::bit_cast<float>(bits));
        EXPECT_TRUE(IsNan(h)) << std::hex << bits;
        EXPECT_EQ(h & 0x8000, (bits >> 16) & 0x8000) << std::hex << bits;
        EXPECT_TRUE(h & 0x200) << "quiet: " << std::hex << bits;
    }
    for (Half h : {Half(0x7e00), Half(0x7c01), Half(0xfd55)}) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(FloatFromHalf(h));
        EXPECT_TRUE(std::isnan(FloatFromHalf(h))) << std::hex << h;
        EXPECT_EQ(bits >> 31, std::uint32_t(h >> 15));
        EXPECT_TRUE(bits & 0x400000) << "quiet: " << std::hex << h;
    }
}
