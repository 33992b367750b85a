#pragma once
#include <cstdint>

#include "engine/image/Half.h"

namespace prelude::stagekernels {

// The row loops of the stage raster, once per instruction set; one table is picked for the
// processor at first use. Colours are RGBA floats; 8-bit pixels are R, G, B, A bytes, read as
// 0..1 and written clamped and rounded; half pixels are four halves, converted as HalfFromFloat
// and FloatFromHalf do. Every version gives the bits of the portable one.
struct Table {
    // out[i] = a[i] + (b[i] − a[i])·w for n pixels of 8-bit rows: the two source rows an output
    // row of an upright picture lies between.
    void (*mixRows)(float* out, const std::uint8_t* a, const std::uint8_t* b, int n, float w);
    // Pixel i of the span: columns first[i] and second[i] of `mixed` blended by weight[i], times
    // `color`, drawn over dst by its alpha ("over", straight alpha).
    void (*overFloat)(float* dst, const float* mixed, const int* first, const int* second, const float* weight, int n,
                      const float* color);
    void (*overBytes)(std::uint8_t* dst, const float* mixed, const int* first, const int* second, const float* weight, int n,
                      const float* color);
    void (*overHalves)(Half* dst, const float* mixed, const int* first, const int* second, const float* weight, int n,
                       const float* color);
    // n pixels of `color`.
    void (*fill)(float* dst, int n, const float* color);
    // out = base + (row enlarged to twice its `width`)·k, as bytes: the bloom added to a picture
    // and written to the screen's format in one pass.
    void (*addDoubledBytes)(std::uint8_t* out, const float* base, const float* row, int width, float k);
    // The same onto an 8-bit picture (which may be `out` itself).
    void (*addDoubledOntoBytes)(std::uint8_t* out, const std::uint8_t* base, const float* row, int width, float k);
    // n pixels through the bloom's threshold (Prefiltered in StagePixel.h; filter: threshold,
    // knee start, knee width, knee scale).
    void (*prefilter)(float* out, const float* in, int n, const float* filter);
    // n pixels of halves as floats, and back.
    void (*halvesToFloats)(float* out, const Half* in, int n);
    void (*floatsToHalves)(Half* out, const float* in, int n);
};

// One pixel at a time (four channels a register where the processor has SSE2): the fallback, and
// the tails of the wider loops.
extern const Table kPortable;
// Null where the processor or the compiler lacks AVX2 (with its half conversions).
const Table* Avx2();
// Null but on arm64.
const Table* Neon();
// The best table for this processor.
const Table& Best();

}  // namespace prelude::stagekernels
