/*
 * Draws one quad with a picture that comes from the widget itself or, failing that, from its
 * material. mainTexture makes that choice for drawing and sizing, and materialKey follows the same
 * preference. Because a material can change without the widget knowing, its version is mixed into
 * the widget's draw version.
 */
#include "toolkit/widgets/UITexture.h"

#include "toolkit/widgets/DrawRegion.h"

namespace prelude {

std::shared_ptr<Texture> UITexture::mainTexture() const {
    if (mainTexture_) return mainTexture_;
    return material_ ? material_->mainTexture() : nullptr;
}

std::uint64_t UITexture::drawVersion() const {
    if (!material_) return UIWidget::drawVersion();
    // Versions come from one counter, so mixing two keeps a change of either visible.
    std::uint64_t v = UIWidget::drawVersion();
    return v ^ (material_->version() * 0x9e3779b97f4a7c15ull + (v << 6) + (v >> 2));
}

const void* UITexture::materialKey() const {
    if (mainTexture_) return mainTexture_.get();
    return material_.get();
}

void UITexture::FillGeometry(UIGeometry& out, const GeometryContext& ctx) {
    auto texture = mainTexture();
    if (!texture || texture->image().empty()) return;
    Color c = color();
    // The material's tint applies only when its texture is used too; a main texture of the
    // widget's own leaves the tint out.
    if (!mainTexture_ && material_) c = c * material_->color();
    c.a *= ctx.parentAlpha;
    float w = float(texture->width()), h = float(texture->height());
    UIQuad q;
    q.rect = localRect();
    q.color = c;
    q.image = &texture->image();
    q.opaque = texture->opaque();
    q.source = {uvRect_.xMin * w, uvRect_.yMin * h, uvRect_.xMax * w, uvRect_.yMax * h};
    AddClipped(out, q, localRect(), drawRegion());
}

void UITexture::MakePixelPerfect() {
    // Sized to the part shown, with fractions cut off: half of a picture 101 wide gives 50.
    if (auto t = mainTexture())
        SetDimensions(int(float(t->width()) * uvRect_.width()), int(float(t->height()) * uvRect_.height()));
}

}  // namespace prelude
