/*
 * Checks the parser for inline colour codes and the UTF-8 decoder and encoder, mostly with tables
 * of input and expected result. Runs turns parsed text back into a string, so one comparison
 * covers both the characters that survive and where each colour starts and ends. Escaping is
 * checked as a round trip: an escaped value must come back unchanged after parsing or stripping.
 */
#include <gtest/gtest.h>

#include "toolkit/text/Markup.h"
#include "toolkit/text/Utf8.h"

using namespace prelude;

namespace {

// The text with each colour run shown as {rrggbb:...}, so a row reads like the input.
std::string Runs(const StyledText& s) {
    std::string out;
    int current = 0;
    for (std::size_t i = 0; i < s.chars.size(); ++i) {
        // Each character has a palette index at the same position. Index 0 is the base colour and
        // is shown without braces.
        int c = s.colors[i];
        if (c != current) {
            if (current != 0) out += "}";
            if (c != 0) {
                char hex[16];
                const Color& k = s.palette[c];
                // Adding 0.5 rounds to the nearest byte; plain truncation could turn 0x3c into
                // 0x3b when the float falls just short of 60.
                std::snprintf(hex, sizeof hex, "{%02x%02x%02x:", int(k.r * 255 + 0.5f), int(k.g * 255 + 0.5f), int(k.b * 255 + 0.5f));
                out += hex;
            }
            current = c;
        }
        out += EncodeUtf8(std::u32string(1, s.chars[i]));
    }
    // Closes a run that lasts to the end of the text, as in "[ff0000]red" without a [-].
    if (current != 0) out += "}";
    return out;
}

}  // namespace

// Colours nest: in "a[ff0000]b[00ff00]c[-]d[-]e" the first [-] returns to red for d, the second to
// the base colour for e. A [-] with nothing to end vanishes, a malformed code stays as text, and
// "[[]" stands for a single "[".
TEST(Markup, ColourRunsAndBrokenCodes) {
    struct Row {
        const char* text;
        const char* runs;
    } rows[] = {
        {"plain", "plain"},
        {"[3c3c3c]content[-]", "{3c3c3c:content}"},
        {"a[ff0000]b[00ff00]c[-]d[-]e", "a{ff0000:b}{00ff00:c}{ff0000:d}e"},
        {"[FF8800]upper[-]", "{ff8800:upper}"},
        {"run without end [ff0000]red", "run without end {ff0000:red}"},
        {"stray [-] end", "stray  end"},
        {"[ff00]short", "[ff00]short"},
        {"[gg0000]not hex[-]", "[gg0000]not hex"},
        {"[ff0000 unclosed", "[ff0000 unclosed"},
        {"trailing [", "trailing ["},
        {"[b]bold is text[/b]", "[b]bold is text[/b]"},
        {"[-", "[-"},
        {"[[]ff0000]escaped[[]-]", "[ff0000]escaped[-]"},
        {"[3c3c3c]a[[]-]b[-]", "{3c3c3c:a[-]b}"},
        {"[ff0000][-]", ""},
        {"中文[5c5c5f]提示[-]한국어", "中文{5c5c5f:提示}한국어"},
    };
    for (auto& row : rows) EXPECT_EQ(Runs(ParseMarkup(row.text, {})), row.runs) << row.text;
}

TEST(Markup, EscapedValuesShowAsTheyAreInsideAColourRun) {
    const char* values[] = {"[-]", "[ff0000]red[-]", "[[]", "[[[]]]", "a[", "[", "]", "[80ff00cc]", "中[-]文", "", "plain"};
    for (const char* value : values) {
        // The colour around the value shows whether something inside it was taken for a code: an
        // unescaped "[-]" would end the run before the ">".
        const std::string text = "[3c3c3c]<" + EscapeMarkup(value) + ">[-]";
        EXPECT_EQ(Runs(ParseMarkup(text, {})), "{3c3c3c:<" + std::string(value) + ">}") << value;
        EXPECT_EQ(StripMarkup(EscapeMarkup(value)), value);
    }
}

TEST(Markup, AlphaComesFromTheLabelUnlessTheCodeHasItsOwn) {
    Color base{1, 1, 1, 0.5f};
    auto six = ParseMarkup("[ff0000]x", base);
    EXPECT_FLOAT_EQ(six.palette[six.colors[0]].a, 0.5f);
    auto eight = ParseMarkup("[ff000080]x", base);
    // A code's own alpha is multiplied by the label's: 0x80 is 128, so the result is 0.5 * 128 /
    // 255, about 0.25.
    EXPECT_NEAR(eight.palette[eight.colors[0]].a, 0.5f * 128 / 255, 1e-6);
}

TEST(Markup, EncodingOffKeepsEveryCharacter) {
    EXPECT_EQ(Runs(ParseMarkup("[ff0000]x[-]", {}, false)), "[ff0000]x[-]");
    EXPECT_EQ(StripMarkup("[3c3c3c]UI_CONFIRM[-]"), "UI_CONFIRM");
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    // A malformed sequence gives one replacement character, not one for each byte, and decoding
    // goes on with the x behind it. The first literal is split because "\xadb" would read the b as
    // another hex digit.
    struct Row {
        std::string bytes;
        std::u32string decoded;
    } rows[] = {
        {"a\xe4\xb8\xad" "b", U"a中b"},
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
        {"\x80x", U"\uFFFDx"},                 // stray continuation byte
        {"\xc0\xafx", U"\uFFFDx"},             // overlong '/'
        {"\xed\xa0\x80x", U"\uFFFDx"},         // surrogate
        {"\xe4\xb8", U"\uFFFD"},               // cut short at the end
        {"\xf5\x80\x80\x80", U"\uFFFD"},       // beyond U+10FFFF
    };
    for (auto& row : rows) EXPECT_EQ(DecodeUtf8(row.bytes), row.decoded) << row.bytes;
    EXPECT_EQ(EncodeUtf8(U"한국어 中文 \U0001F600"), "한국어 中文 \xf0\x9f\x98\x80");
}
