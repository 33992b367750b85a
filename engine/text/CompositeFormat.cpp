/*
 * Copies a pattern to the output piece by piece, replacing each placeholder with its formatted
 * argument. The main loop jumps from brace to brace, settles doubled braces itself, and hands an
 * item to a small parser that yields index, alignment and format. The loop then formats the value,
 * pads it and resumes where the parser stopped. Errors carry an offset into the pattern, so one
 * raised while formatting a value is thrown again with the item's position.
 */
#include "engine/text/CompositeFormat.h"

#include <cstdlib>

namespace prelude {

FormatError::FormatError(const std::string& reason, std::size_t offset)
    : std::runtime_error("format error at offset " + std::to_string(offset) + ": " + reason), reason_(reason), offset_(offset) {}

FormatError::FormatError(const std::string& reason)
    : std::runtime_error("format error: " + reason), reason_(reason), offset_(std::string::npos) {}

namespace {

constexpr long kLimit = 1000000;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such as
// \xC3\xA9 takes one column of padding, not two.
std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

class ItemParser {
public:
    ItemParser(std::string_view pattern, std::size_t at) : p_(pattern), i_(at) {}

    std::size_t position() const { return i_; }

    // Reads one "{...}" item starting at its opening brace; leaves position() past the '}'.
    void Read(long& index, long& alignment, std::string& format) {
        ++i_;
        if (!Digit()) Fail("a placeholder must start with its index");
        index = Number();
        Spaces();
        alignment = 0;
        if (Peek() == ',') {
            ++i_;
            Spaces();
            bool negative = Peek() == '-';
            if (negative) ++i_;
            if (!Digit()) Fail("an alignment must be a number");
            alignment = Number();
            if (negative) alignment = -alignment;
            Spaces();
        }
        format.clear();
        if (Peek() == ':') {
            ++i_;
            for (;;) {
                if (i_ >= p_.size()) Fail("the placeholder is not closed");
                char c = p_[i_];
                // Doubled braces pair up from the left: in "{0:x}}}" the first two closing braces
                // put one '}' in the format and the third ends the item, giving the format "x}".
                if (c == '}' && !Next('}')) break;
                if (c == '{' && !Next('{')) Fail("'{' inside a format must be doubled");
                if (c == '{' || c == '}') ++i_;  // a doubled brace stands for one
                format += c;
                ++i_;
            }
        }
        if (Peek() != '}') Fail(i_ >= p_.size() ? "the placeholder is not closed" : "unexpected character in a placeholder");
        ++i_;
    }

    [[noreturn]] void Fail(const std::string& reason) const { throw FormatError(reason, i_); }

private:
    char Peek() const { return i_ < p_.size() ? p_[i_] : '\0'; }
    bool Next(char c) const { return i_ + 1 < p_.size() && p_[i_ + 1] == c; }
    bool Digit() const { return Peek() >= '0' && Peek() <= '9'; }
    void Spaces() {
        while (Peek() == ' ') ++i_;
    }
    long Number() {
        long value = 0;
        while (Digit()) {
            value = value * 10 + (p_[i_++] - '0');
            // Tested after each digit, so the value stays below ten times the limit and can't
            // overflow however long the digit run is. The largest number accepted is 999,999.
            if (value >= kLimit) Fail("number in a placeholder is too large");
        }
        return value;
    }

    std::string_view p_;
    std::size_t i_;
};

}  // namespace

std::string FormatComposite(std::string_view pattern, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    std::string format;
    std::size_t i = 0;
    while (i < pattern.size()) {
        std::size_t brace = pattern.find_first_of("{}", i);
        out.append(pattern.substr(i, brace == std::string_view::npos ? std::string_view::npos : brace - i));
        if (brace == std::string_view::npos) break;
        i = brace;
        const char c = pattern[i];
        if (i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            i += 2;
            continue;
        }
        if (c == '}') throw FormatError("'}' without a matching '{' (write \"}}\" for a brace)", i);

        ItemParser item(pattern, i);
        long index = 0, alignment = 0;
        item.Read(index, alignment, format);
        // The index can't be negative, since the parser accepts only digits there, so the cast
        // keeps its value.
        if (static_cast<std::size_t>(index) >= args.size())
            throw FormatError("placeholder {" + std::to_string(index) + "} has no value (" + std::to_string(args.size()) +
                                  " given)",
                              i);
        std::string text;
        try {
            text = FormatValue(args[static_cast<std::size_t>(index)], format);
        } catch (const FormatError& error) {
            // Built from the bare reason, so the message gets one prefix, and from the offset of
            // the item's opening brace.
            throw FormatError(error.reason(), i);
        }
        std::size_t width = static_cast<std::size_t>(std::labs(alignment));
        std::size_t length = CodePoints(text);
        // Text already at or over the width is kept whole, never cut. With alignment 5, "ab" gets
        // three spaces before it; with -5, three after it.
        if (alignment > 0 && length < width) out.append(width - length, ' ');
        out += text;
        if (alignment < 0 && length < width) out.append(width - length, ' ');
        i = item.position();
    }
    return out;
}

}  // namespace prelude
