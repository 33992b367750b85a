#include "toolkit/render/GlesDrawTarget.h"

#include <algorithm>

#include "engine/gles/GlesContext.h"
#include "engine/gles/GlesStage.h"
#include "engine/image/Image.h"
#include "engine/window/Window.h"
#include "toolkit/render/Blend.h"
#include "toolkit/render/Raster.h"

namespace prelude {
namespace {

Color Clamped(Color c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)};
}

// An axis-aligned quad over pixels `place`, sampling as many texels from (tx, ty) one for one.
GlesQuad PixelForPixel(const PixelRect& place, float tx, float ty) {
    GlesQuad g;
    const auto x0 = float(place.x0), y0 = float(place.y0), x1 = float(place.x1), y1 = float(place.y1);
    const float w = x1 - x0, h = y1 - y0;
    g.corner[0] = {x0, y0}, g.corner[1] = {x0, y1}, g.corner[2] = {x1, y1}, g.corner[3] = {x1, y0};
    g.texel[0] = {tx, ty}, g.texel[1] = {tx, ty + h}, g.texel[2] = {tx + w, ty + h}, g.texel[3] = {tx + w, ty};
    return g;
}

// A pixel centre exactly on a rotated quad's edge belongs to the quad on its bottom edge and not on
// its top one in the software rasteriser (y up in the UI, half-open ranges); the GPU's rule is the
// other way round. Moved down by far less than a sample's weight step, the ties go the same way.
constexpr float kTieShift = 1.0f / 128;

// A quad over exactly the pixels `covered`, each corner sampling where the software sampler maps it.
void CoverExactly(GlesQuad& g, const PixelRect& covered, const Affine2& toSource, Vec2 offset) {
    const auto x0 = float(covered.x0), y0 = float(covered.y0), x1 = float(covered.x1), y1 = float(covered.y1);
    const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i) {
        g.corner[i] = corners[i];
        const Vec2 t = toSource.Apply(corners[i]);
        g.texel[i] = {t.x + offset.x, t.y + offset.y};
    }
}

// The quad's corners on screen, each with the source position it maps to (source rows run top
// to bottom, the UI's y up).
void MapCorners(GlesQuad& g, const Affine2& m, const UIQuad& q, Vec2 offset) {
    const RectF& r = q.rect;
    const RectF& s = q.source;
    const Vec2 local[4] = {{r.xMin, r.yMin}, {r.xMin, r.yMax}, {r.xMax, r.yMax}, {r.xMax, r.yMin}};
    const Vec2 source[4] = {{s.xMin, s.yMax}, {s.xMin, s.yMin}, {s.xMax, s.yMin}, {s.xMax, s.yMax}};
    for (int i = 0; i < 4; ++i) {
        g.corner[i] = m.Apply(local[i]);
        g.corner[i].y += kTieShift;
        g.texel[i] = {source[i].x + offset.x, source[i].y + offset.y};
    }
}

// Samples stay on the centres of the source's texels, as the software sampler clamps its indices.
void KeepWithin(GlesQuad& g, const PixelRect& source, Vec2 offset) {
    g.texelRange[0] = offset.x + float(source.x0) + 0.5f;
    g.texelRange[1] = offset.y + float(source.y0) + 0.5f;
    g.texelRange[2] = offset.x + float(source.x1) - 0.5f;
    g.texelRange[3] = offset.y + float(source.y1) - 0.5f;
}

}  // namespace

Result<std::unique_ptr<GlesDrawTarget>> GlesDrawTarget::Create(GlesContext& context) {
    auto batch = GlesQuadBatch::Create();
    if (!batch) return batch.error();
    return std::unique_ptr<GlesDrawTarget>(new GlesDrawTarget(context, std::move(*batch)));
}

Result<void> GlesDrawTarget::Resize(int width, int height) { return canvas_.Resize(width, height); }

void GlesDrawTarget::Begin() {
    canvas_.Bind();
    batch_->Begin(canvas_.width(), canvas_.height());
}

void GlesDrawTarget::Finish() {
    batch_->Flush();
    textures_.EndFrame();
}

