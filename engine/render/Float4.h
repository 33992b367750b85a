/*
 * Gives render loops one pixel type with the same operations in three versions, of which the
 * preprocessor picks one: SSE2, NEON or plain floats. A loop loads a pixel from floats or bytes,
 * computes on all four lanes and stores it again. Bytes are scaled to 0..1 on the way in, then
 * scaled by 255, rounded and clamped on the way out. Only that way out clamps, so values above 1
 * survive arithmetic and float stores. An operation added to one version is needed in the others
 * too, since callers compile against whichever is chosen.
 */
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace prelude {

// One RGBA pixel as four floats, worked on as one SSE register where the processor has them
// (every x86-64 does) or one NEON register (every arm64 does), else channel by channel.
// Render-texture loops are written over it so the four channels of a pixel cost one instruction.
// The NEON version gives the SSE version's bits: bytes round to nearest even, Min and Max answer
// their second operand unless the first is smaller or larger, so a picture comes out the same on
// both.
#if defined(__SSE2__)
struct Float4 {
    __m128 v;
    Float4() : v(_mm_setzero_ps()) {}
    explicit Float4(__m128 x) : v(x) {}
    explicit Float4(float s) : v(_mm_set1_ps(s)) {}
    Float4(float r, float g, float b, float a) : v(_mm_setr_ps(r, g, b, a)) {}
    // The unaligned forms let p be any float address, but four floats have to be there.
    static Float4 Load(const float* p) { return Float4(_mm_loadu_ps(p)); }
    void Store(float* p) const { _mm_storeu_ps(p, v); }
    // Four 8-bit channels as 0..1, and back (clamped, rounded to nearest).
    static Float4 FromBytes(const std::uint8_t* p) {
        int word;
        // memcpy reads exactly four bytes from any address, without the alignment and aliasing
        // trouble of a pointer cast.
        __builtin_memcpy(&word, p, 4);
        const __m128i zero = _mm_setzero_si128();
        // Interleaving with zero widens each byte to 16 and then 32 bits, which the conversion to
        // float needs. Byte 51 comes out as about 0.2.
        __m128i w = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
        return Float4(_mm_mul_ps(_mm_cvtepi32_ps(w), _mm_set1_ps(1.0f / 255)));
    }
    void StoreBytes(std::uint8_t* p) const {
        // The conversion follows the processor's rounding mode, nearest even by default: 0.5 gives
        // 127.5 and so 128.
        __m128i w = _mm_cvtps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
        // The clamp is the saturation of the two packs, first to signed 16 bits and then to
        // unsigned 8. 4.0 gives 1020, which ends as 255; -0.5 gives -128, which ends as 0.
        w = _mm_packs_epi32(w, w);
        int word = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
        __builtin_memcpy(p, &word, 4);
    }
    // Four pixels at once: 16 floats from `f` to 16 bytes at `p`, and back.
    static void StoreBytes4(std::uint8_t* p, const float* f) {
        const __m128 k = _mm_set1_ps(255.0f);
        __m128i a = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(f), k)), b = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(f + 4), k));
        __m128i c = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(f + 8), k)), d = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(f + 12), k));
        // The packs keep pixel order: a and b become the low eight bytes, c and d the high eight.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
    static void LoadBytes4(const std::uint8_t* p, float* f) {
        const __m128i zero = _mm_setzero_si128(), bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // lo holds pixels 0 and 1, hi pixels 2 and 3; the second unpacking below splits each half
        // into single pixels.
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
        const __m128 k = _mm_set1_ps(1.0f / 255);
        _mm_storeu_ps(f, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), k));
        _mm_storeu_ps(f + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), k));
        _mm_storeu_ps(f + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), k));
        _mm_storeu_ps(f + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), k));
    }
    // Arithmetic treats alpha like the other lanes. A caller that wants a certain alpha puts it in
    // afterwards with Select<8>.
    friend Float4 operator+(Float4 a, Float4 b) { return Float4(_mm_add_ps(a.v, b.v)); }
    friend Float4 operator-(Float4 a, Float4 b) { return Float4(_mm_sub_ps(a.v, b.v)); }
    friend Float4 operator*(Float4 a, Float4 b) { return Float4(_mm_mul_ps(a.v, b.v)); }
    friend Float4 operator/(Float4 a, Float4 b) { return Float4(_mm_div_ps(a.v, b.v)); }
    friend Float4 Min(Float4 a, Float4 b) { return Float4(_mm_min_ps(a.v, b.v)); }
    // Operand order decides what happens to NaN: if either lane is NaN the answer is b's. Max(x,
    // zero) therefore turns a NaN in x into 0, while Max(zero, x) keeps it.
    friend Float4 Max(Float4 a, Float4 b) { return Float4(_mm_max_ps(a.v, b.v)); }
    float operator[](int i) const {
        // _mm_store_ps demands 16-byte alignment, hence the alignas. i must be 0 to 3; it is not
        // checked.
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        return f[i];
    }
    // Every lane set to lane i.
    template <int i>
    Float4 Splat() const {
        return Float4(_mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i)));
    }
    // The largest of the first three lanes, in every lane.
    Float4 MaxRgb() const {
        // Only lane 0 matters until the end: the shuffles bring g and b there, max_ss compares r
        // with the larger, and the last shuffle spreads the result. (0.2, 0.9, 0.4, 1) gives 0.9
        // in every lane, alpha ignored.
        __m128 gb = _mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 1)), _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 2)));
        __m128 m = _mm_max_ss(v, gb);
        return Float4(_mm_shuffle_ps(m, m, 0));
    }
    // These lanes from b, the others from a: mask bits 0..3 for r, g, b, a.
    template <int mask>
    static Float4 Select(Float4 a, Float4 b) {
        // Each mask bit becomes a lane of all ones or all zeros, so the and/andnot pair copies
        // whole lanes unchanged. Select<8>(a, b) is a's colour with b's alpha.
        const __m128 m = _mm_castsi128_ps(_mm_setr_epi32(mask & 1 ? -1 : 0, mask & 2 ? -1 : 0, mask & 4 ? -1 : 0, mask & 8 ? -1 : 0));
        return Float4(_mm_or_ps(_mm_and_ps(m, b.v), _mm_andnot_ps(m, a.v)));
    }
};
#elif defined(__ARM_NEON)
// The same operations and lane order on a NEON register, with Round in place of the SSE conversion
// and saturating narrows in place of its packs.
struct Float4 {
    float32x4_t v;
    Float4() : v(vdupq_n_f32(0)) {}
    explicit Float4(float32x4_t x) : v(x) {}
    explicit Float4(float s) : v(vdupq_n_f32(s)) {}
    Float4(float r, float g, float b, float a) {
        const float f[4] = {r, g, b, a};
        v = vld1q_f32(f);
    }
    static Float4 Load(const float* p) { return Float4(vld1q_f32(p)); }
    void Store(float* p) const { vst1q_f32(p, v); }
    static Float4 FromBytes(const std::uint8_t* p) {
        std::uint32_t word;
        __builtin_memcpy(&word, p, 4);
        // vdup fills eight bytes with two copies of the pixel, and vget_low keeps one of them
        // after widening.
        const uint16x4_t w = vget_low_u16(vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(word))));
        return Float4(vmulq_f32(vcvtq_f32_u32(vmovl_u16(w)), vdupq_n_f32(1.0f / 255)));
    }
    void StoreBytes(std::uint8_t* p) const {
        // vqmovn saturates to signed 16 bits and vqmovun from there to 0..255, which is the clamp.
        // w is paired with itself only because the second narrowing takes eight lanes; lane 0 of
        // the result is the pixel.
        const int16x4_t w = vqmovn_s32(Round(v));
        const std::uint32_t word = vget_lane_u32(vreinterpret_u32_u8(vqmovun_s16(vcombine_s16(w, w))), 0);
        __builtin_memcpy(p, &word, 4);
    }
    static void StoreBytes4(std::uint8_t* p, const float* f) {
        const int16x8_t lo = vcombine_s16(vqmovn_s32(Round(vld1q_f32(f))), vqmovn_s32(Round(vld1q_f32(f + 4))));
        const int16x8_t hi = vcombine_s16(vqmovn_s32(Round(vld1q_f32(f + 8))), vqmovn_s32(Round(vld1q_f32(f + 12))));
        vst1q_u8(p, vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi)));
    }
    static void LoadBytes4(const std::uint8_t* p, float* f) {
        const uint8x16_t bytes = vld1q_u8(p);
        const uint16x8_t lo = vmovl_u8(vget_low_u8(bytes)), hi = vmovl_u8(vget_high_u8(bytes));
        const float32x4_t k = vdupq_n_f32(1.0f / 255);
        vst1q_f32(f, vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_low_u16(lo))), k));
        vst1q_f32(f + 4, vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_high_u16(lo))), k));
        vst1q_f32(f + 8, vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_low_u16(hi))), k));
        vst1q_f32(f + 12, vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_high_u16(hi))), k));
    }
    friend Float4 operator+(Float4 a, Float4 b) { return Float4(vaddq_f32(a.v, b.v)); }
    friend Float4 operator-(Float4 a, Float4 b) { return Float4(vsubq_f32(a.v, b.v)); }
    friend Float4 operator*(Float4 a, Float4 b) { return Float4(vmulq_f32(a.v, b.v)); }
    friend Float4 operator/(Float4 a, Float4 b) { return Float4(vdivq_f32(a.v, b.v)); }
    // A comparison and a select instead of vminq_f32, which would return NaN if either operand
    // were NaN. Here a failed comparison picks b, as the SSE instruction does.
    friend Float4 Min(Float4 a, Float4 b) { return Float4(vbslq_f32(vcltq_f32(a.v, b.v), a.v, b.v)); }
    friend Float4 Max(Float4 a, Float4 b) { return Float4(vbslq_f32(vcgtq_f32(a.v, b.v), a.v, b.v)); }
    float operator[](int i) const {
        float f[4];
        vst1q_f32(f, v);
        return f[i];
    }
    template <int i>
    Float4 Splat() const {
        return Float4(vdupq_laneq_f32(v, i));
    }
    Float4 MaxRgb() const {
        const float r = vgetq_lane_f32(v, 0), g = vgetq_lane_f32(v, 1), b = vgetq_lane_f32(v, 2);
        // Compared in the same order as in the SSE version, so ties and NaN pick the same operand.
        const float gb = g > b ? g : b;
        return Float4(r > gb ? r : gb);
    }
    template <int mask>
    static Float4 Select(Float4 a, Float4 b) {
        const std::uint32_t m[4] = {mask & 1 ? ~0u : 0, mask & 2 ? ~0u : 0, mask & 4 ? ~0u : 0, mask & 8 ? ~0u : 0};
        return Float4(vbslq_f32(vld1q_u32(m), b.v, a.v));
    }

