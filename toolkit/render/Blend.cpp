/*
 * Blends rows of pixels over the framebuffer and builds the rows of stretched pictures. The
 * portable loops form kPortable, and Best() settles once which table serves all callers. Solid,
 * LerpRows and StretchRow deal with their simple cases first and hand only the rest to that table.
 * Blending goes through Lerp, whose full weight is 256, so alphas of 0 to 255 are widened before
 * they serve as weights.
 */
#include "toolkit/render/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/render/BlendKernels.h"

namespace prelude {

Tint::Tint(Color k) {
    float v[4] = {k.r, k.g, k.b, k.a};
    // Full strength is 256 rather than 255, so that the shift by 8 in Apply gives a channel back
    // unchanged; 0.5 becomes 128, which turns 200 into 200 * 128 >> 8 = 100.
    for (int i = 0; i < 4; ++i) c[i] = int(std::lround(std::clamp(v[i], 0.0f, 1.0f) * 256));
    white = c[0] == 256 && c[1] == 256 && c[2] == 256 && c[3] == 256;
}

Px Tint::Apply(Px s) const {
    if (white) return s;
    Px out = 0;
    for (int i = 0; i < 4; ++i) out |= Px(std::min(255, int((s >> (8 * i)) & 0xff) * c[i] >> 8)) << (8 * i);
    return out;
}

Px Tint::Covered(int coverage) const {
    Px rgb = Px(std::min(255, c[0] * 255 >> 8)) | Px(std::min(255, c[1] * 255 >> 8)) << 8 | Px(std::min(255, c[2] * 255 >> 8)) << 16;
    return rgb | Px(coverage * c[3] >> 8) << 24;
}

namespace blendkernels {
namespace {

// The source's alpha as the weight of the source, made opaque, over the destination: a weight of
// 0 leaves the destination as it is and 256 replaces it, so no pixel needs a branch.
inline Px OverPixel(Px d, Px s) {
    Px a = s >> 24;
    // a >> 7 adds 1 from 128 upwards, so 255 becomes 256 and replaces the destination entirely,
    // while 0 stays 0. The source is made opaque so that the alpha channel blends to the usual
    // over result.
    return Lerp(d, s | 0xff000000u, a + (a >> 7));
}

void Over(std::uint8_t* dst, const std::uint8_t* src, int n) {
    for (int i = 0; i < n; ++i) Store(dst + 4 * i, OverPixel(Load(dst + 4 * i), Load(src + 4 * i)));
}

void OverTinted(std::uint8_t* dst, const std::uint8_t* src, int n, const Tint& tint) {
    for (int i = 0; i < n; ++i) Store(dst + 4 * i, OverPixel(Load(dst + 4 * i), tint.Apply(Load(src + 4 * i))));
}

void Coverage(std::uint8_t* dst, const std::uint8_t* coverage, int n, const Tint& tint) {
    // Only the colour is wanted here; the tint's alpha goes into the weight of each pixel instead.
    const Px color = tint.Covered(0) | 0xff000000u;
    for (int i = 0; i < n; ++i) {
        Px a = Px(coverage[i] * tint.c[3] >> 8);
        Store(dst + 4 * i, Lerp(Load(dst + 4 * i), color, a + (a >> 7)));
    }
}

void Solid(std::uint8_t* dst, int n, Px opaque, Px weight) {
    for (int i = 0; i < n; ++i) Store(dst + 4 * i, Lerp(Load(dst + 4 * i), opaque, weight));
}

void LerpRows(Px* out, const std::uint8_t* a, const std::uint8_t* b, int n, Px w) {
    for (int i = 0; i < n; ++i) out[i] = Lerp(Load(a + 4 * i), Load(b + 4 * i), w);
}

void LerpRun(Px* out, int n, Px a, Px b, std::int32_t fx, std::int32_t stepX) {
    for (int i = 0; i < n; ++i, fx += stepX) out[i] = Lerp(a, b, Px((fx >> 8) & 255));
}

void Stretch(Px* out, int n, const Px* columns, const std::int32_t* a, const std::int32_t* b, const std::int32_t* w) {
    for (int i = 0; i < n; ++i) out[i] = Lerp(columns[a[i]], columns[b[i]], Px(w[i]));
}

const Table& Best() {
    // Widest registers first. The static is initialised once, so later calls only read the
    // pointer.
    static const Table* best = Avx2() ? Avx2() : Sse2() ? Sse2() : Neon() ? Neon() : &kPortable;
    return *best;
}

}  // namespace

const Table kPortable{Over, OverTinted, Coverage, Solid, LerpRows, LerpRun, Stretch};

}  // namespace blendkernels

using blendkernels::Best;

namespace blend {

void Copy(std::uint8_t* dst, const std::uint8_t* src, int n) { std::memcpy(dst, src, std::size_t(n) * 4); }

void Over(std::uint8_t* dst, const std::uint8_t* src, int n) { Best().over(dst, src, n); }

void OverTinted(std::uint8_t* dst, const std::uint8_t* src, int n, const Tint& tint) { Best().overTinted(dst, src, n, tint); }

void Coverage(std::uint8_t* dst, const std::uint8_t* coverage, int n, const Tint& tint) { Best().coverage(dst, coverage, n, tint); }

void Solid(std::uint8_t* dst, int n, Px color) {
    const Px a = color >> 24;
    if (a == 0) return;
    const Px opaque = color | 0xff000000u;
    if (a == 255) {
        std::fill_n(reinterpret_cast<Px*>(dst), n, opaque);
        return;
    }
    // With 0 and 255 handled above, the weight stays within the 1..255 that the table's solid loop
    // expects: 1 gives 1 and 254 gives 255.
    Best().solid(dst, n, opaque, a + (a >> 7));
}

}  // namespace blend

void LerpRows(Px* out, const std::uint8_t* a, const std::uint8_t* b, int n, Px w) {
    // At weight 0 the result is row a exactly, and row b is not read.
    if (w == 0) std::memcpy(out, a, std::size_t(n) * 4);
    else Best().lerpRows(out, a, b, n, w);
}

void StretchRow(Px* out, int n, const Px* columns, std::int32_t fx, std::int32_t stepX, int lo, int hi) {
    // Stretched wider than the source, neighbouring pixels share their two columns: each run of
    // them is one blend of two fixed colours.
    for (int i = 0; i < n;) {
        int ix = fx >> 16;
        int run = 1;
        if (stepX > 0 && stepX < 65536) {
            // Distance in 16.16 units to the next whole column, in 64 bits because the column
            // after 32767 would not fit in 32. Dividing with rounding up gives the pixels left in
            // this one: fx = 98304 with stepX = 16384 leaves 32768, a run of 2. The result is at
            // least 1, so the loop always advances.
            std::int64_t untilNext = ((std::int64_t(ix) + 1) << 16) - fx;
            run = int(std::min<std::int64_t>(n - i, (untilNext + stepX - 1) / stepX));
        }
        Px a = columns[std::clamp(ix, lo, hi)], b = columns[std::clamp(ix + 1, lo, hi)];
        // Equal colours need no blending; this also covers positions beyond lo or hi, where both
        // indices clamp to the same column.
        if (a == b) std::fill_n(out + i, run, a);
        else Best().lerpRun(out + i, run, a, b, fx, stepX);
        fx += stepX * run;
        i += run;
    }
}

void StretchTaps::Make(int n, std::int32_t fx, std::int32_t stepX, int lo, int hi) {
    a.resize(std::size_t(n));
    b.resize(std::size_t(n));
    w.resize(std::size_t(n));
    for (std::size_t i = 0; i < std::size_t(n); ++i, fx += stepX) {
        int ix = fx >> 16;
        a[i] = std::clamp(ix, lo, hi);
        b[i] = std::clamp(ix + 1, lo, hi);
        // The top 8 bits of the fraction, the same weight LerpRun works out, so fx = 98304 gives
        // 128, halfway between columns 1 and 2.
        w[i] = (fx >> 8) & 255;
    }
}

void StretchRow(Px* out, int n, const Px* columns, const StretchTaps& taps) {
    Best().stretch(out, n, columns, taps.a.data(), taps.b.data(), taps.w.data());
}

}  // namespace prelude
