#pragma once
#include <memory>
#include <vector>

#include "toolkit/text/FontFace.h"
#include "toolkit/text/Markup.h"

namespace prelude {

enum class TextAlignment : int { Automatic, Left, Center, Right };

// The faces a label draws with, in order of preference: a character missing from the first is
// taken from the next that has it, so Chinese in a Latin-only font still shows.
struct FontStack {
    std::vector<std::shared_ptr<FontFace>> faces;
    const Glyph* Find(char32_t codepoint, int pixelSize) const;
    FontMetrics Metrics(int pixelSize) const;
    bool empty() const { return faces.empty(); }
};

struct LayoutOptions {
    int pixelSize = 16;
    float maxWidth = 0;   // 0: lines break only at line breaks
    float maxHeight = 0;  // 0: no limit
    int maxLines = 0;     // 0: no limit
    TextAlignment alignment = TextAlignment::Left;  // Automatic counts as Left here
    float spacingX = 0;
    float spacingY = 0;
};

struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    float x = 0, y = 0;  // top-left of the glyph's pixels; y grows downwards from the block's top
    std::uint16_t color = 0;
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    std::vector<std::shared_ptr<FontFace>> faces;  // keeps the glyphs alive
    float width = 0, height = 0;
    int lineCount = 0;
    bool fits = true;  // false when lines were dropped for the height or line limit
};

// Lays styled text out in lines, breaking where LineBreakOpportunities allows. A word longer
// than the line is split where it overflows.
TextBlock LayoutText(const StyledText& text, const FontStack& fonts, const LayoutOptions& options);

}  // namespace prelude