private:
    // Channels scaled to 0..255 and rounded to nearest even, as SSE converts them.
    static int32x4_t Round(float32x4_t x) { return vcvtnq_s32_f32(vmulq_f32(x, vdupq_n_f32(255.0f))); }
};
#else
// The fallback in plain C++, one channel at a time, with no register or alignment needs.
struct Float4 {
    float c[4] = {0, 0, 0, 0};
    Float4() = default;
    explicit Float4(float s) : c{s, s, s, s} {}
    Float4(float r, float g, float b, float a) : c{r, g, b, a} {}
    static Float4 Load(const float* p) { return {p[0], p[1], p[2], p[3]}; }
    void Store(float* p) const {
        for (int i = 0; i < 4; ++i) p[i] = c[i];
    }
    static Float4 FromBytes(const std::uint8_t* p) { return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}; }
    void StoreBytes(std::uint8_t* p) const {
        for (int i = 0; i < 4; ++i) {
            // Adding 0.5 before int() cuts off the fraction rounds to nearest: 0.2 gives about
            // 51.5 and so 51. The range is tested before the cast because converting a float too
            // large for int is undefined.
            float x = c[i] * 255.0f + 0.5f;
            p[i] = std::uint8_t(x <= 0 ? 0 : x >= 255 ? 255 : int(x));
        }
    }
    static void StoreBytes4(std::uint8_t* p, const float* f) {
        for (int i = 0; i < 4; ++i) Load(f + 4 * i).StoreBytes(p + 4 * i);
    }
    static void LoadBytes4(const std::uint8_t* p, float* f) {
        for (int i = 0; i < 4; ++i) FromBytes(p + 4 * i).Store(f + 4 * i);
    }
    template <class F>
    friend Float4 Each(Float4 a, Float4 b, F f) {
        // A friend defined inside the class is found through its Float4 arguments, so the
        // operators below can call it unqualified.
        return {f(a.c[0], b.c[0]), f(a.c[1], b.c[1]), f(a.c[2], b.c[2]), f(a.c[3], b.c[3])};
    }
    friend Float4 operator+(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
    friend Float4 operator-(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
    friend Float4 operator*(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
    friend Float4 operator/(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
    // The strict comparison answers b on ties and NaN, like the register versions.
    friend Float4 Min(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x < y ? x : y; }); }
    friend Float4 Max(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x > y ? x : y; }); }
    float operator[](int i) const { return c[i]; }
    template <int i>
    Float4 Splat() const {
        return Float4(c[i]);
    }
    Float4 MaxRgb() const {
        float m = c[0] > c[1] ? c[0] : c[1];
        return Float4(m > c[2] ? m : c[2]);
    }
    template <int mask>
    static Float4 Select(Float4 a, Float4 b) {
        // Starting from a, only lanes whose bit is set are replaced: mask 8 touches c[3], the
        // alpha, alone.
        Float4 out = a;
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i)) out.c[i] = b.c[i];
        return out;
    }
};
#endif

}  // namespace prelude
