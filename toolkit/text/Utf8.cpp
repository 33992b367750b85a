/*
 * Converts between UTF-8 bytes and 32-bit code points, one pass each way. Decoding doesn't fail: a
 * malformed sequence yields a replacement mark and reading resumes at the next byte that is not a
 * continuation byte. Encoding swaps values that UTF-8 cannot carry for the same mark, so its
 * output is well-formed.
 */
#include "toolkit/text/Utf8.h"

namespace prelude {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // 0 marks a stray continuation byte (0x80 to 0xbf), which cannot start a sequence.
        int length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
        char32_t cp = length == 4 ? c & 0x07 : length == 3 ? c & 0x0f : c & 0x1f;
        // The length test comes before the loop so that s[i + k] stays inside the input.
        bool ok = length > 0 && c < 0xf5 && i + length <= s.size();
        // Each continuation byte adds six bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
        for (int k = 1; ok && k < length; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) ok = false;
            else cp = cp << 6 | (cc & 0x3f);
        }
        // Indexed by sequence length, to catch overlong forms: C0 80 decodes to 0, below the 0x80
        // a two-byte form must reach.
        static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kSmallest[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
        if (!ok) {
            out.push_back(0xfffd);
            ++i;
            // Skip the continuation bytes of the broken sequence so one error gives one mark.
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) cp = 0xfffd;
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xc0 | cp >> 6));
            out.push_back(char(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xe0 | cp >> 12));
            out.push_back(char(0x80 | (cp >> 6 & 0x3f)));
            out.push_back(char(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(char(0xf0 | cp >> 18));
            out.push_back(char(0x80 | (cp >> 12 & 0x3f)));
            out.push_back(char(0x80 | (cp >> 6 & 0x3f)));
            out.push_back(char(0x80 | (cp & 0x3f)));
        }
    }
    return out;
}

}  // namespace prelude
