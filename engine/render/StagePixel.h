#pragma once
#include "engine/render/Float4.h"

namespace prelude::stagekernels {

// Straight-alpha "over": the colour by its alpha over what is there.
inline Float4 Over(Float4 dst, Float4 src) {
    const Float4 a = src.Splat<3>();
    const Float4 rgb = dst + (src - dst) * a;
    const Float4 alpha = a + dst.Splat<3>() * (Float4(1.0f) - a);
    return Float4::Select<8>(rgb, alpha);
}

// Columns `first` and `second` of a mixed row, blended by `weight`.
inline Float4 Tap(const float* mixed, int first, int second, float weight) {
    const Float4 a = Float4::Load(mixed + 4 * first), b = Float4::Load(mixed + 4 * second);
    return a + (b - a) * Float4(weight);
}

// Output pixels 2i and 2i + 1 of a row enlarged to twice its width: 3/4 of source pixel i and 1/4
// of its neighbour on that side (the edges clamp).
inline void DoubledPair(const float* row, int i, int width, Float4& left, Float4& right) {
    const Float4 centre = Float4::Load(row + 4 * i) * Float4(0.75f), far(0.25f);
    left = centre + Float4::Load(row + 4 * (i > 0 ? i - 1 : 0)) * far;
    right = centre + Float4::Load(row + 4 * (i + 1 < width ? i + 1 : width - 1)) * far;
}

// The bloom's threshold: what is brighter than filter[0] is kept, with a quadratic knee below it
// (from filter[1], filter[2] wide, scaled by filter[3]) so that bloom fades in rather than
// switching on at one brightness. The result carries no alpha.
inline Float4 Prefiltered(Float4 c, const float* filter) {
    const Float4 threshold(filter[0]), kneeStart(filter[1]), kneeWidth(filter[2]), kneeScale(filter[3]);
    const Float4 brightness = c.MaxRgb();
    Float4 soft = Min(Max(brightness - kneeStart, Float4(0.0f)), kneeWidth);
    soft = soft * soft * kneeScale;
    const Float4 contribution = Max(Max(soft, brightness - threshold), Float4(0.0f));
    return Float4::Select<8>(c * (contribution / Max(brightness, Float4(0.00001f))), Float4(0.0f));
}

}  // namespace prelude::stagekernels
