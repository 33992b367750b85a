/*
 * Turns the stage into a camera's picture, and draws again only when a key over the inputs has
 * changed. Render finds the renderers and effects, mixes them into StateKey and calls Draw for a
 * new key or when there is no picture yet. Draw hands maps, tints and effects to the installed
 * back end, or else fills batches for the software raster and passes the result through RunEffects
 * into output_. stage_ and effects_ hold raw pointers; Render rebuilds both before StateKey and
 * Draw read them, so that order has to stay.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/StableOrder.h"
#include "engine/render/StageBackend.h"
#include "engine/render/StageRaster.h"

namespace prelude {
namespace {

// Floats enter the key by bit pattern, so the smallest change counts. 0 and -0 differ too, which
// costs no more than a needless redraw.
std::uint64_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

std::uint64_t MixColor(std::uint64_t key, Color c) {
    for (float f : {c.r, c.g, c.b, c.a}) key = MixKey(key, Bits(f));
    return key;
}

// The object's local space (z = 0) to world space, as the stage sees it from the front.
PointMap WorldMap(const SceneObject& o) {
    // Where the origin and the two unit steps land gives the columns of an affine map: x' = a*x +
    // c*y + tx and y' = b*x + d*y + ty. World z is dropped.
    const Vec3 origin = o.TransformPoint({0, 0, 0}), ex = o.TransformPoint({1, 0, 0}) - origin, ey = o.TransformPoint({0, 1, 0}) - origin;
    return {ex.x, ex.y, ey.x, ey.y, origin.x, origin.y};
}

// A renderer's local space to the picture: its map to world space, then the camera's to pixels.
PointMap Then(const PointMap& w, const PointMap& toPixels) {
    // w applies first, toPixels second; the order can't be swapped. If w only moves by (10, 0) and
    // toPixels scales by 2, the new tx is 2 * 10 + toPixels.tx.
    return {toPixels.a * w.a + toPixels.c * w.b, toPixels.b * w.a + toPixels.d * w.b,
            toPixels.a * w.c + toPixels.c * w.d, toPixels.b * w.c + toPixels.d * w.d,
            toPixels.a * w.tx + toPixels.c * w.ty + toPixels.tx, toPixels.b * w.tx + toPixels.d * w.ty + toPixels.ty};
}

// StateKey does not mix this tint in, so a changed tint causes a redraw only if something that is
// mixed in, such as the renderer's drawVersion, changes with it.
Color ShaderTint(const Renderer& r) {
    const auto& material = r.material();
    return material && material->shader() ? material->shader()->SpriteColor(*material) : Color{};
}

std::vector<Ref<Camera>>& Enabled() {
    static std::vector<Ref<Camera>> cameras;
    static StaticReset reset([] { cameras.clear(); });
    return cameras;
}

}  // namespace

const std::vector<Ref<Camera>>& Camera::enabledCameras() {
    auto& cameras = Enabled();
    // Dropping dead references here spares callers most null checks. They get the list itself, not
    // a copy, so enabling or disabling a camera while walking it invalidates their iterators.
    std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
    return cameras;
}

void Camera::OnEnable() { Enabled().emplace_back(this); }

void Camera::OnDisable() {
    std::erase_if(Enabled(), [this](const Ref<Camera>& c) { return !c || c.Get() == this; });
}

PixelRect Camera::PixelRectOn(int screenWidth, int screenHeight) const {
    // Edges are rounded, not sizes, so viewports that share an edge meet without gap or overlap:
    // 0.5 of 101 pixels is 51 both as one's end and as the other's start.
    auto at = [](float fraction, int size) { return std::clamp(int(std::lround(fraction * float(size))), 0, size); };
    const int x0 = at(viewportPosition.x, screenWidth), x1 = at(viewportPosition.x + viewportSize.x, screenWidth);
    // Viewports count from the bottom, pixels from the top. On a 720-pixel screen the lower half
    // (y 0, height 0.5) gives top 720 - 360 = 360 and bottom 720.
    const int top = screenHeight - at(viewportPosition.y + viewportSize.y, screenHeight);
    const int bottom = screenHeight - at(viewportPosition.y, screenHeight);
    return {x0, top, x1, bottom};
}

void Camera::FindStageRenderers(const StageFilter& onStage) {
    // The renderers and their places change only with the scene graph; content, with every frame.
    if (!found_ || foundVersion_ != world().sceneVersion()) {
        // These raw pointers and maps are reused until sceneVersion changes, so it has to change
        // whenever a renderer is added, removed or moved. found_ forces the first search, when
        // foundVersion_ is still its initial 0.
        candidates_.clear();
        for (Renderer* r : world().FindObjectsOfType<Renderer>()) candidates_.push_back({r, WorldMap(*r->sceneObject())});
        found_ = true;
        foundVersion_ = world().sceneVersion();
    }
    stage_.clear();
    for (const Placed& p : candidates_)
        if (p.renderer->enabled() && p.renderer->hasContent() && (!onStage || onStage(*p.renderer))) stage_.push_back(p);
    // By queue, then sorting order, hierarchy order kept among equals.
    StableSortInPlace(stage_.begin(), stage_.end(), [](const Placed& a, const Placed& b) {
        const int qa = a.renderer->renderQueue(), qb = b.renderer->renderQueue();
        return qa != qb ? qa < qb : a.renderer->sortingOrder() < b.renderer->sortingOrder();
    });
}

void Camera::FindEffects() {
    effects_.clear();
    // Effects run in the order of the object's components; dead and disabled ones are left out.
    for (auto& c : sceneObject()->components())
        if (auto* e = c->IsAlive() ? dynamic_cast<ImageEffect*>(c.get()) : nullptr; e && e->enabled()) effects_.push_back(e);
}

std::uint64_t Camera::StateKey(const PixelRect& rect) const {
    std::uint64_t key = MixKey(0xcbf29ce484222325ull, Shader::globalsVersion());
    // With the back end's address in the key, installing or removing one forces a redraw through
    // the other path.
    key = MixKey(key, std::uint64_t(reinterpret_cast<std::uintptr_t>(StageBackend::installed())));
    for (int v : {rect.x0, rect.y0, rect.x1, rect.y1, int(allowHDR)}) key = MixKey(key, std::uint64_t(v));
    key = MixColor(key, backgroundColor);
    const Vec3 eye = sceneObject()->position();
    for (float f : {orthographicSize, eye.x, eye.y}) key = MixKey(key, Bits(f));
    for (const Placed& p : stage_) {
        // Content is represented by drawVersion alone: a renderer that changes its look without
        // changing that number keeps its old picture on screen.
        key = MixKey(MixKey(key, std::uint64_t(reinterpret_cast<std::uintptr_t>(p.renderer))), p.renderer->drawVersion());
        for (float f : {p.map.a, p.map.b, p.map.c, p.map.d, p.map.tx, p.map.ty}) key = MixKey(key, Bits(f));
    }
    for (const ImageEffect* e : effects_) key = MixKey(MixKey(key, std::uint64_t(reinterpret_cast<std::uintptr_t>(e))), e->settingsKey());
    return key;
}

bool Camera::Render(int screenWidth, int screenHeight, const StageFilter& onStage) {
    const PixelRect rect = PixelRectOn(screenWidth, screenHeight);
    if (rect.empty()) return false;
    FindStageRenderers(onStage);
    FindEffects();
    const std::uint64_t key = StateKey(rect);
    // drawnKey_ says nothing until a picture exists, so the first call draws whatever the key is.
    if ((output() || picture()) && key == drawnKey_) return false;
    Draw(rect.x1 - rect.x0, rect.y1 - rect.y0);
    drawnKey_ = key;
    ++outputVersion_;
    return true;
}

void Camera::Draw(int width, int height) {
    // World space to the picture's pixels (y down), the camera's position at the centre.
    const Vec3 eye = sceneObject()->position();
    // Half the height covers orthographicSize units: 720 pixels and size 360 give scale 1, and a
    // point 360 units above the eye lands on y = 0. The lower bound keeps a size of zero from
    // dividing by zero.
    const float scale = float(height) / 2 / std::max(orthographicSize, 1e-6f);
    const PointMap toPixels{scale, 0, 0, -scale, float(width) / 2 - eye.x * scale, float(height) / 2 + eye.y * scale};
    backendDrew_ = StageBackend::installed() != nullptr;
    if (StageBackend* backend = StageBackend::installed()) {
        items_.clear();
        for (const auto& [r, w] : stage_) items_.push_back({r, Then(w, toPixels), ShaderTint(*r)});
        // The effects go along with the items, so this path never reaches RunEffects.
        backend->Draw({width, height, backgroundColor, allowHDR, items_, effects_}, picture_);
        return;
    }
    if (!output_ || output_->width() != width || output_->height() != height) output_ = std::make_unique<RenderTexture>(width, height);
    // Brightness above white matters only to effects: without any, the stage is drawn straight
    // into the 8-bit output. (Halves would halve the memory traffic, but the conversions cost more
    // than that saves on a desktop processor: floats measured faster there.)
    const auto format = allowHDR ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32;

    // The vector only grows, to keep the batches for reuse. It can be longer than stage_, which is
    // why the drawing calls get the count separately.
    if (batches_.size() < stage_.size()) batches_.resize(stage_.size());
    for (std::size_t i = 0; i < stage_.size(); ++i) {
        const auto& [r, w] = stage_[i];
        StageBatch& batch = batches_[i];
        batch.toPixels = Then(w, toPixels);
        batch.tint = ShaderTint(*r);
        batch.quads.clear();
        r->FillQuads(batch.quads);
        batch.triangles.clear();
        r->FillTriangles(batch.triangles);
    }
    // A float picture that the first effect takes band by band is never kept whole.
    const bool single = effects_.size() == 1;
    ImageEffect* first = effects_.empty() ? nullptr : effects_.front();
    // The first effect may refuse bands, and then the whole picture is drawn below. A single
    // effect is told ARGB32 because its result goes straight into output_.
    if (allowHDR && first && first->BeginBands(width, height, single ? RenderTextureFormat::ARGB32 : format)) {
        DrawStageBands(
            width, height, backgroundColor, batches_, stage_.size(),
            [](void* effect, const RenderTexture& band, int y0, int y1) { static_cast<ImageEffect*>(effect)->TakeBand(band, y0, y1); },
            first);
        RenderTexture* after = single ? output_.get() : RenderTexture::GetTemporary(width, height, 0, format);
        first->FinishBands(*after);
        // Starts at 1, as the first effect is already done. When it was the only one, `after` is
        // output_ and the call returns at once.
        RunEffects(after, 1, width, height, format);
        return;
    }
    RenderTexture* picture = effects_.empty() ? output_.get() : RenderTexture::GetTemporary(width, height, 0, format);
    DrawStage(*picture, backgroundColor, batches_, stage_.size());
    if (!effects_.empty()) RunEffects(picture, 0, width, height, format);
}

// Effects [from, end) in turn, from `picture` (a temporary, given back, unless it is the output).
void Camera::RunEffects(RenderTexture* picture, std::size_t from, int width, int height, RenderTextureFormat format) {
    // Past this point the picture is a temporary, and at least one effect must remain; otherwise
    // nothing would be written to output_.
    if (picture == output_.get()) return;
    RenderTexture* source = picture;
    for (std::size_t i = from; i < effects_.size(); ++i) {
        const bool last = i + 1 == effects_.size();
        RenderTexture* destination = last ? output_.get() : RenderTexture::GetTemporary(width, height, 0, format);
        effects_[i]->OnRenderImage(*source, *destination);
        // An intermediate picture goes back as soon as the next effect has read it. The first one
        // is skipped here and released once after the loop, and the last destination is output_,
        // which is never released.
        if (source != picture) RenderTexture::ReleaseTemporary(source);
        source = destination;
    }
    RenderTexture::ReleaseTemporary(picture);
}

}  // namespace prelude
