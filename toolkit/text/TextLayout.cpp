/*
 * Breaks styled text into lines and places its glyphs, taking each character from the first face
 * that has it. A first pass measures characters and fills lines, wrapping at the latest allowed
 * break when one overflows. Lines over the limits are then dropped, and only the remaining ones
 * are trimmed, measured and aligned. Glyph positions come last because centring and right
 * alignment need the final widths.
 */
#include "toolkit/text/TextLayout.h"

#include <cmath>
#include <string_view>

#include "toolkit/text/LineBreaks.h"

namespace prelude {

const Glyph* FontStack::Find(char32_t codepoint, int pixelSize) const {
    for (auto& face : faces)
        if (face)
            if (const Glyph* g = face->GetGlyph(codepoint, pixelSize)) return g;
    return nullptr;
}

// The first face present sets the metrics for the whole stack, so a fallback character does not
// change the line spacing.
FontMetrics FontStack::Metrics(int pixelSize) const {
    for (auto& face : faces)
        if (face) return face->Metrics(pixelSize);
    return {float(pixelSize) * 0.8f, float(pixelSize) * 1.2f};
}

namespace {

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

struct Item {
    const Glyph* glyph;
    float advance;
    std::uint16_t color;
    bool space;
    bool breakBefore;
};

using Line = std::vector<Item>;

float Width(const Line& line, float spacingX) {
    float w = 0;
    for (std::size_t i = 0; i < line.size(); ++i) w += line[i].advance + (i + 1 < line.size() ? spacingX : 0);
    return w;
}

void TrimTrailingSpaces(Line& line) {
    while (!line.empty() && line.back().space) line.pop_back();
}

}  // namespace

TextBlock LayoutText(const StyledText& text, const FontStack& fonts, const LayoutOptions& o) {
    TextBlock block;
    block.faces = fonts.faces;
    const int size = std::max(o.pixelSize, 1);
    const FontMetrics metrics = fonts.Metrics(size);
    const Glyph* spaceGlyph = fonts.Find(' ', size);
    const float spaceAdvance = spaceGlyph ? spaceGlyph->advance : float(size) * 0.3f;

    // Starts with one line, so empty text still has a line's height and the line count is never
    // zero below.
    std::vector<Line> lines(1);
    float width = 0;       // of the current line, with spacing between items
    std::size_t lastBreak = 0;  // index in the current line where a wrapped line may start; 0 = none
    bool wrappedStart = false;  // the current line began at a wrap, so its leading spaces go
    const std::vector<bool> mayBreak = LineBreakOpportunities(text.chars);

    for (std::size_t i = 0; i < text.chars.size(); ++i) {
        char32_t c = text.chars[i];
        if (c == '\r') continue;
        if (c == '\n') {
            lines.emplace_back();
            width = 0;
            lastBreak = 0;
            wrappedStart = false;
            continue;
        }
        Item item{nullptr, 0, text.colors[i], IsSpace(c), false};
        if (item.space) {
            // A tab is four spaces wide wherever it stands, and an ideographic space is one full
            // em.
            item.advance = c == '\t' ? spaceAdvance * 4 : c == 0x3000 ? float(size) : spaceAdvance;
        } else {
            item.glyph = fonts.Find(c, size);
            if (!item.glyph) item.glyph = fonts.Find(0xfffd, size);
            if (!item.glyph) continue;  // a character no font has takes no room
            item.advance = item.glyph->advance;
            // Spaces never carry a break; it belongs to the character after them, so spaces stay
            // at the end of the old line and are trimmed there.
            item.breakBefore = mayBreak[i];
        }
        Line* line = &lines.back();
        if (line->empty() && item.space && wrappedStart) continue;
        float added = (line->empty() ? 0 : o.spacingX) + item.advance;
        // Spaces may run past the edge without wrapping, and an empty line takes its first item
        // however wide. The 0.01 absorbs float rounding.
        if (o.maxWidth > 0 && !item.space && !line->empty() && width + added > o.maxWidth + 0.01f) {
            if (item.breakBefore) lastBreak = line->size();
            Line rest;
            // Items after the break move to the new line. With every advance 10 and a limit of 45,
            // the "d" of "ab cd" would reach 50, so "c" moves down and "d" joins it. With no break
            // the line stays whole and the new item starts the next one.
            if (lastBreak > 0) rest.assign(line->begin() + std::ptrdiff_t(lastBreak), line->end());
            line->resize(lastBreak > 0 ? lastBreak : line->size());
            TrimTrailingSpaces(*line);
            while (!rest.empty() && rest.front().space) rest.erase(rest.begin());
            lines.push_back(std::move(rest));
            line = &lines.back();
            wrappedStart = true;
            width = Width(*line, o.spacingX);
            lastBreak = 0;
            // Indices changed with the move, so the break is looked up again. Index 0 is left out
            // because it stands for none.
            for (std::size_t k = 1; k < line->size(); ++k)
                if ((*line)[k].breakBefore) lastBreak = k;
            added = (line->empty() ? 0 : o.spacingX) + item.advance;
        }
        if (item.breakBefore && !line->empty()) lastBreak = line->size();
        line->push_back(item);
        width += added;
    }

    // Lines beyond the limits are dropped from the bottom.
    std::size_t keep = lines.size();
    if (o.maxLines > 0) keep = std::min<std::size_t>(keep, std::size_t(o.maxLines));
    if (o.maxHeight > 0) {
        // n lines need n heights but n - 1 gaps, so one gap is added before dividing: height 64,
        // lines of 20 and spacing 2 give 66 / 22 = 3.
        std::size_t fit = std::size_t(std::floor((o.maxHeight + o.spacingY + 0.01f) / (metrics.lineHeight + o.spacingY)));
        // One line is kept even when the height is too small for it.
        keep = std::min(keep, std::max<std::size_t>(fit, 1));
    }
    block.fits = keep == lines.size();
    lines.resize(keep);

    std::vector<float> widths;
    for (auto& line : lines) {
        TrimTrailingSpaces(line);
        widths.push_back(Width(line, o.spacingX));
        block.width = std::max(block.width, widths.back());
    }
    block.lineCount = int(lines.size());
    block.height = float(lines.size()) * metrics.lineHeight + float(lines.size() - 1) * o.spacingY;

    // Without a maximum width, lines align against the widest of them.
    const float alignWidth = o.maxWidth > 0 ? o.maxWidth : block.width;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        float free = alignWidth - widths[l];
        float x = o.alignment == TextAlignment::Center ? std::floor(free / 2) : o.alignment == TextAlignment::Right ? free : 0;
        float baseline = float(l) * (metrics.lineHeight + o.spacingY) + metrics.ascent;
        for (auto& item : lines[l]) {
            // Glyphs without pixels are not placed but still advance the pen. Only the drawn
            // position is rounded; x keeps its fraction, so rounding does not add up along the
            // line.
            if (item.glyph && item.glyph->width > 0 && item.glyph->height > 0)
                block.glyphs.push_back({item.glyph, std::round(x) + item.glyph->left, baseline - item.glyph->top, item.color});
            x += item.advance + o.spacingX;
        }
    }
    return block;
}

}  // namespace prelude
