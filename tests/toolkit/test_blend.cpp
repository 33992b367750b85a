/*
 * Checks that the SSE2, NEON and AVX2 blend kernels write the same bytes as the portable ones.
 * Each test asks for one table and skips when the getter returns null; otherwise
 * ExpectSameAsPortable takes it through a list of row lengths. For a length it fills one Rows with
 * seeded random data, then runs a kernel from both tables on separate copies of the same
 * destination row and compares the copies whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "toolkit/render/BlendKernels.h"

using namespace prelude;
namespace bk = prelude::blendkernels;

namespace {

struct Rows {
    std::vector<std::uint8_t> a, b, coverage;
    std::vector<std::int32_t> tapA, tapB, tapW;
    std::vector<Px> columns;

    // The caller derives the seed from n, so a failing length fails again with the same bytes.
    explicit Rows(int n, unsigned seed) {
        std::mt19937 rng(seed);
        auto byte = [&] {
            // The edges of the range are where rounding and the opaque and clear shortcuts differ.
            static const std::uint8_t edges[] = {0, 1, 127, 128, 254, 255};
            return rng() % 3 == 0 ? edges[rng() % 6] : std::uint8_t(rng());
        };
        for (int i = 0; i < 4 * n; ++i) a.push_back(byte()), b.push_back(byte());
        for (int i = 0; i < n; ++i) coverage.push_back(byte());
        for (int i = 0; i < 16; ++i) columns.push_back(Px(rng()));
        for (int i = 0; i < n; ++i) {
            // tapA is at most 14 and tapB is tapA or one more, so both index inside the 16
            // columns.
            tapA.push_back(int(rng() % 15));
            tapB.push_back(tapA.back() + int(rng() % 2));
            tapW.push_back(byte());
        }
    }
};

// Every vector loop gives the bits of the one-pixel loop, at every length (so tails too).
void ExpectSameAsPortable(const bk::Table& t) {
    const Tint tints[] = {Tint({1, 1, 1, 1}), Tint({0.5f, 0.25f, 1, 0.7f}), Tint({0, 0, 0, 0}), Tint({1, 0.9f, 0.1f, 1})};
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        Rows r(n, unsigned(n) * 7919u);
        // Both runs start from r.a, so kernels that blend onto the destination see the same
        // background. At n = 0 the vectors are empty and the kernels are still called.
        auto same = [&](const char* what, auto run) {
            std::vector<std::uint8_t> got = r.a, want = r.a;
            run(t, got.data());
            run(bk::kPortable, want.data());
            EXPECT_EQ(got, want) << what;
        };
        same("over", [&](const bk::Table& k, std::uint8_t* d) { k.over(d, r.b.data(), n); });
        for (const Tint& tint : tints) {
            same("tinted", [&](const bk::Table& k, std::uint8_t* d) { k.overTinted(d, r.b.data(), n, tint); });
            same("coverage", [&](const bk::Table& k, std::uint8_t* d) { k.coverage(d, r.coverage.data(), n, tint); });
        }
        for (Px w : {1u, 2u, 128u, 255u}) {
            same("solid", [&](const bk::Table& k, std::uint8_t* d) { k.solid(d, n, 0xff3080c0u, w); });
            // The output is a copy of r.a, so writing it does not disturb the source row being
            // read.
            same("rows", [&](const bk::Table& k, std::uint8_t* d) { k.lerpRows(reinterpret_cast<Px*>(d), r.a.data(), r.b.data(), n, w); });
        }
        for (std::int32_t step : {3000, 40000, -5000}) {
            same("run", [&](const bk::Table& k, std::uint8_t* d) { k.lerpRun(reinterpret_cast<Px*>(d), n, 0x10ff2080u, 0xf0004020u, -70000, step); });
        }
        same("stretch", [&](const bk::Table& k, std::uint8_t* d) {
            k.stretch(reinterpret_cast<Px*>(d), n, r.columns.data(), r.tapA.data(), r.tapB.data(), r.tapW.data());
        });
    }
}

}  // namespace

TEST(Blend, Sse2LoopsGiveTheBitsOfThePortableOnes) {
    if (!bk::Sse2()) GTEST_SKIP() << "no SSE2 here";
    ExpectSameAsPortable(*bk::Sse2());
}

TEST(Blend, NeonLoopsGiveTheBitsOfThePortableOnes) {
    if (!bk::Neon()) GTEST_SKIP() << "no NEON here";
    ExpectSameAsPortable(*bk::Neon());
}

TEST(Blend, Avx2LoopsGiveTheBitsOfThePortableOnes) {
    if (!bk::Avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    ExpectSameAsPortable(*bk::Avx2());
}
