#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/core/UIWidget.h"
#include "toolkit/text/BitmapFont.h"
#include "toolkit/text/Font.h"
#include "toolkit/text/TextLayout.h"

namespace prelude {

// A widget that shows text in a dynamic (FreeType) font or a bitmap font, with colour markup
// ("[ff0000]red[-]", see Markup.h) and line breaks. Characters its font lacks come from the
// default font, so Chinese and Korean show even in a Latin font; a label with no font at all
// draws with the default font.
//
// Overflow decides what happens when the text does not fit the widget:
//   ShrinkContent  the font shrinks until the wrapped text fits (the default);
//   ClampContent   lines that do not fit are dropped;
//   ResizeFreely   the widget takes the size of the text, which breaks only at line breaks;
//   ResizeHeight   the text wraps at the widget's width and the height follows it.
class UILabel : public UIWidget {
public:
    enum class Overflow : int { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
    enum class Effect : int { None, Shadow, Outline };

    static void DescribeFields(auto& f);

    const std::string& text() const { return text_; }
    void set_text(std::string text) { Change(text_, std::move(text)); }
    const std::shared_ptr<Font>& trueTypeFont() const { return trueTypeFont_; }
    void set_trueTypeFont(std::shared_ptr<Font> font) { Change(trueTypeFont_, std::move(font)); }
    const std::shared_ptr<BitmapFont>& bitmapFont() const { return bitmapFont_; }
    void set_bitmapFont(std::shared_ptr<BitmapFont> font) { Change(bitmapFont_, std::move(font)); }
    int fontSize() const { return fontSize_; }
    void set_fontSize(int size);
    TextAlignment alignment() const { return alignment_; }
    void set_alignment(TextAlignment alignment) { Change(alignment_, alignment); }
    Overflow overflowMethod() const { return overflow_; }
    void set_overflowMethod(Overflow overflow) { Change(overflow_, overflow); }
    int spacingX() const { return spacingX_; }
    void set_spacingX(int spacing) { Change(spacingX_, spacing); }
    int spacingY() const { return spacingY_; }
    void set_spacingY(int spacing) { Change(spacingY_, spacing); }
    int maxLineCount() const { return maxLineCount_; }
    void set_maxLineCount(int lines) { Change(maxLineCount_, std::max(lines, 0)); }
    bool supportEncoding() const { return supportEncoding_; }
    void set_supportEncoding(bool on) { Change(supportEncoding_, on); }
    Effect effectStyle() const { return effect_; }
    void set_effectStyle(Effect effect) { Change(effect_, effect); }
    Color effectColor() const { return effectColor_; }
    void set_effectColor(Color color) { Change(effectColor_, color); }

    // The font size after shrinking, and the size of the laid-out text, in UI units.
    int finalFontSize();
    Vec2 printedSize();
    // The text as it shows, without colour codes.
    std::string processedText() const;
    // Lays the text out now (done anyway before drawing), resizing the widget when its overflow
    // method says so.
    void ProcessText();

    const void* materialKey() const override;
    void FillGeometry(UIGeometry& out, const GeometryContext& context) override;
    void MakePixelPerfect() override;
    bool hasContent() const override { return !text_.empty(); }

protected:
    void LateUpdate() override;

private:
    FontStack Fonts() const;
    struct Key {
        std::string text;
        const void* font = nullptr;
        int fontSize = 0, width = 0, height = 0, spacingX = 0, spacingY = 0, maxLines = 0;
        Overflow overflow{};
        TextAlignment alignment{};
        bool encoding = true;
        float pixelScale = 1;
        bool operator==(const Key&) const = default;
    };
    const Key& MakeKey(float pixelScale) const;
    TextAlignment EffectiveAlignment() const;

    std::string text_;
    std::shared_ptr<Font> trueTypeFont_;
    std::shared_ptr<BitmapFont> bitmapFont_;
    int fontSize_ = 16;
    TextAlignment alignment_ = TextAlignment::Automatic;
    Overflow overflow_ = Overflow::ShrinkContent;
    int spacingX_ = 0, spacingY_ = 0, maxLineCount_ = 0;
    bool supportEncoding_ = true;
    Effect effect_ = Effect::None;
    Color effectColor_{0, 0, 0, 1};
    Vec2 effectDistance_{1, 1};

    // Layout in UI units, which sizes the widget.
    Key processedKey_;
    mutable Key scratchKey_;
    bool processed_ = false;
    int finalFontSize_ = 16;
    Vec2 printedSize_{};
    StyledText styled_;
    // Layout at the screen's pixel size, which is what is drawn.
    Key drawnKey_;
    bool drawn_ = false;
    TextBlock drawnBlock_;
};

template <>
struct EnumNames<UILabel::Overflow> {
    static constexpr std::array<std::string_view, 4> names{"ShrinkContent", "ClampContent", "ResizeFreely", "ResizeHeight"};
};
template <>
struct EnumNames<UILabel::Effect> {
    static constexpr std::array<std::string_view, 3> names{"None", "Shadow", "Outline"};
};
template <>
struct EnumNames<TextAlignment> {
    static constexpr std::array<std::string_view, 4> names{"Automatic", "Left", "Center", "Right"};
};

void UILabel::DescribeFields(auto& f) {
    DescribeWidgetFields(f);
    f("text", &UILabel::text_)("trueTypeFont", &UILabel::trueTypeFont_)("bitmapFont", &UILabel::bitmapFont_)(
        "fontSize", &UILabel::fontSize_, &UILabel::set_fontSize)("alignment", &UILabel::alignment_)("overflowMethod", &UILabel::overflow_)(
        "spacingX", &UILabel::spacingX_)("spacingY", &UILabel::spacingY_)("maxLineCount", &UILabel::maxLineCount_, &UILabel::set_maxLineCount)(
        "supportEncoding", &UILabel::supportEncoding_)("effectStyle", &UILabel::effect_)("effectColor", &UILabel::effectColor_)(
        "effectDistance", &UILabel::effectDistance_);
}

}  // namespace prelude
