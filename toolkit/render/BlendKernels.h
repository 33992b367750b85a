#pragma once
#include <cstdint>

#include "toolkit/render/Blend.h"

namespace prelude::blendkernels {

// The row loops, once per instruction set; one table is picked for the processor at first use.
struct Table {
    void (*over)(std::uint8_t* dst, const std::uint8_t* src, int n);
    void (*overTinted)(std::uint8_t* dst, const std::uint8_t* src, int n, const Tint& tint);
    void (*coverage)(std::uint8_t* dst, const std::uint8_t* coverage, int n, const Tint& tint);
    void (*solid)(std::uint8_t* dst, int n, Px opaque, Px weight);  // weight 1..255
    void (*lerpRows)(Px* out, const std::uint8_t* a, const std::uint8_t* b, int n, Px w);
    void (*lerpRun)(Px* out, int n, Px a, Px b, std::int32_t fx, std::int32_t stepX);
    void (*stretch)(Px* out, int n, const Px* columns, const std::int32_t* a, const std::int32_t* b, const std::int32_t* w);
};

// One pixel at a time: the portable loops, and the tails of the vector ones.
extern const Table kPortable;
// Null where the processor or the compiler lacks the instructions.
const Table* Sse2();
const Table* Avx2();
const Table* Neon();

}  // namespace prelude::blendkernels
