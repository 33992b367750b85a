#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/image/Texture.h"

namespace prelude {

// One rectangle a renderer draws, in its object's local space (y up). Its colour is final: the
// renderer's and the material's colours are multiplied in.
struct RenderQuad {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    Color color;
    const Image* image = nullptr;   // none: a solid fill
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // the image's pixels shown, rows top to bottom
};

struct RenderTriangle;

// Something drawn with a material: by a camera when it stands on the stage, by the UI's renderer,
// in the UI's draw order, when it sits inside a UI. Among the UI's draw calls it comes by its
// material's render queue, then by its sorting order.
class Renderer : public Component {
public:
    // What documents may give as a sorting order, as for the UI's panels.
    static constexpr int kSortingOrderLimit = 1 << 20;

    // The material as given, possibly shared with other renderers (a material file is loaded once).
    const std::shared_ptr<Material>& material() const { return material_; }
    void set_material(std::shared_ptr<Material> material);
    // This renderer's own copy of its material, made on the first call (a plain one when it has
    // none) and used from then on, so changing it leaves the shared material as it is.
    Material& materialInstance();
    int sortingOrder() const { return sortingOrder_; }
    void set_sortingOrder(int order) { sortingOrder_ = order; }
    // The material's render queue; 3000 without a material.
    int renderQueue() const { return material_ ? material_->renderQueue() : 3000; }

    virtual void FillQuads(std::vector<RenderQuad>& out) const = 0;
    // Triangles besides the quads (meshes); only cameras draw them.
    virtual void FillTriangles(std::vector<RenderTriangle>&) const {}
    virtual bool hasContent() const = 0;
    // Changes whenever what it draws in its own space changes (the material's changes included);
    // numbers are never reused.
    std::uint64_t drawVersion() const;

protected:
    template <class T>
    static void DescribeRendererFields(FieldList<T>& f) {
        f("material", static_cast<std::shared_ptr<Material> T::*>(&Renderer::material_));
        f.Within("sortingOrder", static_cast<int T::*>(&Renderer::sortingOrder_), -kSortingOrderLimit, kSortingOrderLimit);
    }
    void MarkChanged() { version_ = NewContentVersion(); }
    // The material's colour, and its texture when the renderer has none of its own.
    Color MaterialColor() const { return material_ ? material_->color() : Color{}; }
    const Texture* TextureOr(const std::shared_ptr<Texture>& own) const;

private:
    std::shared_ptr<Material> material_;
    bool ownsMaterial_ = false;
    int sortingOrder_ = 0;
    std::uint64_t version_ = NewContentVersion();
};

// A picture centred on its object: `size` in local units, or the picture's own size in pixels
// when zero.
class SpriteRenderer : public Renderer {
public:
    static void DescribeFields(auto& f) {
        DescribeRendererFields(f);
        f("sprite", &SpriteRenderer::sprite_)("color", &SpriteRenderer::color_)("size", &SpriteRenderer::size_);
    }

    const std::shared_ptr<Texture>& sprite() const { return sprite_; }
    void set_sprite(std::shared_ptr<Texture> sprite);
    Color color() const { return color_; }
    void set_color(Color color);
    Vec2 size() const { return size_; }
    void set_size(Vec2 size);

    void FillQuads(std::vector<RenderQuad>& out) const override;
    bool hasContent() const override;

private:
    std::shared_ptr<Texture> sprite_;
    Color color_;
    Vec2 size_;
};

}  // namespace prelude
