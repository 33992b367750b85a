/*
 * Turns label text with colour codes into plain characters, each paired with a palette index.
 * ParseMarkup decodes the UTF-8 and walks it once, keeping the open colours on a stack, while the
 * helpers only recognise a code at a position and leave advancing to the loop. StripMarkup runs
 * the same parser and drops the colours, so it agrees with what is displayed.
 */
#include "toolkit/text/Markup.h"

#include "toolkit/text/Utf8.h"

namespace prelude {
namespace {

int HexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// Reads "[rrggbb]" or "[rrggbbaa]" at `at`; the length of the code, or 0.
std::size_t ColorCode(const std::u32string& s, std::size_t at, Color base, Color& out) {
    for (std::size_t digits : {6u, 8u}) {
        // Finding the bracket within the text first also proves that the digits before it are in
        // range.
        if (at + digits + 1 >= s.size() || s[at + digits + 1] != ']') continue;
        int v[8] = {};
        bool ok = true;
        for (std::size_t k = 0; k < digits && ok; ++k) ok = (v[k] = HexDigit(s[at + 1 + k])) >= 0;
        if (!ok) continue;
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128, about 0.502. As an alpha over a
        // base alpha of 0.5 it gives about 0.251.
        auto channel = [&](int k) { return float(v[k] * 16 + v[k + 1]) / 255.0f; };
        out = {channel(0), channel(2), channel(4), digits == 8 ? channel(6) * base.a : base.a};
        return digits + 2;
    }
    return 0;
}

bool ThreeCharCode(const std::u32string& s, std::size_t at, char32_t middle) {
    return at + 2 < s.size() && s[at + 1] == middle && s[at + 2] == ']';
}

}  // namespace

StyledText ParseMarkup(std::string_view utf8, Color base, bool encoding) {
    std::u32string s = DecodeUtf8(utf8);
    StyledText out;
    out.palette.push_back(base);
    out.chars.reserve(s.size());
    out.colors.reserve(s.size());
    std::vector<std::uint16_t> stack{0};
    for (std::size_t i = 0; i < s.size();) {
        if (encoding && s[i] == '[') {
            Color c;
            if (std::size_t n = ColorCode(s, i, base, c)) {
                // The palette index is 16 bits; a text with more runs than that reuses the last one.
                if (out.palette.size() < 0xffff) out.palette.push_back(c);
                // Pushed even when the palette is full, so each "[-]" still closes its own run.
                stack.push_back(std::uint16_t(out.palette.size() - 1));
                i += n;
                continue;
            }
            if (ThreeCharCode(s, i, '-')) {
                // The bottom entry, the label's own colour, is never popped, so stack.back() is
                // always valid.
                if (stack.size() > 1) stack.pop_back();
                i += 3;
                continue;
            }
            // The escaped bracket: shown as "[", and what follows it cannot complete a code.
            if (ThreeCharCode(s, i, '[')) {
                out.chars.push_back('[');
                out.colors.push_back(stack.back());
                i += 3;
                continue;
            }
        }
        out.chars.push_back(s[i]);
        out.colors.push_back(stack.back());
        ++i;
    }
    return out;
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "[-]" becomes "[[]-]", which parses as a literal "[" followed by the ordinary text "-]".
        if (c == '[') out += "[[]";
        else out += c;
    }
    return out;
}

std::string StripMarkup(std::string_view utf8) { return EncodeUtf8(ParseMarkup(utf8, {}).chars); }

}  // namespace prelude
