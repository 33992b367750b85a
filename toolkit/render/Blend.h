#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Math.h"

namespace prelude {

// Pixels are handled as 32-bit words whose bytes are R, G, B, A in memory order.
using Px = std::uint32_t;

// Pixel rows need not be 4-byte aligned, so words move through memcpy.
inline Px Load(const std::uint8_t* p) {
    Px v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store(std::uint8_t* p, Px v) { std::memcpy(p, &v, 4); }

// a + (b − a)·w/256 per channel, w in 0..256. Two channels are worked on at once (bytes 0 and 2,
// bytes 1 and 3), which never carry into each other because every weight is at most 256.
inline Px Lerp(Px a, Px b, Px w) {
    Px rb = (((a & 0xff00ffu) * (256 - w) + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    Px ga = (((a >> 8) & 0xff00ffu) * (256 - w) + ((b >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return rb | ga;
}

// A colour that multiplies what is drawn, as weights 0..256 per channel.
struct Tint {
    int c[4];
    bool white;  // multiplies nothing
    explicit Tint(Color k);
    Px Apply(Px s) const;
    // The tint's colour with a coverage (0..255) as alpha.
    Px Covered(int coverage) const;
};

// One row of a quad blended into the framebuffer, straight-alpha source over the framebuffer
// (the result's alpha is the usual "over" alpha). Each kind of source has its own loop, picked
// once per quad: copying an opaque picture, blending a picture with or without a tint, a text
// coverage mask in the tint's colour, and a solid colour. They work on 8 pixels at a time with
// AVX2 or 4 with SSE2, whichever the processor has, else one by one; all give the same bits.
namespace blend {
// Pixels the source covers fully: copied as they are.
void Copy(std::uint8_t* dst, const std::uint8_t* src, int n);
void Over(std::uint8_t* dst, const std::uint8_t* src, int n);
void OverTinted(std::uint8_t* dst, const std::uint8_t* src, int n, const Tint& tint);
// `coverage` holds one byte per pixel.
void Coverage(std::uint8_t* dst, const std::uint8_t* coverage, int n, const Tint& tint);
void Solid(std::uint8_t* dst, int n, Px color);
}  // namespace blend

// out[i] = Lerp(a[i], b[i], w): the two source rows a row of a stretched picture lies between.
void LerpRows(Px* out, const std::uint8_t* a, const std::uint8_t* b, int n, Px w);

// One row of a picture stretched across: out[i] blends columns[ix] and columns[ix + 1] by the
// fraction of fx + i·stepX (16.16 fixed point, ix its whole part), indices clamped to [lo, hi].
// Made for large magnifications, where long runs of pixels share their two columns.
void StretchRow(Px* out, int n, const Px* columns, std::int32_t fx, std::int32_t stepX, int lo, int hi);

// The same with the columns and weights of each pixel worked out beforehand, for a row shape that
// every row of a quad shares.
struct StretchTaps {
    std::vector<std::int32_t> a, b;  // columns
    std::vector<std::int32_t> w;     // weight of b, 0..255
    void Make(int n, std::int32_t fx, std::int32_t stepX, int lo, int hi);
};
void StretchRow(Px* out, int n, const Px* columns, const StretchTaps& taps);

}  // namespace prelude
