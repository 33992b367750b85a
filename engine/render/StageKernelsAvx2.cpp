#include "engine/render/StageKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <initializer_list>

#include "engine/render/Float4.h"
#include "engine/render/StagePixel.h"

// Compiled for AVX2 and its half conversions (F16C) here alone (no FMA, so every product and sum
// rounds as the portable loop's do) and used only where the processor has both. Two pixels a
// register.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,f16c"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,f16c")
#endif

namespace prelude::stagekernels {
namespace {

inline __m256 Load2(const float* p) { return _mm256_loadu_ps(p); }
inline void Store2(float* p, __m256 v) { _mm256_storeu_ps(p, v); }

// Two 8-bit pixels as 0..1 floats, and back (clamped, rounded to nearest).
inline __m256 FromBytes2(const std::uint8_t* p) {
    const __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(w), _mm256_set1_ps(1.0f / 255));
}
inline void StoreBytes2(std::uint8_t* p, __m256 v) {
    const __m256i w = _mm256_cvtps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

// Two pixels of halves, and back (rounded to nearest even, as HalfFromFloat does).
inline __m256 FromHalves2(const Half* p) { return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
inline void StoreHalves2(Half* p, __m256 v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

inline __m256 Over2(__m256 dst, __m256 src) {
    const __m256 a = _mm256_permute_ps(src, 0xff);
    const __m256 rgb = _mm256_add_ps(dst, _mm256_mul_ps(_mm256_sub_ps(src, dst), a));
    const __m256 alpha = _mm256_add_ps(a, _mm256_mul_ps(_mm256_permute_ps(dst, 0xff), _mm256_sub_ps(_mm256_set1_ps(1.0f), a)));
    return _mm256_blend_ps(rgb, alpha, 0x88);
}

inline __m256 Tap2(const float* mixed, const int* first, const int* second, const float* weight) {
    const __m256 a = _mm256_set_m128(_mm_loadu_ps(mixed + 4 * first[1]), _mm_loadu_ps(mixed + 4 * first[0]));
    const __m256 b = _mm256_set_m128(_mm_loadu_ps(mixed + 4 * second[1]), _mm_loadu_ps(mixed + 4 * second[0]));
    const __m256 w = _mm256_set_m128(_mm_set1_ps(weight[1]), _mm_set1_ps(weight[0]));
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), w));
}

inline __m256 Color2(const float* color) {
    const __m128 c = _mm_loadu_ps(color);
    return _mm256_set_m128(c, c);
}

void MixRows(float* out, const std::uint8_t* a, const std::uint8_t* b, int n, float w) {
    const __m256 weight = _mm256_set1_ps(w);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 top = FromBytes2(a + 4 * i), bottom = FromBytes2(b + 4 * i);
        Store2(out + 4 * i, _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), weight)));
    }
    kPortable.mixRows(out + 4 * i, a + 4 * i, b + 4 * i, n - i, w);
}

void OverFloat(float* dst, const float* mixed, const int* first, const int* second, const float* weight, int n, const float* color) {
    const __m256 k = Color2(color);
    int i = 0;
    for (; i + 2 <= n; i += 2)
        Store2(dst + 4 * i, Over2(Load2(dst + 4 * i), _mm256_mul_ps(Tap2(mixed, first + i, second + i, weight + i), k)));
    kPortable.overFloat(dst + 4 * i, mixed, first + i, second + i, weight + i, n - i, color);
}

void OverBytes(std::uint8_t* dst, const float* mixed, const int* first, const int* second, const float* weight, int n,
               const float* color) {
    const __m256 k = Color2(color);
    int i = 0;
    for (; i + 2 <= n; i += 2)
        StoreBytes2(dst + 4 * i, Over2(FromBytes2(dst + 4 * i), _mm256_mul_ps(Tap2(mixed, first + i, second + i, weight + i), k)));
    kPortable.overBytes(dst + 4 * i, mixed, first + i, second + i, weight + i, n - i, color);
}

void OverHalves(Half* dst, const float* mixed, const int* first, const int* second, const float* weight, int n, const float* color) {
    const __m256 k = Color2(color);
    int i = 0;
    for (; i + 2 <= n; i += 2)
        StoreHalves2(dst + 4 * i, Over2(FromHalves2(dst + 4 * i), _mm256_mul_ps(Tap2(mixed, first + i, second + i, weight + i), k)));
    kPortable.overHalves(dst + 4 * i, mixed, first + i, second + i, weight + i, n - i, color);
}

void HalvesToFloats(float* out, const Half* in, int n) {
    int i = 0;
    for (; i + 2 <= n; i += 2) Store2(out + 4 * i, FromHalves2(in + 4 * i));
    kPortable.halvesToFloats(out + 4 * i, in + 4 * i, n - i);
}

void FloatsToHalves(Half* out, const float* in, int n) {
    int i = 0;
    for (; i + 2 <= n; i += 2) StoreHalves2(out + 4 * i, Load2(in + 4 * i));
    kPortable.floatsToHalves(out + 4 * i, in + 4 * i, n - i);
}

