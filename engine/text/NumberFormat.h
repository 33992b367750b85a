#pragma once
#include <string>
#include <string_view>

#include "engine/text/FormatArg.h"

namespace prelude {

// One value as text under a .NET-style format string, culture invariant ("." for decimals,
// "," for groups). An empty format gives the value's plain text.
//
// Numbers: standard formats are one letter with an optional precision of up to two digits
// (C, D, E, F, G, N, P, R, X, either case); anything else is a custom pattern of 0 # . , % ‰
// E+0, quoted literals, backslash escapes and up to three ';' sections (positive; negative;
// zero). Reals are first taken to 15 significant digits (7 for floats) and every rounding after
// that is half away from zero on those decimal digits, so "0.0" of 0.25 is "0.3" and "F0" of
// 2.5 is "3". A result that rounds to zero carries no minus sign. X of a negative number shows
// its 64-bit two's complement.
//
// Text and flags ignore the format: a string comes out as it is, a flag as "True" or "False".
// FormatError for an unknown standard letter, or D or X applied to a real.
std::string FormatValue(const FormatArg& value, std::string_view format = {});

}  // namespace prelude
