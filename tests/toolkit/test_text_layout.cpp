#include <gtest/gtest.h>

#include <map>

#include "toolkit/text/Font.h"
#include "toolkit/text/TextLayout.h"
#include "toolkit/text/Utf8.h"

using namespace prelude;

namespace {

// Every character 10 pixels wide, lines 20 apart, and each glyph remembers its character, so
// line breaking can be checked to the character.
class MonoFace : public FontFace {
public:
    const Glyph* GetGlyph(char32_t c, int) override {
        // Null means the face lacks the character. The replacement character is lacking too, so a
        // layout that tried it in place of '∅' would find nothing either.
        if (c == U'∅' || c == 0xfffd) return nullptr;
        // Adding entries to a std::map does not move the existing ones, so glyphs handed out
        // earlier keep their addresses.
        auto& g = glyphs_[c];
        g.advance = 10;
        g.width = 10;
        g.height = 10;
        g.top = 10;
        // Carries the character code, which Lines reads back to learn what was placed.
        g.srcX = int(c);
        return &g;
    }
    FontMetrics Metrics(int) override { return {15, 20}; }

private:
    std::map<char32_t, Glyph> glyphs_;
};

// Spaces have no glyph; they show as gaps of a space's width.
std::vector<std::string> Lines(const TextBlock& block) {
    // Keyed by y, so the rows come out in order of height however the glyphs are listed.
    std::map<float, std::u32string> rows;
    std::map<float, float> ends;
    for (auto& g : block.glyphs) {
        // A row starts at its first glyph's own x, so indentation from alignment does not turn
        // into leading spaces.
        auto [end, fresh] = ends.try_emplace(g.y, g.x);
        // Half an advance of slack absorbs float error: with the last glyph ending at 50 and the
        // next at 60, 55 < 60 adds one space and 65 < 60 ends the loop.
        for (float x = end->second; x + 5 < g.x; x += 10) rows[g.y] += U' ';
        rows[g.y] += char32_t(g.glyph->srcX);
        end->second = g.x + 10;
    }
    std::vector<std::string> out;
    for (auto& [y, text] : rows) out.push_back(EncodeUtf8(text));
    return out;
}

// Zero for maxWidth or maxLines means no limit.
TextBlock Layout(const char* text, float maxWidth, int maxLines = 0, TextAlignment align = TextAlignment::Left) {
    FontStack fonts{{std::make_shared<MonoFace>()}};
    LayoutOptions o;
    o.maxWidth = maxWidth;
    o.maxLines = maxLines;
    o.alignment = align;
    return LayoutText(ParseMarkup(text, {}), fonts, o);
}

}  // namespace

TEST(TextLayout, BreaksLatinAtSpacesAndCjkAnywhere) {
    using L = std::vector<std::string>;
    // A width of 70 holds seven characters, so "world foo" with nine must break. A word longer
    // than the line is cut, as "abcdefghij" is after five. In the comma row three characters would
    // fit, but 字 moves down so that the comma does not come first.
    struct Row {
        const char* text;
        float width;
        L lines;
    } rows[] = {
        {"hello world foo", 70, L{"hello", "world", "foo"}},
        {"hello world", 0, L{"hello world"}},
        {"abcdefghij", 50, L{"abcde", "fghij"}},
        {"中文字符测试", 30, L{"中文字", "符测试"}},
        {"中文字，好", 30, L{"中文", "字，好"}},  // a comma never starts a line
        {"한국어 텍스트", 40, L{"한국어", "텍스트"}},
        {"Go 中文", 40, L{"Go 中", "文"}},
        {"one\ntwo", 0, L{"one", "two"}},
        {"[ff0000]red[-] words here", 50, L{"red", "words", "here"}},
    };
    for (auto& row : rows) EXPECT_EQ(Lines(Layout(row.text, row.width)), row.lines) << row.text;
}

