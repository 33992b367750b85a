#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prelude {

// Rewrites single-quoted strings as double-quoted ones so that a strict JSON parser accepts them.
// Inside a single-quoted string `\'` becomes a plain quote and a bare `"` gets escaped; every
// other escape is kept as written, so the strict parser still judges it. Double-quoted strings
// are copied untouched, including any `'` inside them.
class DoubleQuotedText {
public:
    // Throws JsonParseError for a single-quoted string that never ends.
    explicit DoubleQuotedText(std::string_view source);

    // The text to hand to the strict parser; the source itself when it held no single quote.
    std::string_view text() const { return rewritten_ ? std::string_view(buffer_) : source_; }
    bool rewritten() const { return rewritten_; }

    // Offset in the source of the byte at `offset` in text().
    std::size_t SourceOffset(std::size_t offset) const;

private:
    struct Shift {
        std::size_t from;   // first offset in text() that the shift applies to
        std::ptrdiff_t by;  // source offset minus text() offset from there on
    };
    std::string_view source_;
    std::string buffer_;
    bool rewritten_ = false;
    std::vector<Shift> shifts_;
};

}  // namespace prelude
