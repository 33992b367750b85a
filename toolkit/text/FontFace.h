#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace prelude {

class Image;

// One character ready to draw at one pixel size. Distances are in output pixels, measured from
// the pen position on the baseline: `left` to the right, `top` upwards.
struct Glyph {
    float advance = 0;
    float left = 0, top = 0;
    float width = 0, height = 0;
    // Where its pixels are: a coverage mask (one byte per pixel, tinted by the text colour) or a
    // region of an RGBA atlas (a bitmap font's picture, multiplied by the text colour).
    const std::uint8_t* mask = nullptr;
    int maskStride = 0;
    const Image* atlas = nullptr;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
};

struct FontMetrics {
    float ascent = 0;      // baseline below the top of a line
    float lineHeight = 0;  // baseline to baseline
};

// What text layout asks of a font; dynamic (FreeType) and bitmap fonts answer alike.
class FontFace {
public:
    virtual ~FontFace() = default;
    // None when the font has no such character. The glyph lives as long as the face.
    virtual const Glyph* GetGlyph(char32_t codepoint, int pixelSize) = 0;
    virtual FontMetrics Metrics(int pixelSize) = 0;
};

}  // namespace prelude
