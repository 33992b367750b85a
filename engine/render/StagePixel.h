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

}  // namespace prelude::stagekernels
