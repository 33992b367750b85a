#include "engine/render/StageKernels.h"

#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>

#include "engine/render/Float4.h"
#include "engine/render/StagePixel.h"

// On arm64 Float4 is one NEON register, so the portable loops already blend (and threshold) a
// pixel an instruction; what NEON adds is converting halves in one instruction each way (rounded to
// nearest even under the default rounding mode, as HalfFromFloat does).
namespace prelude::stagekernels {
namespace {

inline Float4 FromHalves(const Half* p) { return Float4(vcvt_f32_f16(vreinterpret_f16_u16(vld1_u16(p)))); }
inline void StoreHalves(Half* p, Float4 c) { vst1_u16(p, vreinterpret_u16_f16(vcvt_f16_f32(c.v))); }

void OverHalves(Half* dst, const float* mixed, const int* first, const int* second, const float* weight, int n, const float* color) {
    const Float4 k = Float4::Load(color);
    for (int i = 0; i < n; ++i)
        StoreHalves(dst + 4 * i, Over(FromHalves(dst + 4 * i), Tap(mixed, first[i], second[i], weight[i]) * k));
}

void HalvesToFloats(float* out, const Half* in, int n) {
    for (int i = 0; i < n; ++i) FromHalves(in + 4 * i).Store(out + 4 * i);
}

void FloatsToHalves(Half* out, const float* in, int n) {
    for (int i = 0; i < n; ++i) StoreHalves(out + 4 * i, Float4::Load(in + 4 * i));
}

}  // namespace

const Table* Neon() {
    static const Table table{kPortable.mixRows,   kPortable.overFloat, kPortable.overBytes, OverHalves,     kPortable.fill,
                             kPortable.addDoubledBytes, kPortable.addDoubledOntoBytes, kPortable.prefilter, HalvesToFloats,
                             FloatsToHalves};
    return &table;
}

}  // namespace prelude::stagekernels

#else

namespace prelude::stagekernels {
const Table* Neon() { return nullptr; }
}  // namespace prelude::stagekernels

#endif
