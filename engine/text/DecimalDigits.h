#pragma once
#include <cstdint>
#include <string>

namespace prelude::text_detail {

// A finite number as decimal digits, the working form of every numeric format:
// value = 0.d1d2d3... x 10^scale, sign aside. Digits carry no leading or trailing zeros, so
// zero is the empty digit string.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int scale = 0;

    static DecimalDigits FromInteger(std::int64_t value);
    // Rounded to `significant` digits first, as a formatter that knows only that many digits
    // of the type would see it; 0 asks for the shortest digits that read back as the value.
    static DecimalDigits FromReal(double value, int significant);
    static DecimalDigits ShortestOf(float value);

    bool IsZero() const { return digits.empty(); }
    // Keeps the first `count` digits, rounding half away from zero on the decimal digits.
    // Rounding everything away leaves zero, whose sign is then dropped.
    void KeepDigits(int count);
    void RoundToFraction(int fractionDigits) { KeepDigits(scale + fractionDigits); }
    void RoundToSignificant(int count) { KeepDigits(count); }
};

}  // namespace prelude::text_detail