inline Float4 LoadBase(const float* p) { return Float4::Load(p); }
inline Float4 LoadBase(const std::uint8_t* p) { return Float4::FromBytes(p); }
inline __m256 LoadBase2(const float* p) { return Load2(p); }
inline __m256 LoadBase2(const std::uint8_t* p) { return FromBytes2(p); }

// Source pixel i makes output pixels 2i and 2i + 1: its 3/4 in both halves of a register, the
// quarter of its left neighbour in the low half and of its right one in the high half. Each pair
// of base pixels is read before the pair is written, so the base may be the output.
template <class Base>
void AddDoubled(std::uint8_t* out, const Base* base, const float* row, int width, float k) {
    if (width < 3) {
        if constexpr (sizeof(Base) == 1) kPortable.addDoubledOntoBytes(out, base, row, width, k);
        else kPortable.addDoubledBytes(out, base, row, width, k);
        return;
    }
    const __m256 scale = _mm256_set1_ps(k), near = _mm256_set1_ps(0.75f), far = _mm256_set1_ps(0.25f);
    // The edge pixels clamp: the portable loop does each on its own.
    Float4 left, right;
    for (int edge : {0, width - 1}) {
        DoubledPair(row, edge, width, left, right);
        const Float4 baseLeft = LoadBase(base + 8 * edge), baseRight = LoadBase(base + 8 * edge + 4);
        (baseLeft + left * Float4(k)).StoreBytes(out + 8 * edge);
        (baseRight + right * Float4(k)).StoreBytes(out + 8 * edge + 4);
    }
    for (int i = 1; i + 1 < width; ++i) {
        const __m128 centre = _mm_loadu_ps(row + 4 * i);
        const __m256 sides = _mm256_set_m128(_mm_loadu_ps(row + 4 * i + 4), _mm_loadu_ps(row + 4 * i - 4));
        const __m256 bloom = _mm256_add_ps(_mm256_mul_ps(_mm256_set_m128(centre, centre), near), _mm256_mul_ps(sides, far));
        StoreBytes2(out + 8 * i, _mm256_add_ps(LoadBase2(base + 8 * i), _mm256_mul_ps(bloom, scale)));
    }
}

// Prefiltered for two pixels a register, operand for operand (so NaNs and signed zeros come out
// alike).
void Prefilter(float* out, const float* in, int n, const float* filter) {
    const __m256 threshold = _mm256_set1_ps(filter[0]), kneeStart = _mm256_set1_ps(filter[1]);
    const __m256 kneeWidth = _mm256_set1_ps(filter[2]), kneeScale = _mm256_set1_ps(filter[3]);
    const __m256 zero = _mm256_setzero_ps(), least = _mm256_set1_ps(0.00001f);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 c = Load2(in + 4 * i);
        const __m256 gb = _mm256_max_ps(_mm256_permute_ps(c, 0x55), _mm256_permute_ps(c, 0xaa));
        const __m256 brightness = _mm256_max_ps(_mm256_permute_ps(c, 0x00), gb);
        __m256 soft = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(brightness, kneeStart), zero), kneeWidth);
        soft = _mm256_mul_ps(_mm256_mul_ps(soft, soft), kneeScale);
        const __m256 contribution = _mm256_max_ps(_mm256_max_ps(soft, _mm256_sub_ps(brightness, threshold)), zero);
        const __m256 kept = _mm256_mul_ps(c, _mm256_div_ps(contribution, _mm256_max_ps(brightness, least)));
        Store2(out + 4 * i, _mm256_blend_ps(kept, zero, 0x88));
    }
    kPortable.prefilter(out + 4 * i, in + 4 * i, n - i, filter);
}

// Large fills bypass the cache: a picture bigger than it would only push out what is in it.
constexpr int kStreamedPixels = 1 << 16;

void Fill(float* dst, int n, const float* color) {
    const __m256 c = Color2(color);
    int i = 0;
    if (n >= kStreamedPixels && reinterpret_cast<std::uintptr_t>(dst) % 16 == 0) {
        if (reinterpret_cast<std::uintptr_t>(dst) % 32 != 0) {
            kPortable.fill(dst, 1, color);
            i = 1;
        }
        for (; i + 2 <= n; i += 2) _mm256_stream_ps(dst + 4 * i, c);
        _mm_sfence();
    } else {
        for (; i + 2 <= n; i += 2) Store2(dst + 4 * i, c);
    }
    kPortable.fill(dst + 4 * i, n - i, color);
}

const Table kTable{MixRows,        OverFloat,          OverBytes, OverHalves,     Fill, AddDoubled<float>, AddDoubled<std::uint8_t>,
                   Prefilter,      HalvesToFloats,     FloatsToHalves};

}  // namespace

const Table* Avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("f16c") ? &kTable : nullptr; }

}  // namespace prelude::stagekernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace prelude::stagekernels {
const Table* Avx2() { return nullptr; }
}  // namespace prelude::stagekernels

#endif
