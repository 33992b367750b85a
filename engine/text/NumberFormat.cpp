/*
 * Turns one argument into text by its held type and a format string. FormatValue returns text and
 * flags directly and sends numbers to FormatInteger or FormatReal, which split standard formats
 * from custom patterns with ParseStandard. Letters that need the number's own type are handled
 * there; the rest go to Common, which works on decimal digits alone. Rounding happens on those
 * digits before the sign is read, so a value that rounds to zero prints without a minus.
 */
#include "engine/text/NumberFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "engine/text/CustomNumberFormat.h"
#include "engine/text/DecimalDigits.h"

namespace prelude {
namespace {

using text_detail::DecimalDigits;

// A double holds any 15 decimal digits faithfully and needs up to 17 to be read back exactly; for
// a float the pair is 7 and 9.
constexpr int kDoubleDigits = 15, kDoubleRoundTrip = 17;
constexpr int kFloatDigits = 7, kFloatRoundTrip = 9;
// The largest 64-bit magnitude has 19 digits, so a plain G never rounds an integer.
constexpr int kInt64Digits = 19;

struct Standard {
    char letter;    // upper case
    bool lower;     // E, G, X print their letters in the format's case
    int precision;  // -1 when not given
};

// A standard format is a letter and at most two digits; anything else is a custom pattern.
std::optional<Standard> ParseStandard(std::string_view format) {
    if (format.empty() || format.size() > 3 || !std::isalpha(static_cast<unsigned char>(format[0]))) return std::nullopt;
    int precision = -1;
    for (char c : format.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        // The first digit replaces the -1 marker and the second shifts it: N12 goes from -1 to 1
        // to 12. F0 therefore gives 0, which stays distinct from a bare F.
        precision = (precision < 0 ? 0 : precision * 10) + (c - '0');
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
    return Standard{letter, letter != format[0], precision};
}

std::string Grouped(std::string digits) {
    // Works from the right so that an insertion does not move the positions still to come: 1234567
    // gets commas at 4 and then 1. Stopping at 0 keeps 123456 from starting with a comma.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

// Positions outside the stored digits read as 0, on both sides. This supplies the zeros that
// trimming removed and those between the point and the first digit: 0.05 is digit 5 with scale -1,
// so its first decimal is read at index -1.
char DigitAt(const DecimalDigits& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// Rounds `d` to `fraction` decimals and lays it out as ddd.fff; the sign is the caller's.
std::string FixedBody(DecimalDigits& d, int fraction, bool group) {
    // Rounding comes first because a carry can raise the scale: 99.5 with no decimals becomes 100
    // and needs three whole digits. The caller's number is changed in place, so its sign is
    // settled only after this call.
    d.RoundToFraction(fraction);
    std::string whole;
    for (int i = 0; i < d.scale; ++i) whole += DigitAt(d, i);
    if (whole.empty()) whole = "0";
    if (group) whole = Grouped(std::move(whole));
    if (fraction > 0) {
        whole += '.';
        for (int i = 0; i < fraction; ++i) whole += DigitAt(d, d.scale + i);
    }
    return whole;
}

// Pads the exponent to a minimum width but never cuts it: 5 gives E+005 for the E format and E+05
// for G.
std::string ExponentText(int exponent, char letter, std::size_t minDigits) {
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    return std::string(1, letter) + (exponent < 0 ? '-' : '+') + digits;
}

std::string Sign(const DecimalDigits& d) { return d.negative ? "-" : ""; }

std::string Scientific(DecimalDigits d, int precision, char letter) {
    // One digit stands before the point, so a precision of 2 keeps three significant digits.
    d.RoundToSignificant(precision + 1);
    std::string out = Sign(d) + DigitAt(d, 0);
    if (precision > 0) {
        out += '.';
        for (int i = 1; i <= precision; ++i) out += DigitAt(d, i);
    }
    // Zero has scale 0, which would otherwise print as an exponent of -1.
    return out + ExponentText(d.IsZero() ? 0 : d.scale - 1, letter, 3);
}

// Fixed notation while the exponent lies in [-5, precision), scientific beyond; no trailing
// zeros either way.
std::string General(DecimalDigits d, int precision, char letter) {
    d.RoundToSignificant(precision);
    if (d.IsZero()) return "0";
    const int exponent = d.scale - 1;
    const int count = static_cast<int>(d.digits.size());
    std::string out = Sign(d);
    // The exponent is tested after rounding. 0.0001 has exponent -4 and stays fixed, while 0.00001
    // has -5 and prints as 1E-05; 1234567 at precision 3 has exponent 6 and prints as 1.23E+06.
    if (exponent > -5 && exponent < precision) {
        if (d.scale <= 0) {
            out += "0." + std::string(static_cast<std::size_t>(-d.scale), '0') + d.digits;
        } else {
            for (int i = 0; i < d.scale; ++i) out += DigitAt(d, i);
            if (count > d.scale) out += "." + d.digits.substr(static_cast<std::size_t>(d.scale));
        }
        return out;
    }
    out += d.digits[0];
    if (count > 1) out += "." + d.digits.substr(1);
    return out + ExponentText(exponent, letter, 2);
}

// The formats that read integers and reals alike, given the number's digits.
std::string Common(DecimalDigits d, const Standard& f) {
    const int precision = f.precision;
    switch (f.letter) {
        case 'F': {
            // The body is built in its own statement because FixedBody may clear the sign: -0.001
            // under F2 must give 0.00.
            std::string body = FixedBody(d, precision < 0 ? 2 : precision, false);
            return Sign(d) + body;
        }
        case 'N': {
            std::string body = FixedBody(d, precision < 0 ? 2 : precision, true);
            return Sign(d) + body;
        }
        case 'P': {
            // Multiplies by 100 by moving the point, which adds no rounding error: 0.256 becomes
            // 25.60 %. Zero is skipped to keep its scale at 0.
            if (!d.IsZero()) d.scale += 2;
            std::string body = FixedBody(d, precision < 0 ? 2 : precision, true);
            return Sign(d) + body + " %";
        }
        case 'C': {
            std::string body = FixedBody(d, precision < 0 ? 2 : precision, true);
            // A negative amount is wrapped in parentheses and carries no minus sign.
            return d.negative ? "(\xC2\xA4" + body + ")" : "\xC2\xA4" + body;
        }
        case 'E': return Scientific(std::move(d), precision < 0 ? 6 : precision, f.lower ? 'e' : 'E');
    }
    throw FormatError("unknown standard format '" + std::string(1, f.letter) + "'");
}

std::string FormatInteger(std::int64_t value, std::string_view format) {
    if (format.empty()) return std::to_string(value);
    std::optional<Standard> f = ParseStandard(format);
    if (!f) return text_detail::FormatCustom(DecimalDigits::FromInteger(value), format);
    switch (f->letter) {
        case 'D': {
            DecimalDigits d = DecimalDigits::FromInteger(value);
            // Puts back the zeros Trim removed: 1200 is held as 12 with scale 4, so two are
            // appended. Precision then pads the digits without counting the sign, and -42 under D5
            // gives -00042.
            std::string digits = d.IsZero() ? "0" : d.digits + std::string(static_cast<std::size_t>(d.scale) - d.digits.size(), '0');
            if (static_cast<int>(digits.size()) < f->precision) digits.insert(0, static_cast<std::size_t>(f->precision) - digits.size(), '0');
            return Sign(d) + digits;
        }
        case 'X': {
            static constexpr char upper[] = "0123456789ABCDEF", lower[] = "0123456789abcdef";
            const char* set = f->lower ? lower : upper;
            std::uint64_t bits = static_cast<std::uint64_t>(value);
            std::string hex;
            // The loop body runs before the test so that zero still yields one digit.
            do hex.insert(hex.begin(), set[bits & 0xf]);
            while (bits >>= 4);
            if (static_cast<int>(hex.size()) < f->precision) hex.insert(0, static_cast<std::size_t>(f->precision) - hex.size(), '0');
            return hex;
        }
        case 'G': return General(DecimalDigits::FromInteger(value), f->precision > 0 ? f->precision : kInt64Digits, f->lower ? 'e' : 'E');
        case 'R': return std::to_string(value);
    }
    return Common(DecimalDigits::FromInteger(value), *f);
}

std::string FormatReal(double value, bool single, std::string_view format) {
    // Non-finite values have no decimal digits, so they are answered before the format is even
    // parsed.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    const int digits = single ? kFloatDigits : kDoubleDigits;
    const int roundTrip = single ? kFloatRoundTrip : kDoubleRoundTrip;
    std::optional<Standard> f = ParseStandard(format);
    if (format.empty()) f = Standard{'G', false, -1};
    if (!f) return text_detail::FormatCustom(DecimalDigits::FromReal(value, digits), format);
    const char exponentLetter = f->lower ? 'e' : 'E';
    switch (f->letter) {
        case 'G': {
            // Asking for more digits than the type's usual precision shows all it holds.
            int precision = f->precision > 0 ? f->precision : digits;
            return General(DecimalDigits::FromReal(value, precision > digits ? roundTrip : digits), precision, exponentLetter);
        }
        case 'R': {
            // A float is shortened as a float. Shortened as a double, 0.1f would show the digits
            // 0.10000000149011612.
            DecimalDigits shortest = single ? DecimalDigits::ShortestOf(static_cast<float>(value)) : DecimalDigits::FromReal(value, 0);
            // Here the precision only decides when General switches to scientific notation, as the
            // shortest digits always fit within it and are not rounded again.
            int precision = static_cast<int>(shortest.digits.size()) > digits ? roundTrip : digits;
            return General(std::move(shortest), precision, exponentLetter);
        }
        case 'E': {
            int precision = f->precision < 0 ? 6 : f->precision;
            // The digit before the point counts too, so E15 on a double asks for 16 digits and
            // already needs the round-trip set.
            return Scientific(DecimalDigits::FromReal(value, precision + 1 > digits ? roundTrip : digits), precision, exponentLetter);
        }
        case 'D':
        case 'X': throw FormatError("format '" + std::string(format) + "' applies to whole numbers only");
    }
    return Common(DecimalDigits::FromReal(value, digits), *f);
}

}  // namespace

std::string FormatValue(const FormatArg& arg, std::string_view format) {
    const FormatArg::Value& value = arg.value();
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return FormatInteger(*whole, format);
    return FormatReal(std::get<double>(value), arg.single(), format);
}

}  // namespace prelude
