#include "engine/render/StageKernels.h"

#include "engine/render/Float4.h"

namespace prelude::stagekernels {
namespace {

// Straight-alpha "over": the colour by its alpha over what is there. Opaque colours replace.
inline Float4 Over(Float4 dst, Float4 src) {
    const Float4 a = src.Splat<3>();
    const Float4 rgb = dst + (src - dst) * a;
    const Float4 alpha = a + dst.Splat<3>() * (Float4(1.0f) - a);
    return Float4::Select<8>(rgb, alpha);
}

inline Float4 Tap(const float* mixed, int first, int second, float weight) {
    const Float4 a = Float4::Load(mixed + 4 * first), b = Float4::Load(mixed + 4 * second);
    return a + (b - a) * Float4(weight);
}

void MixRows(float* out, const std::uint8_t* a, const std::uint8_t* b, int n, float w) {
    const Float4 weight(w);
    for (int i = 0; i < n; ++i) {
        const Float4 top = Float4::FromBytes(a + 4 * i), bottom = Float4::FromBytes(b + 4 * i);
        (top + (bottom - top) * weight).Store(out + 4 * i);
    }
}

void OverFloat(float* dst, const float* mixed, const int* first, const int* second, const float* weight, int n, const float* color) {
    const Float4 k = Float4::Load(color);
    for (int i = 0; i < n; ++i)
        Over(Float4::Load(dst + 4 * i), Tap(mixed, first[i], second[i], weight[i]) * k).Store(dst + 4 * i);
}

void OverBytes(std::uint8_t* dst, const float* mixed, const int* first, const int* second, const float* weight, int n,
               const float* color) {
    const Float4 k = Float4::Load(color);
    for (int i = 0; i < n; ++i)
        Over(Float4::FromBytes(dst + 4 * i), Tap(mixed, first[i], second[i], weight[i]) * k).StoreBytes(dst + 4 * i);
}

void Fill(float* dst, int n, const float* color) {
    const Float4 c = Float4::Load(color);
    for (int i = 0; i < n; ++i) c.Store(dst + 4 * i);
}

}  // namespace

const Table kPortable{MixRows, OverFloat, OverBytes, Fill};

const Table& Best() {
    static const Table* best = Avx2() ? Avx2() : &kPortable;
    return *best;
}

}  // namespace prelude::stagekernels
