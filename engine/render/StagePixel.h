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

}  // namespace prelude::stagekernels
