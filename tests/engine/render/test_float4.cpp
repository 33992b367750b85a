// Float4 gives the same bits on every instruction set it is built for, so a picture drawn on a
// phone matches the one drawn on a desktop: channels round to nearest even on the way to bytes,
// bytes become floats by one multiplication, and Min and Max answer their second operand unless
// the first is smaller or larger (so a NaN first gives the second, a NaN second gives NaN).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/render/Float4.h"

using namespace prelude;

namespace {

std::uint8_t ByteOf(float x) {
    float scaled = x * 255.0f;
    if (std::isnan(scaled)) return 0;
    long rounded = std::lrint(scaled);  // the default rounding: to nearest, ties to even
    return std::uint8_t(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const float kNan = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(Float4, BytesRoundToNearestEvenBothWays) {
    std::vector<float> values = {-1.0f, -0.0f, 0.0f, 1e-9f, 1.0f, 1.5f, 300.0f, kNan};
    // Halfway between two bytes, and a hair either side.
    for (int k = 0; k < 255; ++k) {
        float half = (k + 0.5f) / 255.0f;
        values.insert(values.end(), {half, std::nextafter(half, 0.0f), std::nextafter(half, 1.0f)});
    }
    while (values.size() % 4) values.push_back(0.25f);
    for (std::size_t i = 0; i < values.size(); i += 4) {
        std::uint8_t one[4], four[16];
        float f[16];
        for (int j = 0; j < 16; ++j) f[j] = values[i + j % 4];
        Float4::Load(f).StoreBytes(one);
        Float4::StoreBytes4(four, f);
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(values[i + j]);
            EXPECT_EQ(one[j], ByteOf(values[i + j]));
            EXPECT_EQ(four[j], ByteOf(values[i + j]));
            EXPECT_EQ(four[12 + j], ByteOf(values[i + j]));
        }
    }
    std::uint8_t bytes[16];
    for (int b = 0; b < 256; b += 16) {
        for (int j = 0; j < 16; ++j) bytes[j] = std::uint8_t(b + j);
        float f[16];
        Float4::LoadBytes4(bytes, f);
        for (int j = 0; j < 16; ++j) {
            EXPECT_TRUE(SameBits(f[j], float(b + j) * (1.0f / 255))) << b + j;
            EXPECT_TRUE(SameBits(Float4::FromBytes(bytes + j / 4 * 4)[j % 4], f[j])) << b + j;
        }
    }
}

TEST(Float4, MinAndMaxAnswerTheSecondOperandUnlessTheFirstWins) {
    const struct {
        float a, b, min, max;
    } rows[] = {
        {1, 2, 1, 2}, {2, 1, 1, 2}, {-0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -0.0f, -0.0f, -0.0f},
        {kNan, 1, 1, 1}, {1, kNan, kNan, kNan},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " " << row.b);
        EXPECT_TRUE(SameBits(Min(Float4(row.a), Float4(row.b))[2], row.min));
        EXPECT_TRUE(SameBits(Max(Float4(row.a), Float4(row.b))[1], row.max));
    }
    EXPECT_EQ(Float4(0.25f, 0.75f, 0.5f, 9.0f).MaxRgb()[3], 0.75f);
    EXPECT_TRUE(SameBits(Float4(kNan, 0.5f, 0.25f, 0).MaxRgb()[0], 0.5f)) << "a NaN red loses to green and blue";
    Float4 picked = Float4::Select<0b0101>(Float4(1, 2, 3, 4), Float4(5, 6, 7, 8));
    EXPECT_EQ(picked[0], 5);
    EXPECT_EQ(picked[1], 2);
    EXPECT_EQ(picked[2], 7);
    EXPECT_EQ(picked[3], 4);
}
