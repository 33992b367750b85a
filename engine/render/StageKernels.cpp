/*
 * The portable row loops, one RGBA pixel per Float4, and the choice between tables. MixRows blends
 * two source rows into a float row; an Over loop then taps that row across, multiplies by the
 * colour and blends onto the destination in its own format. The AVX2 loops pass their leftover
 * pixels to kPortable, so arithmetic changed here must change there too, or pixels of one row
 * would disagree.
 */
#include "engine/render/StageKernels.h"

#include "engine/render/Float4.h"
#include "engine/render/StagePixel.h"

namespace prelude::stagekernels {
namespace {

// Bytes 51 and 255 at w = 0.25 give 0.2 + 0.8 × 0.25 = 0.4, left as a float so that nothing is
// rounded to 8 bits before the final store.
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

inline Float4 FromHalves(const Half* p) { return {FloatFromHalf(p[0]), FloatFromHalf(p[1]), FloatFromHalf(p[2]), FloatFromHalf(p[3])}; }

inline void StoreHalves(Half* p, Float4 c) {
    for (int i = 0; i < 4; ++i) p[i] = HalfFromFloat(c[i]);
}

void OverHalves(Half* dst, const float* mixed, const int* first, const int* second, const float* weight, int n, const float* color) {
    const Float4 k = Float4::Load(color);
    for (int i = 0; i < n; ++i)
        StoreHalves(dst + 4 * i, Over(FromHalves(dst + 4 * i), Tap(mixed, first[i], second[i], weight[i]) * k));
}

inline Float4 LoadBase(const float* p) { return Float4::Load(p); }
inline Float4 LoadBase(const std::uint8_t* p) { return Float4::FromBytes(p); }

template <class Base>
void AddDoubled(std::uint8_t* out, const Base* base, const float* row, int width, float k) {
    const Float4 scale(k);
    for (int i = 0; i < width; ++i) {
        Float4 left, right;
        DoubledPair(row, i, width, left, right);
        // Source pixel 3 covers channels 24 to 31, output pixels 6 and 7. Each turn writes just
        // the two pixels it has read, so base may be out.
        const Float4 baseLeft = LoadBase(base + 8 * i), baseRight = LoadBase(base + 8 * i + 4);
        (baseLeft + left * scale).StoreBytes(out + 8 * i);
        (baseRight + right * scale).StoreBytes(out + 8 * i + 4);
    }
}

// Scales a pixel by the share of its brightness that passes: with threshold 1 and no knee,
// brightness 2 keeps half its colour. Alpha comes out 0.
void Prefilter(float* out, const float* in, int n, const float* filter) {
    for (int i = 0; i < n; ++i) Prefiltered(Float4::Load(in + 4 * i), filter).Store(out + 4 * i);
}

void HalvesToFloats(float* out, const Half* in, int n) {
    for (int i = 0; i < 4 * n; ++i) out[i] = FloatFromHalf(in[i]);
}

void FloatsToHalves(Half* out, const float* in, int n) {
    for (int i = 0; i < 4 * n; ++i) out[i] = HalfFromFloat(in[i]);
}

void Fill(float* dst, int n, const float* color) {
    const Float4 c = Float4::Load(color);
    for (int i = 0; i < n; ++i) c.Store(dst + 4 * i);
}

}  // namespace

const Table kPortable{MixRows,         OverFloat,          OverBytes, OverHalves,     Fill, AddDoubled<float>, AddDoubled<std::uint8_t>,
                      Prefilter,       HalvesToFloats,     FloatsToHalves};

// Chosen at the first call and then kept; the portable table serves when both others are null.
const Table& Best() {
    static const Table* best = Avx2() ? Avx2() : Neon() ? Neon() : &kPortable;
    return *best;
}

}  // namespace prelude::stagekernels
