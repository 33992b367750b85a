#pragma once
#include <memory>

#include "engine/image/Texture.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

// A widget that shows a picture: its main texture, or the texture of its material (whose tint
// multiplies the widget's colour). Without either it draws nothing.
class UITexture : public UIWidget {
public:
    static void DescribeFields(auto& f) {
        DescribeWidgetFields(f);
        f("mainTexture", &UITexture::mainTexture_)("material", &UITexture::material_);
    }

    // The texture drawn: the main texture when set, else the material's.
    std::shared_ptr<Texture> mainTexture() const;
    void set_mainTexture(std::shared_ptr<Texture> texture) { Change(mainTexture_, std::move(texture)); }
    const std::shared_ptr<Material>& material() const { return material_; }
    void set_material(std::shared_ptr<Material> material) { Change(material_, std::move(material)); }
    // The part of the texture shown, as fractions of it (x from the left, y from the top).
    RectF uvRect() const { return uvRect_; }
    void set_uvRect(RectF uv) { Change(uvRect_, uv); }

    const void* materialKey() const override;
    void FillGeometry(UIGeometry& out, const GeometryContext& context) override;
    void MakePixelPerfect() override;
    bool hasContent() const override { return bool(mainTexture()); }
    // A material's tint and texture can change under the widget.
    std::uint64_t drawVersion() const override;

private:
    std::shared_ptr<Texture> mainTexture_;
    std::shared_ptr<Material> material_;
    RectF uvRect_{0, 0, 1, 1};
};

}  // namespace prelude
