/*
 * Supplies pixel blending with its vector operations twice, on 128-bit registers and on 256-bit
 * ones, each time as a struct S with the same member names. BlendSimd.inc is included inside both
 * namespaces, so one source picks up the S beside it and gives a kTable for that width. Packed
 * 8-bit pixels are widened by Lo8 and Hi8, worked on in 16-bit lanes and narrowed again by Pack.
 * Sse2 and Avx2 hand out the tables, or null where the build or the processor has none.
 */
#include "toolkit/render/BlendKernels.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>

namespace prelude::blendkernels {

// Each pixel's coverage times the tint's alpha, as the weight a + a/128, from the coverage bytes
// in the low lanes of `bytes`.
inline __m128i CoverageWeights128(__m128i bytes, short alpha) {
    // The product must fit 16 unsigned bits, so alpha may be at most 257. Coverage 255 with alpha
    // 256 gives 65280, shifted to 255.
    __m128i a = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_set1_epi16(alpha)), 8);
    // Makes up for the division by 256 instead of 255: 255 becomes 255 + 1 = 256, a full weight,
    // while values below 128 stay as they are.
    return _mm_add_epi16(a, _mm_srli_epi16(a, 7));
}

namespace sse2 {
// A member added or changed here needs its twin in avx2::S, since the same included code is
// compiled against both.
struct S {
    using V = __m128i;
    static constexpr int kPixels = 4;
    static V Zero() { return _mm_setzero_si128(); }
    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static __m128i LoadBytes(const std::uint8_t* p) {  // kPixels bytes
        std::int32_t v;
        // Copying through an integer reads exactly four bytes and puts no alignment demand on p.
        __builtin_memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
    static __m128i CoverageWeights(const std::uint8_t* p, short alpha) { return CoverageWeights128(LoadBytes(p), alpha); }
    static V Set1x32(Px v) { return _mm_set1_epi32(int(v)); }
    static V Set16(short v) { return _mm_set1_epi16(v); }
    // The intrinsic takes the highest lane first, so c[0] lands in lane 0 and c[3] in lane 3, the
    // one BroadcastAlpha reads; the four values repeat for the second pixel.
    static V Tint16(const int* c) {
        return _mm_set_epi16(short(c[3]), short(c[2]), short(c[1]), short(c[0]), short(c[3]), short(c[2]), short(c[1]), short(c[0]));
    }
    static V Lo8(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V Hi8(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    // Undoes Lo8 and Hi8. Lanes are read as signed and clamped to 0..255: 300 becomes 255, and
    // 0x8000 or more counts as negative and becomes 0.
    static V Pack(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Shr16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Shr32(V a, int n) { return _mm_srli_epi32(a, n); }
    // Selector 0xff picks lane 3 four times; each shuffle handles one of the two widened pixels.
    static V BroadcastAlpha(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff); }
    static V OpaqueAlpha() { return _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0); }
    static V Ramp32(std::int32_t f, std::int32_t step) { return _mm_set_epi32(f + 3 * step, f + 2 * step, f + step, f); }
    // Saturates to signed 16 bits, so 70000 would become 32767. The four results sit in the low
    // lanes, where Spread reads them.
    static __m128i Narrow32(V v) { return _mm_packs_epi32(v, v); }
    // kPixels 16-bit weights, each spread over the four lanes of its pixel in the Lo8 / Hi8 halves.
    static void Spread(__m128i w, V& lo, V& hi) {
        // Weights a b c d become aabbccdd here, then aaaabbbb in lo and ccccdddd in hi.
        __m128i q = _mm_unpacklo_epi16(w, w);
        lo = _mm_unpacklo_epi32(q, q);
        hi = _mm_unpackhi_epi32(q, q);
    }
    static V Gather(const Px* base, const std::int32_t* i) {
        // SSE2 has no gather instruction, so the four pixels are fetched one by one; the indices
        // count pixels, not bytes.
        return _mm_set_epi32(int(base[i[3]]), int(base[i[2]]), int(base[i[1]]), int(base[i[0]]));
    }
};
#include "toolkit/render/BlendSimd.inc"
}  // namespace sse2

// Needs no processor check, as this branch is compiled only where SSE2 is part of the target.
const Table* Sse2() { return &sse2::kTable; }

// Compiled for AVX2 here alone and used only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
struct S {
    using V = __m256i;
    static constexpr int kPixels = 8;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    // Reads eight bytes, one per pixel, and clears the upper half.
    static __m128i LoadBytes(const std::uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static __m128i CoverageWeights(const std::uint8_t* p, short alpha) { return CoverageWeights128(LoadBytes(p), alpha); }
    static V Set1x32(Px v) { return _mm256_set1_epi32(int(v)); }
    static V Set16(short v) { return _mm256_set1_epi16(v); }
    static V Tint16(const int* c) {
        __m128i t = _mm_set_epi16(short(c[3]), short(c[2]), short(c[1]), short(c[0]), short(c[3]), short(c[2]), short(c[1]), short(c[0]));
        return _mm256_set_m128i(t, t);
    }
    static V Lo8(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V Hi8(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    // Packs within each half too, so pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 come back as 0 to 7
    // without a permute.
    static V Pack(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Shr16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Shr32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V BroadcastAlpha(V v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xff), 0xff); }
    static V OpaqueAlpha() { return _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0); }
    static V Ramp32(std::int32_t f, std::int32_t s) {
        return _mm256_set_epi32(f + 7 * s, f + 6 * s, f + 5 * s, f + 4 * s, f + 3 * s, f + 2 * s, f + s, f);
    }
    // The 256-bit pack would interleave the halves, so they are split first and packed as 0 to 7
    // in order.
    static __m128i Narrow32(V v) { return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)); }
    // Unpacking works within each 128-bit half: the Lo8 half holds pixels 0, 1, 4, 5 and the Hi8
    // half pixels 2, 3, 6, 7.
    static void Spread(__m128i w, V& lo, V& hi) {
        __m128i q0 = _mm_unpacklo_epi16(w, w), q1 = _mm_unpackhi_epi16(w, w);
        // The upper half comes first in the call: q1 carries weights 4 to 7, q0 weights 0 to 3.
        lo = _mm256_set_m128i(_mm_unpacklo_epi32(q1, q1), _mm_unpacklo_epi32(q0, q0));
        hi = _mm256_set_m128i(_mm_unpackhi_epi32(q1, q1), _mm_unpackhi_epi32(q0, q0));
    }
    static V Gather(const Px* base, const std::int32_t* i) {
        // The scale of 4 turns pixel indices into byte offsets; eight indices are read from i.
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(i)), 4);
    }
};
#include "toolkit/render/BlendSimd.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Callers must handle null. Taking the table's address runs no AVX2 code, so the check itself
// works on older processors.
const Table* Avx2() { return __builtin_cpu_supports("avx2") ? &avx2::kTable : nullptr; }

}  // namespace prelude::blendkernels

#else

namespace prelude::blendkernels {
const Table* Sse2() { return nullptr; }
const Table* Avx2() { return nullptr; }
}  // namespace prelude::blendkernels

#endif
