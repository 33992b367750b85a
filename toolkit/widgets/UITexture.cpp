#include "toolkit/widgets/UITexture.h"

#include "toolkit/widgets/DrawRegion.h"

namespace prelude {

std::shared_ptr<Texture> UITexture::mainTexture() const {
    if (mainTexture_) return mainTexture_;
    return material_ ? material_->mainTexture() : nullptr;
}

const void* UITexture::materialKey() const {
    if (mainTexture_) return mainTexture_.get();
    return material_.get();
}

void UITexture::FillGeometry(UIGeometry& out, const GeometryContext& ctx) {
    auto texture = mainTexture();
    if (!texture || texture->image().empty()) return;
    Color c = color();
    if (!mainTexture_ && material_) c = c * material_->color();
    c.a *= ctx.parentAlpha;
    float w = float(texture->width()), h = float(texture->height());
    UIQuad q;
    q.rect = localRect();
    q.color = c;
    q.image = &texture->image();
    q.source = {uvRect_.xMin * w, uvRect_.yMin * h, uvRect_.xMax * w, uvRect_.yMax * h};
    AddClipped(out, q, localRect(), drawRegion());
}

void UITexture::MakePixelPerfect() {
    if (auto t = mainTexture())
        SetDimensions(int(float(t->width()) * uvRect_.width()), int(float(t->height()) * uvRect_.height()));
}

}  // namespace prelude
