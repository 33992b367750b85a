#pragma once
#include <cstdint>

namespace prelude {

// IEEE 754 binary16: 1 sign bit, 5 exponent bits, 10 mantissa bits. A picture of halves keeps
// brightness above white (up to 65504) at half the memory of floats, precise to 1/2048 of a value.
// These are the one-value reference conversions; the row loops that convert by the processor's
// own instructions give exactly their bits.
using Half = std::uint16_t;

// Rounded to nearest, ties to even; beyond the largest half, infinity; a NaN stays a NaN (made
// quiet, its sign and upper payload kept).
Half HalfFromFloat(float value);
// Exact: every half is a float. A NaN comes back quiet.
float FloatFromHalf(Half value);

}  // namespace prelude
