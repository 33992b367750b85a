/*
 * Checks FormatValue, which turns one value and a format string into text, through tables that
 * share one row type and one runner. The tables go from the empty format through custom digit
 * patterns to the standard letter formats, and the last test covers formats that must raise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/text/NumberFormat.h"

namespace prelude {
namespace {

// The C++ type of the value matters as well as its number: 0.1f and 0.1 are rounded to different
// digit counts, and D accepts 5 but not 1.5.
struct Case {
    FormatArg value;
    std::string format;
    std::string expected;
};

void ExpectAll(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE("format \"" + c.format + "\", expecting \"" + c.expected + "\"");
        EXPECT_EQ(FormatValue(c.value, c.format), c.expected);
    }
}

// Doubles show at most 15 significant digits and floats 7, which is why 0.1 + 0.2 reads 0.3. Small
// values switch to an exponent between 0.0001 and 1e-5. NaN, infinities, booleans, text and
// characters ignore the format.
TEST(NumberFormat, PlainTextOfEachKind) {
    ExpectAll({
        {42, "", "42"},
        {INT64_MIN, "", "-9223372036854775808"},
        {std::uint64_t{18446744073709551615u}, "", "1.84467440737096E+19"},
        {1.0 / 3.0, "", "0.333333333333333"},
        {0.1 + 0.2, "", "0.3"},
        {1e20, "", "1E+20"},
        {1e-5, "", "1E-05"},
        {0.0001, "", "0.0001"},
        {123456789012345678.0, "", "1.23456789012346E+17"},
        {-0.0, "", "0"},
        {0.1f, "", "0.1"},
        {1.0f / 3.0f, "", "0.3333333"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0", "NaN"},
        {-std::numeric_limits<double>::infinity(), "F2", "-Infinity"},
        {true, "", "True"},
        {false, "0.0", "False"},
        {"12.345", "0.0", "12.345"},
        {'x', "D3", "x"},
    });
}

// Rounding starts from the 15-digit decimal text, not the binary value, so 1.005 gives 1.01 though
// it is stored slightly lower. A 0 forces a digit while # drops an insignificant one, which leaves
// 0.0 under "#.#" empty. A negative that rounds to zero loses its sign.
TEST(NumberFormat, CustomPatternsRoundHalfAwayFromZero) {
    ExpectAll({
        {0.25, "0.0", "0.3"},
        {-0.25, "0.0", "-0.3"},
        {1.45, "0.0", "1.5"},  // 1.4499999999999999556 at 15 digits is 1.45
        {0.999, "0.0", "1.0"},
        {9.96, "0.0", "10.0"},
        {12.345f, "0.0", "12.3"},
        {100.0f, "0.0", "100.0"},
        {2.5, "0", "3"},
        {7, "0.0", "7.0"},
        {1.005, "0.##", "1.01"},
        {1.5, "0.##", "1.5"},
        {2.0, "0.##", "2"},
        {0.5, "#.#", ".5"},
        {0.0, "#.#", ""},
        {-0.001, "0.0", "0.0"},
        {3.14159, "00.000", "03.142"},
    });
}

// A comma between digit places groups by thousands, while each one after the last digit divides by
// 1000: 1234567 under "#,##0," is 1234.567, shown as 1,235. The percent sign multiplies by 100 and
// the per mille sign by 1000. Quotes and a backslash turn pattern characters into literals.
TEST(NumberFormat, CustomGroupingScalingAndLiterals) {
    ExpectAll({
        {1234567, "#,##0", "1,234,567"},
        {12, "#,##0", "12"},
        {0, "#,##0", "0"},
        {-1234.5, "#,##0.0", "-1,234.5"},
        {1234567, "#,##0,", "1,235"},
        {1234567890, "0,,", "1235"},
        {std::int64_t{5551234567}, "(###) ###-####", "(555) 123-4567"},
        {1, "0%", "100%"},
        {0.5, "0\xE2\x80\xB0", "500\xE2\x80\xB0"},
        {1.0, "0.0' kg'", "1.0 kg"},
        {1.0, "\"#\"0", "#1"},
        {1, "\\#0", "#1"},
        {12345.678, "0.00E+00", "1.23E+04"},
        {0.00012, "0.0e0", "1.2e-4"},
        {0.0, "0.0E+00", "0.0E+00"},
    });
}

TEST(NumberFormat, CustomSections) {
    // Sections serve positive, negative and zero values in that order. The negative section gets
    // the number without its minus, so the pattern must supply its own mark, here the parentheses.
    const std::string f = "0.0;(0.0);zero";
    ExpectAll({
        {1.25, f, "1.3"},
        {-1.5, f, "(1.5)"},
        {0, f, "zero"},
        {-0.04, f, "zero"},  // rounds to zero, so the zero section shows it
        {-2, "0;;zero", "-2"},  // an empty negative section falls back to the first, with the sign
        {5, "+0;-0", "+5"},
        {-5, "+0;-0", "-5"},
        {0, "0;(0);zero;never", "zero"},
        {-3, "0;(0);zero;never", "(3)"},
        {0, "0.0;(0);", "0.0"},  // an empty zero section falls back to the first
        {1, "'a;b'0;x", "a;b1"},
    });
}

// The number after the letter sets decimals for F, N, P, C and E, significant digits for G, and a
// minimum digit count for D and X. Without it F, P and C use two decimals. The letter's case
// carries over to the exponent mark and the hex digits, and -1 under X shows all 64 bits. The
// currency literals are split in two because a hex escape would otherwise swallow the digits after
// it.
TEST(NumberFormat, StandardFormats) {
    ExpectAll({
        {2.5, "F0", "3"},
        {-2.5, "F0", "-3"},
        {3.14159, "F2", "3.14"},
        {99.95, "F1", "100.0"},
        {12, "F", "12.00"},
        {1234.5678, "N2", "1,234.57"},
        {1234.5, "N0", "1,235"},
        {INT64_MIN, "N0", "-9,223,372,036,854,775,808"},
        {5, "D3", "005"},
        {-5, "D3", "-005"},
        {123456, "D", "123456"},
        {0.125, "P0", "13 %"},
        {0.1234, "P1", "12.3 %"},
        {-0.5, "P", "-50.00 %"},
        {1.5, "E2", "1.50E+000"},
        {-1234.5678, "e3", "-1.235e+003"},
        {12345, "G2", "1.2E+04"},
        {0.000012345, "g3", "1.23e-05"},
        {255, "X", "FF"},
        {255, "x4", "00ff"},
        {-1, "X", "FFFFFFFFFFFFFFFF"},
        {1.5, "C", "\xC2\xA4" "1.50"},
        {-1.5, "C0", "(\xC2\xA4" "2)"},
        {0.1 + 0.2, "R", "0.30000000000000004"},
        {0.1f, "R", "0.1"},
        {-0.0001, "F2", "0.00"},
    });
}

TEST(NumberFormat, FormatsAValueCannotTakeRaise) {
    // D and X take integers only, so a real raises; the letters in the next loop are unknown and
    // raise for both kinds.
    for (std::string format : {"D", "X2"}) EXPECT_THROW(FormatValue(1.5, format), FormatError) << format;
    for (std::string format : {"Q", "K2", "y"}) {
        EXPECT_THROW(FormatValue(1, format), FormatError) << format;
        EXPECT_THROW(FormatValue(1.0, format), FormatError) << format;
    }
    EXPECT_EQ(FormatValue("text", "Q"), "text");
}

}  // namespace
}  // namespace prelude
