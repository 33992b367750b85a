/*
 * Renders a decimal number through a custom pattern of digit placeholders, literals and up to
 * three sections. The pattern is split first, then a section is chosen by the number's sign and
 * analysed, and the number is scaled and rounded to fit it; rounding to zero can change the
 * section, so that step may repeat. A last walk over the section writes the digits. Analysis and
 * writing read the same characters separately, so they must agree on what is quoted, escaped or an
 * exponent, or the placeholder counts would not match the output.
 */
#include "engine/text/CustomNumberFormat.h"

#include <algorithm>
#include <climits>
#include <array>

namespace prelude::text_detail {
namespace {

constexpr std::string_view kPerMille = "\xE2\x80\xB0";

// Offset of the ';' that ends the section starting at `from`, or the pattern's size; quotes
// and escapes hide a ';'.
std::size_t SectionEnd(std::string_view pattern, std::size_t from) {
    for (std::size_t i = from; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\'' || c == '"') {
            std::size_t close = pattern.find(c, i + 1);
            // An unclosed quote hides everything after it, so the section runs to the end of the
            // pattern.
            if (close == std::string_view::npos) return pattern.size();
            i = close;
        } else if (c == '\\') {
            ++i;
        } else if (c == ';') {
            return i;
        }
    }
    return pattern.size();
}

// Positive; negative; zero. Anything after a third ';' is never used.
struct Sections {
    std::array<std::string_view, 3> text;
    std::size_t count = 0;
};

Sections SplitSections(std::string_view pattern) {
    Sections sections;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = std::min(SectionEnd(pattern, start), pattern.size());
        sections.text[sections.count++] = pattern.substr(start, end - start);
        if (end >= pattern.size() || sections.count == 3) break;
        start = end + 1;
    }
    return sections;
}

// An 'E' is an exponent only with a '0' after it, directly or past one sign; otherwise it is
// literal text.
bool ExponentAt(std::string_view s, std::size_t i) {
    if (i + 1 < s.size() && s[i + 1] == '0') return true;
    return i + 2 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') && s[i + 2] == '0';
}

// What a section asks of the number, counted in digit placeholders.
struct Layout {
    int digitCount = 0;          // placeholders, integer and fraction
    int decimalPos = -1;         // placeholders before the decimal point
    int firstZero = INT_MAX;     // placeholders before the first '0'
    int afterLastZero = 0;       // placeholders up to and including the last '0'
    int scaleAdjust = 0;         // powers of ten from % and ‰ (+) and scaling commas (-)
    bool grouping = false;
    bool scientific = false;
};

Layout Analyse(std::string_view s) {
    Layout l;
    int commaPos = -1, commaCount = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
            case '#': ++l.digitCount; break;
            case '0':
                if (l.firstZero == INT_MAX) l.firstZero = l.digitCount;
                l.afterLastZero = ++l.digitCount;
                break;
            case '.':
                if (l.decimalPos < 0) l.decimalPos = l.digitCount;
                break;
            case '%': l.scaleAdjust += 2; break;
            case ',':
                // Commas right before the decimal point scale by thousands; any other comma
                // between placeholders switches grouping on.
                if (l.digitCount > 0 && l.decimalPos < 0) {
                    if (commaPos >= 0) {
                        // Still at the same placeholder count, so this comma extends the run. In
                        // "0,," the run of two sits at the decimal position and scales by -6, so
                        // 1234567 shows as 1. In "#,##0," the first comma turns grouping on and
                        // the last scales by -3.
                        if (commaPos == l.digitCount) {
                            ++commaCount;
                            break;
                        }
                        l.grouping = true;
                    }
                    commaPos = l.digitCount;
                    commaCount = 1;
                }
                break;
            case '\'':
            case '"': {
                std::size_t close = s.find(c, i + 1);
                i = close == std::string_view::npos ? s.size() : close;
                break;
            }
            case '\\': ++i; break;
            case 'E':
            case 'e':
                if (ExponentAt(s, i)) {
                    l.scientific = true;
                    // The exponent's zeros are stepped over here, or they would be counted as
                    // digit placeholders.
                    ++i;
                    if (s[i] == '+' || s[i] == '-') ++i;
                    while (i + 1 < s.size() && s[i + 1] == '0') ++i;
                }
                break;
            default:
                if (s.substr(i, kPerMille.size()) == kPerMille) {
                    l.scaleAdjust += 3;
                    i += kPerMille.size() - 1;
                }
        }
    }
    if (l.decimalPos < 0) l.decimalPos = l.digitCount;
    if (commaPos >= 0) {
        if (commaPos == l.decimalPos)
            l.scaleAdjust -= 3 * commaCount;
        else
            l.grouping = true;
    }
    return l;
}

}  // namespace

