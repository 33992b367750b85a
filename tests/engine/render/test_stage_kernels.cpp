#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/render/StageKernels.h"

using namespace prelude;
namespace sk = prelude::stagekernels;

namespace {

// Random rows with the edges of the ranges mixed in: clear and opaque alpha, black and white,
// colours above white (what an HDR picture holds) and the 8-bit values where rounding turns.
struct Rows {
    std::vector<std::uint8_t> a, b, bytes;
    std::vector<float> floats, mixed;
    std::vector<int> first, second;
    std::vector<float> weight;

    Rows(int n, unsigned seed) {
        std::mt19937 rng(seed);
        auto byte = [&] {
            static const std::uint8_t edges[] = {0, 1, 127, 128, 254, 255};
            return rng() % 3 == 0 ? edges[rng() % 6] : std::uint8_t(rng());
        };
        auto value = [&] {
            static const float edges[] = {0, 1, 0.5f, 2.6f, 1.0f / 255};
            return rng() % 3 == 0 ? edges[rng() % 5] : float(rng() % 10000) / 4000.0f;
        };
        for (int i = 0; i < 4 * n; ++i) a.push_back(byte()), b.push_back(byte()), bytes.push_back(byte()), floats.push_back(value());
        constexpr int kColumns = 24;
        for (int i = 0; i < 4 * kColumns; ++i) mixed.push_back(value());
        for (int i = 0; i < n; ++i) {
            first.push_back(int(rng() % (kColumns - 1)));
            second.push_back(first.back() + int(rng() % 2));
            weight.push_back(rng() % 4 == 0 ? 0.0f : float(rng() % 256) / 256.0f);
        }
    }
};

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
            std::vector<float> got = r.floats, want = r.floats;
            t.overFloat(got.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            sk::kPortable.overFloat(want.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            EXPECT_TRUE(SameBits(got, want)) << "over floats, alpha " << color[3];
            std::vector<std::uint8_t> gotBytes = r.bytes, wantBytes = r.bytes;
            t.overBytes(gotBytes.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            sk::kPortable.overBytes(wantBytes.data(), r.mixed.data(), r.first.data(), r.second.data(), r.weight.data(), n, color);
            EXPECT_EQ(gotBytes, wantBytes) << "over bytes, alpha " << color[3];
        }
        // Large enough for the streaming fill, from an odd pixel so the aligned start is found.
        std::vector<float> got(4 * (std::size_t(n) + 70000) + 4, -1), want = got;
        t.fill(got.data() + 4, n + 70000, colors[2]);
        sk::kPortable.fill(want.data() + 4, n + 70000, colors[2]);
        EXPECT_TRUE(SameBits(got, want)) << "fill";
    }
}

TEST(StageKernels, Avx2LoopsGiveTheBitsOfThePortableOnes) {
    if (!sk::Avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    ExpectSameAsPortable(*sk::Avx2());
}

TEST(StageKernels, OverReplacesWithAnOpaqueColourAndKeepsUnderAClearOne) {
    std::vector<float> mixed{0.2f, 0.4f, 0.6f, 1}, dst{0.9f, 0.8f, 0.7f, 0.5f};
    const int zero = 0;
    const float none = 0, opaque[4] = {1, 1, 1, 1}, clear[4] = {1, 1, 1, 0};
    sk::Best().overFloat(dst.data(), mixed.data(), &zero, &zero, &none, 1, clear);
    EXPECT_EQ(dst, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.5f}));
    sk::Best().overFloat(dst.data(), mixed.data(), &zero, &zero, &none, 1, opaque);
    EXPECT_NEAR(dst[0], 0.2f, 1e-6f);
    EXPECT_NEAR(dst[2], 0.6f, 1e-6f);
    EXPECT_EQ(dst[3], 1.0f);
}

}  // namespace
