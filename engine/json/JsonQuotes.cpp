/*
 * Copies JSON text while turning single-quoted strings into double-quoted ones, and remembers how
 * far the copy has drifted from the source. The constructor does all the rewriting in one pass and
 * records a shift wherever the lengths part; SourceOffset later searches those shifts to map a
 * parser position back. Text without a single quote is neither copied nor shifted.
 */
#include "engine/json/JsonQuotes.h"

#include <algorithm>
#include <array>

#include "engine/json/JsonError.h"

namespace prelude {
namespace {

using StopSet = std::array<bool, 256>;

// Indexed by unsigned byte value, since a plain char above 0x7f may be negative.
StopSet Stops(std::string_view bytes) {
    StopSet set{};
    for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
    return set;
}

}  // namespace

DoubleQuotedText::DoubleQuotedText(std::string_view source) : source_(source) {
    if (source.find('\'') == std::string_view::npos) return;
    rewritten_ = true;
    buffer_.reserve(source.size() + 16);
    // Source offset minus buffer offset. In 'a"b' the bare quote grows to two bytes, so {4, -1} is
    // recorded and buffer offset 4 maps back to the b at source offset 3.
    std::ptrdiff_t shift = 0;
    auto moveShift = [&](std::ptrdiff_t delta) {
        shift += delta;
        shifts_.push_back({buffer_.size(), shift});
    };

    // Copies run up to the next byte that matters in the current state.
    std::size_t i = 0;
    const std::size_t n = source.size();
    auto copyUntil = [&](const StopSet& stops) {
        std::size_t stop = i;
        while (stop < n && !stops[static_cast<unsigned char>(source[stop])]) ++stop;
        buffer_.append(source.substr(i, stop - i));
        i = stop;
    };
    static const StopSet outside = Stops("\"'"), inDouble = Stops("\"\\"), inSingle = Stops("'\"\\");
    while (i < n) {
        copyUntil(outside);
        if (i >= n) break;
        if (source[i] == '"') {
            // A double-quoted string as it is; an escape always takes the next byte with it.
            buffer_ += source[i++];
            for (;;) {
                copyUntil(inDouble);
                if (i >= n) break;
                if (source[i] == '"') {
                    buffer_ += source[i++];
                    break;
                }
                // substr shortens itself at the end of the source, so a lone final backslash is
                // copied alone and the strict parser gets to reject the string.
                buffer_.append(source.substr(i, 2));
                i = std::min(i + 2, n);
            }
            continue;
        }
        const std::size_t start = i++;
        buffer_ += '"';
        for (;;) {
            copyUntil(inSingle);
            // The error points at the opening quote, because the end of the text says little about
            // which string was left open.
            if (i >= n) throw JsonParseError::At(source, start, "single-quoted string is not closed");
            const char c = source[i];
            if (c == '\'') {
                buffer_ += '"';
                ++i;
                break;
            }
            if (c == '"') {
                buffer_ += "\\\"";
                ++i;
                moveShift(-1);
            } else if (i + 1 < n && source[i + 1] == '\'') {
                buffer_ += '\'';
                i += 2;
                moveShift(+1);
            } else if (i + 1 < n) {
                buffer_.append(source.substr(i, 2));
                i += 2;
            } else {
                throw JsonParseError::At(source, start, "single-quoted string is not closed");
            }
        }
    }
}

std::size_t DoubleQuotedText::SourceOffset(std::size_t offset) const {
    // Shifts are stored in rising buffer order, so the last one starting at or before the offset
    // applies. Before the first one both texts agree.
    auto after = std::upper_bound(shifts_.begin(), shifts_.end(), offset,
                                  [](std::size_t o, const Shift& s) { return o < s.from; });
    std::ptrdiff_t by = after == shifts_.begin() ? 0 : std::prev(after)->by;
    std::ptrdiff_t mapped = static_cast<std::ptrdiff_t>(offset) + by;
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(mapped, 0, static_cast<std::ptrdiff_t>(source_.size())));
}

}  // namespace prelude