std::string FormatCustom(DecimalDigits number, std::string_view pattern) {
    const Sections sections = SplitSections(pattern);
    // A missing or empty section falls back to the first one.
    auto pick = [&](std::size_t n) { return n < sections.count && !sections.text[n].empty() ? n : 0; };

    std::size_t section = pick(number.IsZero() ? 2 : number.negative ? 1 : 0);
    Layout layout;
    for (;;) {
        layout = Analyse(sections.text[section]);
        if (number.IsZero()) {
            number.negative = false;
            break;
        }
        number.scale += layout.scaleAdjust;
        // Keeps the integer digits plus one per fraction placeholder: 1234.567 in "0.00" has scale
        // 4, so 4 + 3 - 1 = 6 digits stay and 1234.57 is shown.
        number.KeepDigits(layout.scientific ? layout.digitCount
                                            : number.scale + layout.digitCount - layout.decimalPos);
        // A value that rounds to nothing is shown by the zero section, if there is one.
        if (number.IsZero() && pick(2) != section) {
            // The next turn analyses the new section and drops the sign: -0.001 in "0.00;(0.00)"
            // rounds to zero, falls back to the first section and shows 0.00.
            section = pick(2);
            continue;
        }
        break;
    }

    const std::string_view s = sections.text[section];
    const std::string& digits = number.digits;
    // Positions count placeholders from the decimal point: 1 is the ones place, 0 the point,
    // negative the fraction. '0' forces a digit from firstZero inwards and out to lastZero.
    const int firstZero = layout.firstZero < layout.decimalPos ? layout.decimalPos - layout.firstZero : 0;
    // For "#000.0#", firstZero is 3 and lastZero is -1, so 42 becomes 042.0: the first '#' writes
    // nothing, the next place is forced, and the last '#' has no digit left.
    const int lastZero = layout.afterLastZero > layout.decimalPos ? layout.decimalPos - layout.afterLastZero : 0;
    int position = layout.scientific ? layout.decimalPos : std::max(number.scale, layout.decimalPos);
    int surplus = layout.scientific ? 0 : number.scale - layout.decimalPos;  // >0: more digits than places
    bool scientific = layout.scientific;
    std::size_t next = 0;
    bool pointWritten = false;

    std::string out;
    // True at positions 4, 7 and so on, where a multiple of three integer digits is still to come.
    auto groupAfter = [&](int pos) { return layout.grouping && pos > 1 && (pos - 1) % 3 == 0; };
    // A negative section of its own is expected to carry its own sign or brackets, so none is
    // added.
    if (number.negative && section == 0) out += '-';

    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // The point counts too, since a pattern may have no integer placeholder: 12.5 in ".00"
        // writes 12 here, then .50.
        if (surplus > 0 && (c == '#' || c == '0' || c == '.')) {
            // Integer digits beyond the placeholders all go where the first placeholder is.
            for (; surplus > 0; --surplus, --position) {
                out += next < digits.size() ? digits[next++] : '0';
                if (groupAfter(position)) out += ',';
            }
        }
        switch (c) {
            case '#':
            case '0': {
                char digit = 0;
                // The number has fewer integer digits than there are places, or starts with zeros
                // after the point. For 0.05 in "0.00" surplus is -2: the ones place and the first
                // decimal each get a forced '0', then the 5 follows.
                if (surplus < 0) {
                    ++surplus;
                    if (position <= firstZero) digit = '0';
                } else if (next < digits.size()) {
                    digit = digits[next++];
                } else if (position > lastZero) {
                    digit = '0';
                }
                if (digit) {
                    out += digit;
                    if (groupAfter(position)) out += ',';
                }
                --position;
                break;
            }
            case '.':
                // The point appears only if a fraction will follow: "0.##" shows 5 as 5, without a
                // trailing point.
                if (position == 0 && !pointWritten &&
                    (lastZero < 0 || (layout.decimalPos < layout.digitCount && next < digits.size()))) {
                    out += '.';
                    pointWritten = true;
                }
                break;
            case ',': break;
            case '\'':
            case '"': {
                std::size_t close = s.find(c, i + 1);
                if (close == std::string_view::npos) close = s.size();
                out += s.substr(i + 1, close - i - 1);
                i = close;
                break;
            }
            case '\\':
                if (i + 1 < s.size()) out += s[++i];
                break;
            case 'E':
            case 'e':
                if (scientific && ExponentAt(s, i)) {
                    bool plus = s[i + 1] == '+';
                    if (s[i + 1] == '+' || s[i + 1] == '-') ++i;
                    int width = 0;
                    while (i + 1 < s.size() && s[i + 1] == '0') ++i, ++width;
                    // The mantissa takes decimalPos integer digits, so the exponent is what
                    // remains: 1234.5 in "0.0E+00" keeps the digits 12 and has exponent 4 - 1 = 3,
                    // giving 1.2E+03.
                    int exponent = number.IsZero() ? 0 : number.scale - layout.decimalPos;
                    std::string shown = std::to_string(exponent < 0 ? -exponent : exponent);
                    out += c;
                    if (exponent < 0) out += '-';
                    else if (plus) out += '+';
                    out.append(static_cast<std::size_t>(std::max(0, std::min(width, 10) - static_cast<int>(shown.size()))), '0');
                    out += shown;
                    // Only the first exponent is filled in; a later 'E' is copied as a letter.
                    scientific = false;
                } else {
                    out += c;
                }
                break;
            // Percent and per mille signs print as themselves here, their scaling already applied
            // to the number.
            default: out += c;
        }
    }
    return out;
}

}  // namespace prelude::text_detail
