// The row loops, however the compiler vectorised them for this processor, give the bits of the
// same arithmetic done one float at a time with every product rounded on its own: a picture
// comes out the same on every processor, fused multiply-add or not.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/render/RowMath.h"

using namespace prelude;

namespace {

// Each product stored before it is added, so that nothing may fuse the two.
float Product(float a, float b) {
    volatile float p = a * b;
    return p;
}

struct RowData {
    std::vector<float> a, b, c;
    explicit RowData(int n) {
        std::mt19937 rng(unsigned(n) * 40503u + 1);
        std::uniform_real_distribution<float> value(-4.0f, 4.0f);
        // One float past the start: the loops take rows at any alignment.
        for (auto* row : {&a, &b, &c}) {
            row->resize(n + 1);
            for (float& x : *row) x = value(rng);
        }
    }
};

void ExpectSameBits(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0) << what;
}

}  // namespace

TEST(RowMath, EveryLoopGivesTheBitsOfOneFloatAtATime) {
    const float wa = 0.3f, wb = 0.7f, k = 1.37f;
    for (int n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33, 100}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        RowData r(n);
        const float *a = r.a.data() + 1, *b = r.b.data() + 1;
        std::vector<float> got(n), want(n);

        rowmath::Add(got.data(), a, b, n);
        for (int i = 0; i < n; ++i) want[i] = a[i] + b[i];
        ExpectSameBits(got, want, "add");

        rowmath::Mix(got.data(), a, wa, b, wb, n);
        for (int i = 0; i < n; ++i) want[i] = Product(a[i], wa) + Product(b[i], wb);
        ExpectSameBits(got, want, "mix");

        rowmath::MulAdd(got.data(), a, b, k, n);
        for (int i = 0; i < n; ++i) want[i] = a[i] + Product(b[i], k);
        ExpectSameBits(got, want, "mul-add");

        std::vector<float> inPlace(a, a + n);
        rowmath::MulAdd(inPlace.data(), inPlace.data(), b, k, n);
        ExpectSameBits(inPlace, want, "mul-add in place");

        std::vector<float> sum(n), pair(r.c.begin() + 1, r.c.end()), wantSum(n), wantPair(n);
        for (int i = 0; i < n; ++i) {
            wantPair[i] = a[i] + b[i];
            wantSum[i] = pair[i] + wantPair[i];
        }
        rowmath::AddPairs(sum.data(), pair.data(), a, b, n);
        ExpectSameBits(sum, wantSum, "pair sums");
        ExpectSameBits(pair, wantPair, "pairs");
    }
}