void GlesDrawTarget::Fill(const PixelRect& rect, Color color) {
    batch_->SetClip(rect);
    batch_->Clear(rect, Clamped(color));
}

void GlesDrawTarget::Copy(const Image& picture, const PixelRect& place, const PixelRect& clip) {
    if (picture.width() < place.x1 - place.x0 || picture.height() < place.y1 - place.y0) return;
    if (place.Intersects(clip))
        if (const GlesTexture* texture = textures_.Get(picture)) CopyTexture(*texture, place, clip);
}

void GlesDrawTarget::CopyTexture(const GlesTexture& texture, const PixelRect& place, const PixelRect& clip) {
    const PixelRect r = place.Intersect(clip).Intersect({0, 0, width(), height()});
    if (r.empty() || texture.width() < place.x1 - place.x0 || texture.height() < place.y1 - place.y0) return;
    GlesQuad g = PixelForPixel(place, 0, 0);
    KeepWithin(g, {0, 0, place.x1 - place.x0, place.y1 - place.y0}, {0, 0});
    g.color = {1, 1, 1, 1};
    g.sample = GlesSample::Picture;
    batch_->SetClip(r);
    batch_->Add(&texture, GlesBlend::Copy, g);
}

void GlesDrawTarget::CopyPicture(const StagePicture& picture, const PixelRect& place, const PixelRect& clip) {
    if (const auto* onGpu = dynamic_cast<const GlesStagePicture*>(&picture)) CopyTexture(onGpu->texture(), place, clip);
    else DrawTarget::CopyPicture(picture, place, clip);
}

PixelRect GlesDrawTarget::Draw(const Affine2& m, const UIQuad& q, const PixelRect& clip) {
    const QuadPlacement p = PlaceQuad(width(), height(), m, q);
    if (p.kind == QuadPlacement::Kind::None || !p.bounds.Intersects(clip) || (p.axisAligned && p.covered.empty())) return p.bounds;
    GlesQuad g;
    g.color = Clamped(q.color);
    const GlesTexture* texture = nullptr;
    Vec2 offset{0, 0};
    GlesBlend blend = GlesBlend::Over;
    if (p.kind == QuadPlacement::Kind::Solid) {
        g.sample = GlesSample::Solid;
        if (p.axisAligned) CoverExactly(g, p.covered, p.toSource, offset);
        else MapCorners(g, m, q, offset);
    } else {
        if (q.image) {
            texture = textures_.Get(*q.image);
            g.sample = GlesSample::Picture;
            if (q.opaque && Tint(q.color).white) blend = GlesBlend::Copy;
        } else {
            const int maskWidth = std::min(p.source.x1, q.maskStride);
            const GlyphPlace place = glyphs_.Place(q.mask, q.maskStride, maskWidth, p.source.y1);
            texture = place.page;
            offset = {float(place.x), float(place.y)};
            g.sample = GlesSample::Coverage;
        }
        if (!texture) return p.bounds;
        if (p.kind == QuadPlacement::Kind::Exact) {
            const PixelRect onScreen{p.ox, p.oy, p.ox + (p.source.x1 - p.source.x0), p.oy + (p.source.y1 - p.source.y0)};
            const GlesQuad exact = PixelForPixel(onScreen, offset.x + float(p.source.x0), offset.y + float(p.source.y0));
            std::copy(exact.corner, exact.corner + 4, g.corner);
            std::copy(exact.texel, exact.texel + 4, g.texel);
        } else if (p.axisAligned) {
            CoverExactly(g, p.covered, p.toSource, offset);
        } else {
            MapCorners(g, m, q, offset);
        }
        KeepWithin(g, p.source, offset);
    }
    batch_->SetClip(clip);
    batch_->Add(texture, blend, g);
    return p.bounds;
}

void GlesDrawTarget::Read(Image& into) const { canvas_.Read(into); }

void GlesDrawTarget::Present(Window& window) {
    const PixelRect place = window.PlaceGlesFrame();
    if (place.empty()) return;
    canvas_.CopyToScreen(place);
    context_.Swap();
    window.MarkPresented();
}

}  // namespace prelude
