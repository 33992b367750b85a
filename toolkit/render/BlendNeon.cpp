/*
 * Supplies the NEON operations for the row loops on 64-bit ARM, and a null table elsewhere. S
 * wraps the intrinsics behind one register type, reinterpreting its bits as bytes, 16-bit or
 * 32-bit lanes as each operation needs. Pixels are widened by Lo8 and Hi8, computed on as 16-bit
 * channels and narrowed again by Pack. The loops are included inside namespace neon, after S, and
 * Neon() hands out the resulting table.
 */
#include "toolkit/render/BlendKernels.h"

#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>

namespace prelude::blendkernels {

namespace neon {
// Four pixels a register. Every register is held as eight 16-bit lanes, as SSE2 holds them
// untyped: 16 bytes of pixels when loaded, eight channels after Lo8 / Hi8.
struct S {
    using V = uint16x8_t;
    static constexpr int kPixels = 4;
    static V Bytes(uint8x16_t v) { return vreinterpretq_u16_u8(v); }
    static uint8x16_t AsBytes(V v) { return vreinterpretq_u8_u16(v); }
    static V Words(uint32x4_t v) { return vreinterpretq_u16_u32(v); }
    static uint32x4_t AsWords(V v) { return vreinterpretq_u32_u16(v); }

    static V Zero() { return vdupq_n_u16(0); }
    static V Load(const void* p) { return Bytes(vld1q_u8(static_cast<const std::uint8_t*>(p))); }
    static void Store(void* p, V v) { vst1q_u8(static_cast<std::uint8_t*>(p), AsBytes(v)); }
    static V Set1x32(Px v) { return Words(vdupq_n_u32(v)); }
    static V Set16(short v) { return vdupq_n_u16(std::uint16_t(v)); }
    static V Tint16(const int* c) {
        // The four weights stand twice, because a widened register holds two pixels.
        const std::uint16_t t[8] = {std::uint16_t(c[0]), std::uint16_t(c[1]), std::uint16_t(c[2]), std::uint16_t(c[3]),
                                    std::uint16_t(c[0]), std::uint16_t(c[1]), std::uint16_t(c[2]), std::uint16_t(c[3])};
        return vld1q_u16(t);
    }
    static V Lo8(V v) { return vmovl_u8(vget_low_u8(AsBytes(v))); }
    static V Hi8(V v) { return vmovl_u8(vget_high_u8(AsBytes(v))); }
    // Signed 16-bit lanes saturated to bytes, as SSE2's packus.
    static V Pack(V lo, V hi) {
        return Bytes(vcombine_u8(vqmovun_s16(vreinterpretq_s16_u16(lo)), vqmovun_s16(vreinterpretq_s16_u16(hi))));
    }
    static V Mul16(V a, V b) { return vmulq_u16(a, b); }
    static V Add16(V a, V b) { return vaddq_u16(a, b); }
    static V Sub16(V a, V b) { return vsubq_u16(a, b); }
    // NEON shifts right by a negative left shift when the count is a variable; on unsigned lanes
    // zeros move in from the top.
    static V Shr16(V a, int n) { return vshlq_u16(a, vdupq_n_s16(std::int16_t(-n))); }
    static V Or(V a, V b) { return vorrq_u16(a, b); }
    static V And(V a, V b) { return vandq_u16(a, b); }
    static V Add32(V a, V b) { return Words(vaddq_u32(AsWords(a), AsWords(b))); }
    static V Shr32(V a, int n) { return Words(vshlq_u32(AsWords(a), vdupq_n_s32(-n))); }
    static V BroadcastAlpha(V v) {
        // Byte pairs 6, 7 and 14, 15 are lanes 3 and 7, the alphas of the two widened pixels; each
        // is copied over its own pixel's four lanes.
        static constexpr std::uint8_t kAlphaLanes[16] = {6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15};
        return Bytes(vqtbl1q_u8(AsBytes(v), vld1q_u8(kAlphaLanes)));
    }
    static V OpaqueAlpha() {
        static constexpr std::uint16_t kAlpha[8] = {0, 0, 0, 255, 0, 0, 0, 255};
        return vld1q_u16(kAlpha);
    }
    static V Ramp32(std::int32_t f, std::int32_t step) {
        const std::uint32_t r[4] = {std::uint32_t(f), std::uint32_t(f + step), std::uint32_t(f + 2 * step), std::uint32_t(f + 3 * step)};
        return Words(vld1q_u32(r));
    }
    // Signed 32-bit lanes saturated to 16 bits, the four of them twice, as SSE2's packs.
    static V Narrow32(V v) {
        const int16x4_t n = vqmovn_s32(vreinterpretq_s32_u16(v));
        return vreinterpretq_u16_s16(vcombine_s16(n, n));
    }
    // kPixels 16-bit weights, each spread over the four lanes of its pixel in the Lo8 / Hi8 halves.
    static void Spread(V w, V& lo, V& hi) {
        // Doubling twice makes four copies: w0 w1 w2 w3 becomes w0 w0 w1 w1 and so on, then lo
        // holds w0 and w1 four times each and hi holds w2 and w3. Only the lower four lanes of w
        // are used.
        const uint32x4_t pairs = vreinterpretq_u32_u16(vzip1q_u16(w, w));
        lo = Words(vzip1q_u32(pairs, pairs));
        hi = Words(vzip2q_u32(pairs, pairs));
    }
    static V CoverageWeights(const std::uint8_t* p, short alpha) {
        std::uint32_t bytes;
        // Reads exactly four coverage bytes, so a row's last group is not overrun, and needs no
        // alignment.
        __builtin_memcpy(&bytes, p, 4);
        // With alpha at most 256 the product peaks at 255 * 256 = 65280, which still fits an
        // unsigned 16-bit lane. The widening below matches the portable Coverage loop, so 255 ends
        // as 256.
        const V a = Shr16(Mul16(Lo8(Words(vdupq_n_u32(bytes))), Set16(alpha)), 8);
        return Add16(a, Shr16(a, 7));
    }
    static V Gather(const Px* base, const std::int32_t* i) {
        // NEON has no gather load, so the four pixels are fetched one by one.
        const std::uint32_t g[4] = {base[i[0]], base[i[1]], base[i[2]], base[i[3]]};
        return Words(vld1q_u32(g));
    }
};
#include "toolkit/render/BlendSimd.inc"
}  // namespace neon

const Table* Neon() { return &neon::kTable; }

}  // namespace prelude::blendkernels

#else

namespace prelude::blendkernels {
// Best() refers to this function on every platform; null makes it fall back to kPortable.
const Table* Neon() { return nullptr; }
}  // namespace prelude::blendkernels

#endif