// The game's own strings, as a native reader of each language expects them to break: Korean only
// between words, Japanese and Chinese between characters but with closing punctuation, small kana
// and the prolonged sound mark never starting a line and opening brackets never ending one.
TEST(TextLayout, TheFiveLanguagesBreakAsTheirReadersExpect) {
    using L = std::vector<std::string>;
    struct Row {
        const char* language;
        const char* text;
        float width;
        L lines;
    } rows[] = {
        {"en", "An update of 0.26 MB is available. Download it now?", 200, L{"An update of 0.26 MB", "is available.", "Download it now?"}},
        {"en", "Logged in as Demo Player (user 10001).", 150, L{"Logged in as", "Demo Player", "(user 10001)."}},
        {"ko", "0.26 MB 크기의 업데이트가 있습니다. 지금 다운로드할까요?", 160, L{"0.26 MB 크기의", "업데이트가 있습니다. 지금", "다운로드할까요?"}},
        {"ko", "Demo Player(사용자 10001) 계정으로 로그인했습니다.", 200, L{"Demo Player(사용자", "10001) 계정으로 로그인했습니다."}},
        // "キ" goes down with "ャ", which may not start a line.
        {"ja", "このダイアログはダイアログテンプレートキャッシュから来ました。", 100,
         L{"このダイアログはダイ", "アログテンプレート", "キャッシュから来まし", "た。"}},
        {"ja", "ダウンロードしますか？", 100, L{"ダウンロードします", "か？"}},
        {"ja", "Demo Player（ユーザー 10001）としてログインしました。", 140, L{"Demo Player（ユー", "ザー 10001）としてログ", "インしました。"}},
        // "（" stays with what it opens.
        {"zh-Hans", "发现新的资源更新（0.26 MB），是否立即下载？", 80, L{"发现新的资源更新", "（0.26", "MB），是否立即", "下载？"}},
        {"zh-Hant", "此對話框來自對話框範本快取。", 60, L{"此對話框來自", "對話框範本快", "取。"}},
    };
    for (auto& row : rows) EXPECT_EQ(Lines(Layout(row.text, row.width)), row.lines) << row.language << ": " << row.text;
}

TEST(TextLayout, SizeAlignmentAndLimits) {
    TextBlock two = Layout("ab\ncdef", 0);
    // The width is that of the longest line, 4 * 10, and the height two lines of 20.
    EXPECT_FLOAT_EQ(two.width, 40);
    EXPECT_FLOAT_EQ(two.height, 40);
    EXPECT_EQ(two.lineCount, 2);

    TextBlock centred = Layout("ab", 60, 0, TextAlignment::Center);
    // The text is 20 wide, which leaves 40 of the 60: half goes before it when centred, all of it
    // when aligned right.
    EXPECT_FLOAT_EQ(centred.glyphs.front().x, 20);
    TextBlock right = Layout("ab", 60, 0, TextAlignment::Right);
    EXPECT_FLOAT_EQ(right.glyphs.front().x, 40);

    TextBlock clipped = Layout("a\nb\nc", 0, 2);
    EXPECT_EQ(clipped.lineCount, 2);
    // The third line is dropped, and this flag tells the caller so.
    EXPECT_FALSE(clipped.fits);

    // A character no font has takes no room instead of stopping the text.
    EXPECT_EQ(Lines(Layout("a∅b", 0)), std::vector<std::string>{"ab"});
}

TEST(TextLayout, TheDefaultFontCoversChineseKoreanAndLatin) {
    auto font = Font::Default();
    ASSERT_TRUE(font) << "the CJK system font (fonts-wqy-microhei) is not installed";
    for (char32_t c : std::u32string(U"A中文한국어，")) {
        EXPECT_TRUE(font->HasCharacter(c)) << std::uint32_t(c);
        const Glyph* g = font->GetGlyph(c, 24);
        ASSERT_NE(g, nullptr);
        EXPECT_GT(g->advance, 0);
    }
    // Coverage is antialiased: some pixels of an ideograph are neither empty nor full.
    const Glyph* g = font->GetGlyph(U'国', 24);
    int partial = 0;
    // The mask holds one byte per pixel, and each comparison that holds adds 1.
    for (int i = 0; i < g->srcWidth * g->srcHeight; ++i) partial += g->mask[i] > 0 && g->mask[i] < 255;
    EXPECT_GT(partial, 0);
    EXPECT_EQ(font->GetGlyph(U'中', 24), font->GetGlyph(U'中', 24)) << "rendered glyphs are kept";
}
