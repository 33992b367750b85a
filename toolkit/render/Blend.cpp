#include "toolkit/render/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prelude {

Tint::Tint(Color k) {
    float v[4] = {k.r, k.g, k.b, k.a};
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

namespace {

inline Px Load(const std::uint8_t* p) {
    Px v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store(std::uint8_t* p, Px v) { std::memcpy(p, &v, 4); }

// The source's alpha as the weight of the source, made opaque, over the destination: a weight of
// 0 leaves the destination as it is and 256 replaces it, so no pixel needs a branch.
inline Px OverPixel(Px d, Px s) {
    Px a = s >> 24;
    return Lerp(d, s | 0xff000000u, a + (a >> 7));
}

#if defined(__SSE2__)
// The same arithmetic on 16-bit lanes, four pixels at a time: every product and sum stays below
// 65536, so the results are bit for bit those of Lerp.
inline __m128i LerpLanes(__m128i d, __m128i s, __m128i w) {
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_mullo_epi16(s, w)), 8);
}

inline __m128i AlphaWeights(__m128i s) {  // each pixel's alpha a as a + a/128 in all four lanes
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    return _mm_add_epi16(a, _mm_srli_epi16(a, 7));
}

// Two pixels in 16-bit lanes (already tinted) over two destination pixels.
inline __m128i OverLanes(__m128i d, __m128i s) {
    const __m128i opaque = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    return LerpLanes(d, _mm_or_si128(s, opaque), AlphaWeights(s));
}

template <bool kTinted>
inline void OverRow(std::uint8_t* dst, const std::uint8_t* src, int n, const Tint* tint) {
    const __m128i zero = _mm_setzero_si128();
    __m128i t = zero;
    if constexpr (kTinted) t = _mm_set_epi16(short(tint->c[3]), short(tint->c[2]), short(tint->c[1]), short(tint->c[0]),
                                             short(tint->c[3]), short(tint->c[2]), short(tint->c[1]), short(tint->c[0]));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
        __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        if constexpr (kTinted) {
            slo = _mm_srli_epi16(_mm_mullo_epi16(slo, t), 8);
            shi = _mm_srli_epi16(_mm_mullo_epi16(shi, t), 8);
        }
        __m128i lo = OverLanes(_mm_unpacklo_epi8(d, zero), slo), hi = OverLanes(_mm_unpackhi_epi8(d, zero), shi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i) {
        Px s = Load(src + 4 * i);
        if constexpr (kTinted) s = tint->Apply(s);
        Store(dst + 4 * i, OverPixel(Load(dst + 4 * i), s));
    }
}
#else
template <bool kTinted>
inline void OverRow(std::uint8_t* dst, const std::uint8_t* src, int n, const Tint* tint) {
    for (int i = 0; i < n; ++i) {
        Px s = Load(src + 4 * i);
        if constexpr (kTinted) s = tint->Apply(s);
        Store(dst + 4 * i, OverPixel(Load(dst + 4 * i), s));
    }
}
#endif

}  // namespace

namespace blend {

void Copy(std::uint8_t* dst, const std::uint8_t* src, int n) { std::memcpy(dst, src, std::size_t(n) * 4); }

void Over(std::uint8_t* dst, const std::uint8_t* src, int n) { OverRow<false>(dst, src, n, nullptr); }

void OverTinted(std::uint8_t* dst, const std::uint8_t* src, int n, const Tint& tint) { OverRow<true>(dst, src, n, &tint); }

void Coverage(std::uint8_t* dst, const std::uint8_t* coverage, int n, const Tint& tint) {
    const Px color = tint.Covered(0) | 0xff000000u;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
    const __m128i alphaWeight = _mm_set1_epi16(short(tint.c[3]));
    for (; i + 4 <= n; i += 4) {
        std::int32_t four;
        std::memcpy(&four, coverage + i, 4);
        __m128i a = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), alphaWeight), 8);
        __m128i w = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
        w = _mm_unpacklo_epi16(w, w);
        __m128i wlo = _mm_unpacklo_epi32(w, w), whi = _mm_unpackhi_epi32(w, w);
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
        __m128i lo = LerpLanes(_mm_unpacklo_epi8(d, zero), c, wlo), hi = LerpLanes(_mm_unpackhi_epi8(d, zero), c, whi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        Px a = Px(coverage[i] * tint.c[3] >> 8);
        Store(dst + 4 * i, Lerp(Load(dst + 4 * i), color, a + (a >> 7)));
    }
}

