/*
 * Turns integers and reals into a digit string with a decimal scale, and rounds that string in
 * decimal. Real conversions print the magnitude in scientific form and let FromScientific read it
 * back, while integers supply their digits directly. Each conversion ends in Trim, which strips
 * trailing zeros and gives zero a single form: no digits, scale 0, no sign.
 */
#include "engine/text/DecimalDigits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace prelude::text_detail {
namespace {

void Trim(DecimalDigits& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) {
        d.scale = 0;
        d.negative = false;
    }
}

// Reads "d.ddde[+-]xx" as printed by printf's %e or to_chars' scientific form.
DecimalDigits FromScientific(const char* text, bool negative) {
    DecimalDigits d;
    d.negative = negative;
    const char* p = text;
    for (; *p && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    int exponent = *p ? std::atoi(p + 1) : 0;
    // The printed form has one digit before the point and this one has none, hence the extra 1:
    // 1.25e+01 gives digits 125 and scale 2, that is 0.125 x 10^2.
    d.scale = exponent + 1;
    std::size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) d.digits.clear();
    Trim(d);
    return d;
}

}  // namespace

DecimalDigits DecimalDigits::FromInteger(std::int64_t value) {
    DecimalDigits d;
    d.negative = value < 0;
    // Through the unsigned magnitude so that INT64_MIN has one.
    std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    d.digits.assign(buffer, end);
    // Taken before Trim, because dropping trailing zeros must not change the scale: 1200 becomes
    // digits 12 with scale 4.
    d.scale = static_cast<int>(d.digits.size());
    Trim(d);
    return d;
}

DecimalDigits DecimalDigits::FromReal(double value, int significant) {
    char buffer[64];
    const double magnitude = std::fabs(value);
    auto end = significant <= 0
                   ? std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude, std::chars_format::scientific).ptr
                   : std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude, std::chars_format::scientific, significant - 1).ptr;
    *end = '\0';
    return FromScientific(buffer, std::signbit(value));
}

DecimalDigits DecimalDigits::ShortestOf(float value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value), std::chars_format::scientific).ptr;
    *end = '\0';
    return FromScientific(buffer, std::signbit(value));
}

void DecimalDigits::KeepDigits(int count) {
    if (count >= static_cast<int>(digits.size())) return;
    if (count < 0) {
        digits.clear();
        Trim(*this);
        return;
    }
    bool up = digits[static_cast<std::size_t>(count)] >= '5';
    digits.resize(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            // The carry ran past the first kept digit: 9.96 cut to two digits turns 99 into 00,
            // then 100 with scale 2, which Trim shortens to 1, meaning 10.
            digits.insert(digits.begin(), '1');
            ++scale;
        }
    }
    Trim(*this);
}

}  // namespace prelude::text_detail
