/*
 * Checks EaseValue from several sides. One table pins chosen points of the curves, and other tests
 * cover the exact ends, the clamping of progress and the fallback for unset or unknown numbers.
 * Further tests hold the curves of a family against each other, so an error missed at a listed
 * point can still show as a broken relation. The numbering test ties the enumerators to the order
 * of the shared table kAll, which the test of the ends also walks.
 */
#include "tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace prelude {
namespace {

// Listed in numeric order, because NumberingIsStable compares each entry with its index. An ease
// put in the middle would shift the later ones and so fail there.
constexpr Ease kAll[] = {
    Ease::Unset,     Ease::Linear,     Ease::InSine,       Ease::OutSine,    Ease::InOutSine, Ease::InQuad,
    Ease::OutQuad,   Ease::InOutQuad,  Ease::InCubic,      Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart,
    Ease::OutQuart,  Ease::InOutQuart, Ease::InQuint,      Ease::OutQuint,   Ease::InOutQuint, Ease::InExpo,
    Ease::OutExpo,   Ease::InOutExpo,  Ease::InCirc,       Ease::OutCirc,    Ease::InOutCirc,  Ease::InElastic,
    Ease::OutElastic, Ease::InOutElastic, Ease::InBack,    Ease::OutBack,    Ease::InOutBack,  Ease::InBounce,
    Ease::OutBounce, Ease::InOutBounce,
};

// Templates store eases as numbers, so the numbering is a data format.
TEST(Ease, NumberingIsStable) {
    for (int i = 0; i < static_cast<int>(std::size(kAll)); ++i) {
        EXPECT_EQ(static_cast<int>(kAll[i]), i);
    }
    // The loop would still pass if the enum and kAll were reordered together. These fixed numbers
    // catch that.
    EXPECT_EQ(static_cast<int>(Ease::InOutQuad), 7);
    EXPECT_EQ(static_cast<int>(Ease::InCubic), 8);
    EXPECT_EQ(static_cast<int>(Ease::InElastic), 23);
    EXPECT_EQ(static_cast<int>(Ease::InOutBounce), 31);
}

TEST(Ease, ValuesAtChosenPoints) {
    struct Row {
        Ease ease;
        float t;
        float expected;
    };
    // Curves made of pieces get points in different pieces. OutBounce has its arcs split at
    // 1/2.75, 2/2.75 and 2.5/2.75, about 0.364, 0.727 and 0.909, so 0.2, 0.5, 0.8 and 0.95 reach
    // one arc each.
    const std::vector<Row> rows = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 0.29289322f},
        {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InOutQuint, 0.25f, 0.015625f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 0.13397460f},
        {Ease::OutCirc, 0.5f, 0.86602540f},
        {Ease::InElastic, 0.3f, -0.00390625f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.25f, 0.01196944f},
        {Ease::InOutElastic, 0.75f, 0.98803056f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.25f, -0.09968184f},
        {Ease::OutBounce, 0.2f, 0.3025f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.8f, 0.94f},
        {Ease::OutBounce, 0.95f, 0.98453125f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(EaseValue(row.ease, row.t), row.expected, 2e-6f)
            << "ease " << static_cast<int>(row.ease) << " at " << row.t;
    }
}

TEST(Ease, EndsAreExactAndProgressIsClamped) {
    for (Ease ease : kAll) {
        SCOPED_TRACE(static_cast<int>(ease));
        // Compared exactly, with no tolerance: a curve that ends at 0.9999 would leave a tweened
        // value just short of its goal.
        EXPECT_EQ(EaseValue(ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(ease, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(ease, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(ease, 1.5f), 1.0f);
        // NaN fails ordinary range comparisons, so a plain clamp can let it through. It has to
        // count as no progress.
        EXPECT_EQ(EaseValue(ease, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    }
}

TEST(Ease, UnsetAndUnknownNumbersUseTheDefault) {
    for (float t : {0.1f, 0.5f, 0.9f}) {
        EXPECT_EQ(EaseValue(Ease::Unset, t), EaseValue(kDefaultEase, t));
        // One number above the enum's range and one below it, so a check of a single bound is not
        // enough.
        EXPECT_EQ(EaseValue(static_cast<Ease>(99), t), EaseValue(kDefaultEase, t));
        EXPECT_EQ(EaseValue(static_cast<Ease>(-1), t), EaseValue(kDefaultEase, t));
    }
    // The comparisons above hold whatever kDefaultEase is, so this fixes the curve itself: 1 - 0.5
    // * 0.5 = 0.75.
    EXPECT_EQ(EaseValue(Ease::Unset, 0.5f), 0.75f);  // OutQuad
}

// Out is In mirrored, and for the families without a retuned in-out variant InOut is In squeezed
// into each half: a wrong constant or sign in one curve breaks its family's relation.
TEST(Ease, FamiliesAreMirrorImages) {
    struct Family {
        Ease in, out, inOut;
        bool inOutFromIn;  // Elastic and Back change period and overshoot for in-out
    };
    const std::vector<Family> families = {
        {Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
        {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
        {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
        {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
        {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},
        {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
        {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
        {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
        {Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
        {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(static_cast<int>(f.in));
        // Samples run 0.05, 0.15 up to 0.95, which keeps them off both ends and off the seam at
        // 0.5.
        for (float t = 0.05f; t < 1.0f; t += 0.1f) {
            EXPECT_NEAR(EaseValue(f.out, t), 1.0f - EaseValue(f.in, 1.0f - t), 1e-5f) << t;
            if (!f.inOutFromIn) continue;
            // For InOutQuad, t = 0.25 gives InQuad(0.5) / 2 = 0.125, and t = 0.75 gives 1 -
            // InQuad(0.5) / 2 = 0.875.
            const float expected = t < 0.5f ? EaseValue(f.in, 2 * t) / 2 : 1.0f - EaseValue(f.in, 2 - 2 * t) / 2;
            EXPECT_NEAR(EaseValue(f.inOut, t), expected, 1e-5f) << t;
        }
    }
}

TEST(Ease, BackOvershootsByTenPercent) {
    float peak = 0;
    // Searches 1001 samples for the highest value, as the place of the peak is not known here. The
    // curve is flat near its top, so the step of 0.001 costs far less than the tolerance.
    for (int i = 0; i <= 1000; ++i) peak = std::max(peak, EaseValue(Ease::OutBack, i / 1000.0f));
    EXPECT_NEAR(peak, 1.1f, 1e-3f);
}

}  // namespace
}  // namespace prelude