void Solid(std::uint8_t* dst, int n, Px color) {
    const Px a = color >> 24;
    if (a == 0) return;
    const Px opaque = color | 0xff000000u;
    if (a == 255) {
        for (int i = 0; i < n; ++i) Store(dst + 4 * i, opaque);
        return;
    }
    const Px w = a + (a >> 7);
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(opaque)), zero);
    const __m128i weight = _mm_set1_epi16(short(w));
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
        __m128i lo = LerpLanes(_mm_unpacklo_epi8(d, zero), c, weight), hi = LerpLanes(_mm_unpackhi_epi8(d, zero), c, weight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) Store(dst + 4 * i, Lerp(Load(dst + 4 * i), opaque, w));
}

}  // namespace blend

namespace {

// out[i] = Lerp(a, b, fraction of fx + i·stepX) for a run where both columns stay the same.
void LerpRun(Px* out, int n, Px a, Px b, std::int32_t fx, std::int32_t stepX) {
    if (a == b) {
        std::fill_n(out, n, a);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_unpacklo_epi8(_mm_set1_epi32(int(a)), zero), vb = _mm_unpacklo_epi8(_mm_set1_epi32(int(b)), zero);
    __m128i f = _mm_set_epi32(fx + 3 * stepX, fx + 2 * stepX, fx + stepX, fx);
    const __m128i step4 = _mm_set1_epi32(4 * stepX), byte = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4, f = _mm_add_epi32(f, step4)) {
        __m128i w = _mm_and_si128(_mm_srli_epi32(f, 8), byte);
        w = _mm_packs_epi32(w, w);
        w = _mm_unpacklo_epi16(w, w);
        __m128i lo = LerpLanes(va, vb, _mm_unpacklo_epi32(w, w)), hi = LerpLanes(va, vb, _mm_unpackhi_epi32(w, w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    fx += stepX * i;
#endif
    for (; i < n; ++i, fx += stepX) out[i] = Lerp(a, b, Px((fx >> 8) & 255));
}

}  // namespace

void StretchRow(Px* out, int n, const Px* columns, std::int32_t fx, std::int32_t stepX, int lo, int hi) {
    // Stretched wider than the source, neighbouring pixels share their two columns: each run of
    // them is one blend of two fixed colours.
    for (int i = 0; i < n;) {
        int ix = fx >> 16;
        int run = 1;
        if (stepX > 0 && stepX < 65536) {
            std::int64_t untilNext = ((std::int64_t(ix) + 1) << 16) - fx;
            run = int(std::min<std::int64_t>(n - i, (untilNext + stepX - 1) / stepX));
        }
        LerpRun(out + i, run, columns[std::clamp(ix, lo, hi)], columns[std::clamp(ix + 1, lo, hi)], fx, stepX);
        fx += stepX * run;
        i += run;
    }
}

void LerpRows(Px* out, const std::uint8_t* a, const std::uint8_t* b, int n, Px w) {
    if (w == 0) {
        std::memcpy(out, a, std::size_t(n) * 4);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(short(w));
    for (; i + 4 <= n; i += 4) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * i));
        __m128i lo = LerpLanes(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), weight);
        __m128i hi = LerpLanes(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), weight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) out[i] = Lerp(Load(a + 4 * i), Load(b + 4 * i), w);
}

void StretchTaps(StretchTap* taps, int n, std::int32_t fx, std::int32_t stepX, int lo, int hi) {
    for (int i = 0; i < n; ++i, fx += stepX) {
        int ix = fx >> 16;
        taps[i] = {std::clamp(ix, lo, hi), std::clamp(ix + 1, lo, hi), (fx >> 8) & 255};
    }
}

void StretchRow(Px* out, int n, const Px* columns, const StretchTap* taps) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const StretchTap* t = taps + i;
        __m128i va = _mm_set_epi32(int(columns[t[3].a]), int(columns[t[2].a]), int(columns[t[1].a]), int(columns[t[0].a]));
        __m128i vb = _mm_set_epi32(int(columns[t[3].b]), int(columns[t[2].b]), int(columns[t[1].b]), int(columns[t[0].b]));
        __m128i w = _mm_set_epi32(t[3].w, t[2].w, t[1].w, t[0].w);
        w = _mm_packs_epi32(w, w);
        w = _mm_unpacklo_epi16(w, w);
        __m128i lo = LerpLanes(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), _mm_unpacklo_epi32(w, w));
        __m128i hi = LerpLanes(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), _mm_unpackhi_epi32(w, w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) out[i] = Lerp(columns[taps[i].a], columns[taps[i].b], Px(taps[i].w));
}

}  // namespace prelude
