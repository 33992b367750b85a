/*
 * Checks that the AVX2 and NEON tables of row loops give the same bits as the portable table. Rows
 * makes repeatable input from a seed, and the two ExpectSame functions run a table's loops and the
 * portable ones on equal copies of it and compare the outputs. The portable half conversions are
 * in turn held to HalfFromFloat and FloatFromHalf, so the reference is checked too. The last test
 * checks blended values directly, through the table Best() gives.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/render/StageKernels.h"

using namespace prelude;
namespace sk = prelude::stagekernels;

namespace {

// Random rows with the edges of the ranges mixed in: clear and opaque alpha, black and white,
// colours above white (what an HDR picture holds) and the 8-bit values where rounding turns.
struct Rows {
    // Four entries a pixel: a, b, bytes, halves and floats hold n pixels, wide holds 2n, and mixed
    // 24 whatever n is. first, second and weight have one entry a pixel.
    std::vector<std::uint8_t> a, b, bytes;
    std::vector<Half> halves;
    std::vector<float> floats, wide, mixed;
    std::vector<int> first, second;
    std::vector<float> weight;

    Rows(int n, unsigned seed) {
        std::mt19937 rng(seed);
        auto byte = [&] {
            static const std::uint8_t edges[] = {0, 1, 127, 128, 254, 255};
            return rng() % 3 == 0 ? edges[rng() % 6] : std::uint8_t(rng());
        };
        // A third of the draws are edges; the rest run from 0 to 9999 / 4000 = 2.49975, so 2.6 is
        // the largest value.
        auto value = [&] {
            static const float edges[] = {0, 1, 0.5f, 2.6f, 1.0f / 255};
            return rng() % 3 == 0 ? edges[rng() % 5] : float(rng() % 10000) / 4000.0f;
        };
        // The comma operators fix the order of the draws, so a seed gives the same rows on each
        // run.
        for (int i = 0; i < 4 * n; ++i) a.push_back(byte()), b.push_back(byte()), bytes.push_back(byte()), floats.push_back(value());
        for (float f : floats) halves.push_back(HalfFromFloat(f));
        for (int i = 0; i < 8 * n; ++i) wide.push_back(value());
        constexpr int kColumns = 24;
        for (int i = 0; i < 4 * kColumns; ++i) mixed.push_back(value());
        for (int i = 0; i < n; ++i) {
            // first is at most 22 and second is first or the one after, at most 23, so both stay
            // inside the 24 columns of mixed.
            first.push_back(int(rng() % (kColumns - 1)));
            second.push_back(first.back() + int(rng() % 2));
            // About a quarter of the weights are exactly 0; the largest is 255 / 256, so 1 is not
            // reached.
            weight.push_back(rng() % 4 == 0 ? 0.0f : float(rng() % 256) / 256.0f);
        }
    }
};

// Comparing memory tells -0 from 0 and lets a NaN match the same NaN, neither of which == on
// floats does. The sizes are compared first, so memcmp stays within both vectors.
template <class T>
bool SameBits(const std::vector<T>& x, const std::vector<T>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(T)) == 0;
}

// Every wide loop gives the bits of the one-pixel loop, at every length (so tails too).
void ExpectSameAsPortable(const sk::Table& t) {
    const float colors[][4] = {{1, 1, 1, 1}, {0.5f, 0.25f, 1, 0.7f}, {2.6f, 2.5f, 2.2f, 1}, {0, 0, 0, 0}};
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        Rows r(n, unsigned(n) * 7919u + 1);
        for (float w : {0.0f, 0.25f, 0.999f}) {
            std::vector<float> got(std::size_t(4 * n)), want(std::size_t(4 * n));
            t.mixRows(got.data(), r.a.data(), r.b.data(), n, w);
            sk::kPortable.mixRows(want.data(), r.a.data(), r.b.data(), n, w);
            EXPECT_TRUE(SameBits(got, want)) << "mix rows, w=" << w;
        }
        for (const auto& color : colors) {
            // The loops blend into their destination, so each table starts from its own copy, and
            // each colour from the same rows.
            std::vector<float> got = r.floats, want = r.floats;
            t.overFloat(got.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            sk::kPortable.overFloat(want.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            EXPECT_TRUE(SameBits(got, want)) << "over floats, alpha " << color[3];
            std::vector<std::uint8_t> gotBytes = r.bytes, wantBytes = r.bytes;
            t.overBytes(gotBytes.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            sk::kPortable.overBytes(wantBytes.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            EXPECT_EQ(gotBytes, wantBytes) << "over bytes, alpha " << color[3];
            std::vector<Half> gotHalves = r.halves, wantHalves = r.halves;
            t.overHalves(gotHalves.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            sk::kPortable.overHalves(wantHalves.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            EXPECT_EQ(gotHalves, wantHalves) << "over halves, alpha " << color[3];
        }
        for (float k : {0.0f, 1.2f, 3.0f}) {
            // The output has 8n bytes, as wide has 8n floats, while floats has only 4n: n counts
            // the pixels of the smaller row.
            std::vector<std::uint8_t> got(std::size_t(8 * n)), want(std::size_t(8 * n));
            t.addDoubledBytes(got.data(), r.wide.data(), r.floats.data(), n, k);
            sk::kPortable.addDoubledBytes(want.data(), r.wide.data(), r.floats.data(), n, k);
            EXPECT_EQ(got, want) << "add doubled, k=" << k;
            // Onto bytes, in place: the base is the output.
            for (std::size_t i = 0; i < got.size(); ++i) got[i] = want[i] = std::uint8_t(i * 37 + unsigned(n));
            // The output is also an input here, so both buffers had to be refilled with one
            // pattern first; otherwise a difference could come from the start values.
            t.addDoubledOntoBytes(got.data(), got.data(), r.floats.data(), n, k);
            sk::kPortable.addDoubledOntoBytes(want.data(), want.data(), r.floats.data(), n, k);
            EXPECT_EQ(got, want) << "add doubled onto bytes, k=" << k;
        }
        // The bloom's threshold, soft and hard, over bright, dark, zero and odd values.
        const float filters[][4] = {{1, 0.5f, 1, 0.25f / 0.5f}, {0.8f, 0.8f, 0, 0.25f / 0.00001f}, {0, -0.5f, 1, 0.5f}};
        std::vector<float> odd = r.floats;
        const float specials[] = {-0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.5f};
        // Steps of 5 keep i % 4 equal to the channel: -0 lands in the first, NaN in the second (i
        // = 5, pixel 1), infinity in the third and -1.5 in the fourth.
        for (std::size_t i = 0; i < odd.size(); i += 5) odd[i] = specials[i % 4];
        for (const auto& filter : filters) {
            std::vector<float> got(odd.size()), want(odd.size());
            t.prefilter(got.data(), odd.data(), n, filter);
            sk::kPortable.prefilter(want.data(), odd.data(), n, filter);
            EXPECT_TRUE(SameBits(got, want)) << "prefilter, threshold " << filter[0];
        }
        // Large enough for the streaming fill, from an odd pixel so the aligned start is found.
        std::vector<float> got(4 * (std::size_t(n) + 70000) + 4, -1), want = got;
        // The start is 4 floats, 16 bytes, into the buffer. The skipped pixel keeps its -1, so a
        // write before the start fails the comparison.
        t.fill(got.data() + 4, n + 70000, colors[2]);
        sk::kPortable.fill(want.data() + 4, n + 70000, colors[2]);
        EXPECT_TRUE(SameBits(got, want)) << "fill";
    }
}

// Every half (NaNs and infinities too) to floats, and floats from the whole range back: random
// bit patterns, the midpoints between neighbouring halves and a hair either side of them.
void ExpectSameConversions(const sk::Table& t) {
    std::vector<Half> halves(0x10000);
    for (std::size_t h = 0; h < halves.size(); ++h) halves[h] = Half(h);
    std::vector<float> got(halves.size()), want(halves.size());
    // The counts are in pixels of four values: 65536 halves are 16384 pixels.
    t.halvesToFloats(got.data(), halves.data(), int(halves.size() / 4));
    sk::kPortable.halvesToFloats(want.data(), halves.data(), int(halves.size() / 4));
    EXPECT_TRUE(SameBits(got, want)) << "halves to floats";

    std::vector<float> floats;
    std::mt19937 rng(5);
    for (int i = 0; i < 40000; ++i) floats.push_back(std::bit_cast<float>(std::uint32_t(rng())));
    // 0x7c00 is infinity, so both neighbours stay finite. The odd step makes h even and odd by
    // turns, so ties are met with the even half below and above.
    for (std::size_t h = 0; h + 1 < 0x7c00; h += 7) {
        const float mid = (FloatFromHalf(Half(h)) + FloatFromHalf(Half(h + 1))) / 2;
        floats.insert(floats.end(), {mid, -mid, std::nextafter(mid, 0.0f), std::nextafter(mid, 1e6f)});
    }
    // 58140 floats become 58143, and the count passed on, 58143 / 4, is still 14535 pixels.
    floats.resize(floats.size() / 4 * 4 + 3);  // and a tail: the last pixel is left out
    std::vector<Half> gotHalves(floats.size()), wantHalves(floats.size());
    t.floatsToHalves(gotHalves.data(), floats.data(), int(floats.size() / 4));
    sk::kPortable.floatsToHalves(wantHalves.data(), floats.data(), int(floats.size() / 4));
    EXPECT_EQ(gotHalves, wantHalves) << "floats to halves";
}

TEST(StageKernels, PortableHalfConversionsAreTheOneValueOnes) {
    // 65520 lies midway between the largest half, 65504, and 65536; 0x1p-25f and 0x3p-25f are 0.5
    // and 1.5 times the smallest half above zero.
    std::vector<float> floats{1.0f, 0.1f, 65520.0f, 0x1p-25f, -3.5f, 0x3p-25f, 2.6f, 0.0f};
    std::vector<Half> halves(floats.size());
    sk::kPortable.floatsToHalves(halves.data(), floats.data(), 2);
    for (std::size_t i = 0; i < floats.size(); ++i) EXPECT_EQ(halves[i], HalfFromFloat(floats[i])) << floats[i];
    std::vector<float> back(floats.size());
    sk::kPortable.halvesToFloats(back.data(), halves.data(), 2);
    // Compared with the halves, not with the first floats, since values such as 0.1 lose precision
    // on the way.
    for (std::size_t i = 0; i < floats.size(); ++i) EXPECT_EQ(back[i], FloatFromHalf(halves[i])) << floats[i];
}

TEST(StageKernels, Avx2LoopsGiveTheBitsOfThePortableOnes) {
    // The table pointer is null without AVX2, so the skip, which returns, must come before it is
    // dereferenced.
    if (!sk::Avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    ExpectSameAsPortable(*sk::Avx2());
    ExpectSameConversions(*sk::Avx2());
}

TEST(StageKernels, NeonLoopsGiveTheBitsOfThePortableOnes) {
    if (!sk::Neon()) GTEST_SKIP() << "not an arm64 build";
    ExpectSameAsPortable(*sk::Neon());
    ExpectSameConversions(*sk::Neon());
}

TEST(StageKernels, OverReplacesWithAnOpaqueColourAndKeepsUnderAClearOne) {
    std::vector<float> mixed{0.2f, 0.4f, 0.6f, 1}, dst{0.9f, 0.8f, 0.7f, 0.5f};
    const int zero = 0;
    const float none = 0, opaque[4] = {1, 1, 1, 1}, clear[4] = {1, 1, 1, 0};
    // Both indices and the weight are 0, so the one mixed pixel is used as it is. The clear colour
    // goes first because it must leave dst exactly as it was, ready for the opaque one.
    sk::Best().overFloat(dst.data(), mixed.data(), &zero, &zero, &none, 1, clear);
    EXPECT_EQ(dst, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.5f}));
    sk::Best().overFloat(dst.data(), mixed.data(), &zero, &zero, &none, 1, opaque);
    EXPECT_NEAR(dst[0], 0.2f, 1e-6f);
    EXPECT_NEAR(dst[2], 0.6f, 1e-6f);
    EXPECT_EQ(dst[3], 1.0f);
}

}  // namespace
