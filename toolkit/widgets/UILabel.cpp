/*
 * Turns a label's text into quads by laying it out twice. ProcessText parses the markup and lays
 * it out in UI units, which settles the widget's size and the font size after shrinking.
 * FillGeometry then lays the same styled text out at screen pixels and divides the glyph positions
 * back to UI units. Each layout is stored with a key of its inputs and is redone only when the key
 * differs. FillGeometry calls ProcessText first because it draws from the styled text and final
 * font size found there.
 */
#include "toolkit/widgets/UILabel.h"

#include <algorithm>
#include <cmath>

#include "toolkit/text/Utf8.h"
#include "toolkit/widgets/DrawRegion.h"

namespace prelude {

void UILabel::set_fontSize(int size) { Change(fontSize_, std::clamp(size, 1, Font::kMaxPixelSize)); }

// The bitmap font wins when both fonts are set, and the default font goes last, so it is asked
// only for what the first face lacks.
FontStack UILabel::Fonts() const {
    FontStack stack;
    if (bitmapFont_) stack.faces.push_back(bitmapFont_);
    else if (trueTypeFont_) stack.faces.push_back(trueTypeFont_);
    auto fallback = Font::Default();
    if (fallback && fallback != trueTypeFont_) stack.faces.push_back(fallback);
    return stack;
}

// Follows the same order of choice as Fonts(), so the key names the face that leads the stack. It
// also stands for the font in MakeKey.
const void* UILabel::materialKey() const {
    if (bitmapFont_) return bitmapFont_.get();
    if (trueTypeFont_) return trueTypeFont_.get();
    return Font::Default().get();
}

// The result refers to the one scratch key, which the next call overwrites, so compare or copy it
// at once.
const UILabel::Key& UILabel::MakeKey(float pixelScale) const {
    // Filled in place: the text is copied into the capacity the last key left, so asking every
    // frame whether anything changed allocates nothing.
    Key& k = scratchKey_;
    k.text = text_;
    k.font = materialKey();
    k.fontSize = fontSize_;
    // Sizes the label sets itself are results, not inputs.
    k.width = overflow_ == Overflow::ResizeFreely ? 0 : width();
    // ResizeHeight drops only the height from the key; its width stays an input because the text
    // wraps at it.
    k.height = overflow_ == Overflow::ResizeFreely || overflow_ == Overflow::ResizeHeight ? 0 : height();
    k.spacingX = spacingX_;
    k.spacingY = spacingY_;
    k.maxLines = maxLineCount_;
    k.overflow = overflow_;
    k.alignment = EffectiveAlignment();
    k.encoding = supportEncoding_;
    k.pixelScale = pixelScale;
    return k;
}

// Automatic follows the pivot: x of 0 gives Left, 0.5 gives Center and 1 gives Right.
TextAlignment UILabel::EffectiveAlignment() const {
    if (alignment_ != TextAlignment::Automatic) return alignment_;
    float x = pivotOffset().x;
    return x <= 0 ? TextAlignment::Left : x >= 1 ? TextAlignment::Right : TextAlignment::Center;
}

void UILabel::ProcessText() {
    if (processed_ && MakeKey(1) == processedKey_) return;
    // The label's own colour is not part of the layout or its key. Glyphs with palette index 0
    // take color() when drawn, so recolouring needs no new layout.
    styled_ = ParseMarkup(text_, {1, 1, 1, 1}, supportEncoding_);
    FontStack fonts = Fonts();
    LayoutOptions o;
    o.pixelSize = fontSize_;
    o.spacingX = float(spacingX_);
    o.spacingY = float(spacingY_);
    o.maxLines = maxLineCount_;
    o.alignment = EffectiveAlignment();
    TextBlock block;
    switch (overflow_) {
        case Overflow::ResizeFreely:
            block = LayoutText(styled_, fonts, o);
            SetDimensions(int(std::ceil(block.width)), int(std::ceil(block.height)));
            break;
        case Overflow::ResizeHeight:
            o.maxWidth = float(width());
            block = LayoutText(styled_, fonts, o);
            set_height(int(std::ceil(block.height)));
            break;
        case Overflow::ClampContent:
            o.maxWidth = float(width());
            o.maxHeight = float(height());
            block = LayoutText(styled_, fonts, o);
            break;
        case Overflow::ShrinkContent:
            o.maxWidth = float(width());
            // Tries one size after another from the set size down, with half a unit of tolerance.
            // If 16 and 15 fail and 14 fits, the final size is 14. Each try is a full layout, so a
            // large font in a small widget costs many of them.
            for (; o.pixelSize >= 1; --o.pixelSize) {
                block = LayoutText(styled_, fonts, o);
                if (block.fits && block.height <= float(height()) + 0.5f && block.width <= float(width()) + 0.5f) break;
            }
            // When nothing fits, the loop ends at 0; the size goes back to 1, which is the size
            // the last block was laid out at.
            o.pixelSize = std::max(o.pixelSize, 1);
            break;
    }
    finalFontSize_ = o.pixelSize;
    printedSize_ = {block.width, block.height};
    processedKey_ = MakeKey(1);
    processed_ = true;
}

int UILabel::finalFontSize() {
    ProcessText();
    return finalFontSize_;
}

Vec2 UILabel::printedSize() {
    ProcessText();
    return printedSize_;
}

std::string UILabel::processedText() const { return EncodeUtf8(ParseMarkup(text_, {}, supportEncoding_).chars); }

// Measures at the set font size rather than the shrunk one, and passes no width, height or line
// limit.
void UILabel::MakePixelPerfect() {
    LayoutOptions o;
    o.pixelSize = fontSize_;
    o.spacingX = float(spacingX_);
    o.spacingY = float(spacingY_);
    TextBlock block = LayoutText(ParseMarkup(text_, {}, supportEncoding_), Fonts(), o);
    SetDimensions(int(std::ceil(block.width)), int(std::ceil(block.height)));
}

void UILabel::LateUpdate() {
    UIWidget::LateUpdate();
    ProcessText();
}

void UILabel::FillGeometry(UIGeometry& out, const GeometryContext& ctx) {
    ProcessText();
    const float ps = ctx.pixelScale > 0 ? ctx.pixelScale : 1;
    // The final font size and the styled text need no place in this key, since both follow from
    // inputs it already holds.
    if (!drawn_ || !(MakeKey(ps) == drawnKey_)) {
        LayoutOptions o;
        // Glyphs are laid out at a whole pixel size: a final size of 14 at a scale of 1.5 gives
        // 21.
        o.pixelSize = std::max(1, int(std::lround(float(finalFontSize_) * ps)));
        o.spacingX = float(spacingX_) * ps;
        o.spacingY = float(spacingY_) * ps;
        o.maxLines = maxLineCount_;
        o.alignment = EffectiveAlignment();
        // A pixel of slack keeps rounding at screen size from breaking a line the UI-unit
        // layout kept whole.
        if (overflow_ != Overflow::ResizeFreely) o.maxWidth = float(width()) * ps + 1;
        if (overflow_ == Overflow::ClampContent) o.maxHeight = float(height()) * ps + 1;
        drawnBlock_ = LayoutText(styled_, Fonts(), o);
        drawnKey_ = MakeKey(ps);
        drawn_ = true;
    }
    const TextBlock& block = drawnBlock_;
    const RectF r = localRect();
    const Vec2 po = pivotOffset();
    const float bw = block.width / ps, bh = block.height / ps;
    // The pivot sets the vertical placement: at the top, at the bottom, or else centred. With a
    // rectangle from 0 to 40 and a block 20 high, the centred top is 30 and the text spans 30 down
    // to 10.
    float top = po.y >= 1 ? r.yMax : po.y <= 0 ? r.yMin + bh : (r.yMin + r.yMax + bh) / 2;
    float left = r.xMin;
    // ResizeFreely passes no maximum width to the layout, so the block as a whole is placed here.
    // Its drawn width can differ a little from the widget's, which was rounded up from the UI-unit
    // layout.
    if (overflow_ == Overflow::ResizeFreely) {
        TextAlignment a = EffectiveAlignment();
        left = a == TextAlignment::Center ? (r.xMin + r.xMax - bw) / 2 : a == TextAlignment::Right ? r.xMax - bw : r.xMin;
    }

    // Layout positions are pixels counted down from the block's top, while the widget's y goes up.
    // With top 30 and scale 2, a glyph at y 12 and 20 pixels high spans 24 down to 14.
    auto emit = [&](const PlacedGlyph& pg, Color c, float dx, float dy) {
        const Glyph& g = *pg.glyph;
        UIQuad q;
        float x0 = left + (pg.x + dx) / ps, y1 = top - (pg.y + dy) / ps;
        q.rect = {x0, y1 - g.height / ps, x0 + g.width / ps, y1};
        q.color = c;
        if (g.atlas) {
            q.image = g.atlas;
            q.source = {float(g.srcX), float(g.srcY), float(g.srcX + g.srcWidth), float(g.srcY + g.srcHeight)};
        } else {
            q.mask = g.mask;
            q.maskStride = g.maskStride;
            q.source = {0, 0, float(g.srcWidth), float(g.srcHeight)};
        }
        AddClipped(out, q, r, drawRegion());
    };

    // The effect's copies of all glyphs are added before the text itself, so that they lie behind
    // it.
    if (effect_ != Effect::None) {
        Color ec = effectColor_;
        ec.a *= ctx.finalAlpha;
        // Offsets are rounded to whole pixels: a distance of 1 at scale 1.5 becomes 2 pixels, and
        // below scale 0.5 it becomes 0.
        float dx = std::round(effectDistance_.x * ps), dy = std::round(effectDistance_.y * ps);
        std::vector<Vec2> offsets = effect_ == Effect::Shadow ? std::vector<Vec2>{{dx, dy}}
                                                              : std::vector<Vec2>{{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}};
        for (auto& off : offsets)
            for (auto& pg : block.glyphs) emit(pg, ec, off.x, off.y);
    }
    const Color base = color();
    for (auto& pg : block.glyphs) {
        Color c = pg.color == 0 ? base : styled_.palette[pg.color];
        // Glyphs in the label's own colour take their alpha from finalAlpha alone, not from
        // color() as well; a markup colour's alpha is multiplied by it.
        c.a = (pg.color == 0 ? 1.0f : c.a) * ctx.finalAlpha;
        emit(pg, c, 0, 0);
    }
}

}  // namespace prelude
