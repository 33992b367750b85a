#pragma once
#include <array>
#include <memory>
#include <string_view>

#include "engine/image/Texture.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

// Borders of a nine-slice picture in texture pixels.
struct SpriteBorder {
    int left = 0, bottom = 0, right = 0, top = 0;
    friend bool operator==(const SpriteBorder&, const SpriteBorder&) = default;
};

// A widget that fills its rectangle: with a solid colour when it has no texture, else with its
// texture stretched (Simple) or as a nine-slice (Sliced: the corners keep their pixel size, the
// edges stretch along one axis and the centre along both).
class UISprite : public UIWidget {
public:
    enum class Type : int { Simple, Sliced };

    static void DescribeFields(auto& f);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void set_texture(std::shared_ptr<Texture> texture) { Change(texture_, std::move(texture)); }
    Type type() const { return type_; }
    void set_type(Type type) { Change(type_, type); }
    SpriteBorder border() const { return border_; }
    void set_border(SpriteBorder border) { Change(border_, border); }
    bool fillCenter() const { return fillCenter_; }
    void set_fillCenter(bool fill) { Change(fillCenter_, fill); }

    const void* materialKey() const override { return texture_.get(); }
    void FillGeometry(UIGeometry& out, const GeometryContext& context) override;
    void MakePixelPerfect() override;
    bool hasContent() const override { return true; }

private:
    std::shared_ptr<Texture> texture_;
    Type type_ = Type::Simple;
    SpriteBorder border_;
    bool fillCenter_ = true;
};

template <>
struct EnumNames<UISprite::Type> {
    static constexpr std::array<std::string_view, 2> names{"Simple", "Sliced"};
};

// [left, bottom, right, top]
template <>
struct FieldCodec<SpriteBorder> {
    static void Load(SpriteBorder& out, const Json& j, LoadContext& ctx);
    static Json Save(const SpriteBorder& b, SaveContext&);
};

void UISprite::DescribeFields(auto& f) {
    DescribeWidgetFields(f);
    // "type" names the component in documents, so the field is "spriteType" there.
    f("texture", &UISprite::texture_)("spriteType", &UISprite::type_)("border", &UISprite::border_)("fillCenter", &UISprite::fillCenter_);
}

}  // namespace prelude
