/*
 * Gives a renderer a new version number when what it draws changes, and turns a sprite into one
 * quad. The quad holds a bare pointer to the texture's image, so it must not outlive that texture.
 */
#include "engine/render/Renderer.h"

namespace prelude {

void Renderer::set_material(std::shared_ptr<Material> material) {
    if (material_ == material) return;
    material_ = std::move(material);
    // The new material may be shared, so the next materialInstance call has to copy again instead
    // of changing it for its other users.
    ownsMaterial_ = false;
    MarkChanged();
}

Material& Renderer::materialInstance() {
    if (!ownsMaterial_) {
        material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        ownsMaterial_ = true;
        MarkChanged();
    }
    return *material_;
}

std::uint64_t Renderer::drawVersion() const {
    if (!material_) return version_;
    // Versions come from one counter, so mixing two keeps a change of either visible.
    return version_ ^ (material_->version() * 0x9e3779b97f4a7c15ull + (version_ << 6) + (version_ >> 2));
}

const Texture* Renderer::TextureOr(const std::shared_ptr<Texture>& own) const {
    if (own) return own.get();
    return material_ ? material_->mainTexture().get() : nullptr;
}

void SpriteRenderer::set_sprite(std::shared_ptr<Texture> sprite) {
    sprite_ = std::move(sprite);
    MarkChanged();
}

void SpriteRenderer::set_color(Color color) {
    if (color_ == color) return;
    color_ = color;
    MarkChanged();
}

void SpriteRenderer::set_size(Vec2 size) {
    if (size_ == size) return;
    size_ = size;
    MarkChanged();
}

bool SpriteRenderer::hasContent() const {
    const Texture* t = TextureOr(sprite_);
    return t && !t->image().empty();
}

void SpriteRenderer::FillQuads(std::vector<RenderQuad>& out) const {
    const Texture* t = TextureOr(sprite_);
    if (!t || t->image().empty()) return;
    // Each axis falls back by itself: size (100, 0) with a 64 x 32 texture spans -50 to 50 across
    // and -16 to 16 up.
    const float w = size_.x > 0 ? size_.x : float(t->width()), h = size_.y > 0 ? size_.y : float(t->height());
    out.push_back({-w / 2, -h / 2, w / 2, h / 2, color_ * MaterialColor(), &t->image(), 0, 0, float(t->width()), float(t->height())});
}

}  // namespace prelude
