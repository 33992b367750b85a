/*
 * Checks FormatComposite, which fills numbered placeholders in a pattern with arguments, through
 * two tables: patterns with their expected text, and malformed patterns with the offset their
 * FormatError must carry. Each loop traces the pattern, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/CompositeFormat.h"

namespace prelude {
namespace {

TEST(CompositeFormat, FillsPlaceholders) {
    struct Case {
        std::string pattern;
        std::vector<FormatArg> args;
        std::string expected;
    };
    // A positive width pads on the left, a negative one on the right, and text longer than the
    // width is not cut. Doubled braces collapse to one: in "{{{0}}}" the outer pairs become
    // literal braces around the 5.
    const std::vector<Case> cases = {
        {"{0:0.0} MB / {1:0.0} MB", {12.345f, 100.0f}, "12.3 MB / 100.0 MB"},
        {"{0}x{1}", {1920, 1080}, "1920x1080"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{{{0}}} {{}}", {5}, "{5} {}"},
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"[{0,3}]", {"abcdef"}, "[abcdef]"},
        {"[{0,4}]", {"\xed\x95\x9c\xea\xb5\xad"}, "[  \xed\x95\x9c\xea\xb5\xad]"},  // two code points
        {"[{0,8:F2}]", {3.14159}, "[    3.14]"},
        {"[{0 , -6 :0.0}]", {2.25}, "[2.3   ]"},
        {"{0:}", {7}, "7"},
        {"{0:0}}x}", {5}, "5}x"},  // a doubled brace inside a format is a literal brace
        {"{0:0.0}", {"label text"}, "label text"},
        {"no placeholders", {}, "no placeholders"},
        {"", {}, ""},
        {"\xe4\xb8\x8b\xe8\xbd\xbd {0}%", {50}, "\xe4\xb8\x8b\xe8\xbd\xbd 50%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatComposite(c.pattern, c.args), c.expected);
    }
}

TEST(CompositeFormat, MalformedPatternsRaiseWithTheirOffset) {
    struct Case {
        std::string pattern;
        std::size_t offset;
    };
    // The offset is that of the offending character, or the pattern's length when the text ends
    // too soon, as 6 for "open {". A missing argument or a refused format points at the opening
    // brace of its placeholder.
    const std::vector<Case> cases = {
        {"value {1}", 6},        // one value only
        {"a } b", 2},            // lone closing brace
        {"open {", 6},
        {"{0", 2},
        {"{0:0.0", 6},
        {"{a}", 1},
        {"{ 0}", 1},
        {"{-1}", 1},
        {"{0,x}", 3},
        {"{0,}", 3},
        {"{0 x}", 3},
        {"{0:{}", 3},
        {"{1000000}", 8},
        {"ok {0:D2}", 3},        // D cannot format a real
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        try {
            // One real argument makes index 1 out of range and D unusable, while the other rows
            // fail on syntax.
            FormatComposite(c.pattern, {1.5});
            ADD_FAILURE() << "formatted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.offset(), c.offset) << error.what();
        }
    }
}

}  // namespace
}  // namespace prelude
