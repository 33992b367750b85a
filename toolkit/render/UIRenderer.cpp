/*
 * Paints a draw list and repaints only what changed since the last call. Render brackets Draw with
 * the target's Begin and Finish; Draw compares the target, background, underlays and items with
 * what it remembered, then repaints either everything or the changed rectangles. The remembered
 * entries run parallel to the list's items, so a different count or order forces a full repaint.
 * The rectangles returned are overwritten by the next Render.
 */
#include "toolkit/render/UIRenderer.h"

#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/render/Raster.h"
#include "toolkit/render/SoftwareDrawTarget.h"

namespace prelude {
namespace {

bool SameMap(const Affine2& m, const Affine2& n) {
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty;
}

// Beyond this many rectangles, or this share of the screen, drawing everything costs less than
// the bookkeeping and the overdraw.
constexpr std::size_t kMaxRegions = 16;
// A divisor of 2 means half: on 1920 by 1080, more than 1036800 changed pixels redraw the whole
// screen.
constexpr long long kMaxShareDivisor = 2;

// Merges rectangles that overlap, so no pixel is drawn twice.
void MergeOverlapping(std::vector<PixelRect>& rects) {
    // Starts over after each merge, because the grown rectangle may now overlap one that was
    // already passed.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].Intersects(rects[j])) {
                    rects[i] = rects[i].Union(rects[j]);
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
    }
}

const void* Drawable(const DrawItem& item) {
    return item.widget ? static_cast<const void*>(item.widget) : static_cast<const void*>(item.renderer);
}

// What the item draws now, in its own space.
std::uint64_t VersionOf(const DrawItem& item) { return item.widget ? item.widget->drawVersion() : item.renderer->drawVersion(); }

// Pictures are compared by address, so one altered in place is noticed only through its version.
bool SameUnderlay(const UIRenderer::Underlay& a, const UIRenderer::Underlay& b) {
    return a.image == b.image && a.picture == b.picture && a.rect == b.rect && a.version == b.version;
}

}  // namespace

bool UIRenderer::Drawn::SameAs(const DrawItem& item) const {
    return drawable == Drawable(item) && version == VersionOf(item) && SameMap(toScreen, item.toScreen) && finalAlpha == item.finalAlpha &&
           parentAlpha == item.parentAlpha && pixelScale == item.pixelScale;
}

// An item without a renderer must have a widget. An alpha of 0.001 is well below one step of an
// 8-bit channel.
bool UIRenderer::Visible(const DrawItem& item) const {
    if (item.renderer) return item.renderer->IsAlive() && item.renderer->enabled() && item.renderer->hasContent();
    return item.finalAlpha > 0.001f && item.widget->IsAlive() && item.widget->hasContent();
}

// Leaves the item's quads in `quads_`, where they last until the next call.
void UIRenderer::Fill(const DrawItem& item) {
    quads_.clear();
    if (item.widget) {
        GeometryContext ctx{item.pixelScale, item.finalAlpha, item.parentAlpha};
        item.widget->FillGeometry(quads_, ctx);
        return;
    }
    rendererQuads_.clear();
    item.renderer->FillQuads(rendererQuads_);
    for (const RenderQuad& r : rendererQuads_) {
        UIQuad q;
        q.rect = {r.xMin, r.yMin, r.xMax, r.yMax};
        q.color = r.color;
        q.image = r.image;
        // Passed on unscaled: the rasteriser reads `source` in pixels, not as fractions from 0 to
        // 1.
        q.source = {r.u0, r.v0, r.u1, r.v1};
        quads_.push_back(q);
    }
}

UIRenderer::Drawn UIRenderer::Remember(const DrawItem& item, PixelRect bounds) const {
    return {Drawable(item), VersionOf(item), item.toScreen, item.finalAlpha, item.parentAlpha, item.pixelScale, bounds};
}

PixelRect UIRenderer::DrawItemIn(const DrawItem& item, DrawTarget& target, const PixelRect& clip) {
    if (!Visible(item)) return {};
    Fill(item);
    PixelRect bounds;
    for (const UIQuad& q : quads_) bounds = bounds.Union(target.Draw(item.toScreen, q, clip));
    return bounds;
}

// Goes through the same quads as DrawItemIn but only asks for their bounds, so changes can be
// measured before anything is painted.
PixelRect UIRenderer::BoundsOf(const DrawItem& item, const DrawTarget& target) {
    if (!Visible(item)) return {};
    Fill(item);
    PixelRect bounds;
    for (const UIQuad& q : quads_) bounds = bounds.Union(QuadBounds(target.width(), target.height(), item.toScreen, q));
    return bounds;
}

// Later underlays cover earlier ones, and an image takes precedence over a picture.
void UIRenderer::PaintBackground(DrawTarget& target, const PixelRect& rect) const {
    target.Fill(rect, background_);
    for (const Underlay& u : underlays_)
        if (u.image) target.Copy(*u.image, u.rect, rect);
        else if (u.picture) target.CopyPicture(*u.picture, u.rect, rect);
}

void UIRenderer::DrawAll(const DrawList& list, DrawTarget& target) {
    const PixelRect whole{0, 0, target.width(), target.height()};
    PaintBackground(target, whole);
    drawn_.clear();
    // Hidden items are remembered too, with empty bounds, which keeps the entries in step with the
    // list.
    for (const DrawItem& item : list.items()) drawn_.push_back(Remember(item, DrawItemIn(item, target, whole)));
    changed_.assign(1, whole);
}

// True means that painting `changed_` is enough, and it may be empty. After false the entries may
// be partly updated, so the caller must run DrawAll, which rebuilds them.
bool UIRenderer::ChangedRegions(const DrawList& list, const DrawTarget& target) {
    const auto& items = list.items();
    if (items.size() != drawn_.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (Drawable(items[i]) != drawn_[i].drawable) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Drawn& d = drawn_[i];
        // A widget destroyed since keeps its entry until the list drops it; it must vanish.
        const bool visible = Visible(items[i]);
        // An unchanged item is still handled when it has become invisible but left pixels behind.
        if (d.SameAs(items[i]) && (visible || d.bounds.empty())) continue;
        PixelRect before = d.bounds;
        d = Remember(items[i], BoundsOf(items[i], target));
        // Covers the old place and the new one: an item moving from columns 0-10 to 20-30 repaints
        // 0-30, which also erases it where it was.
        PixelRect region = before.Union(d.bounds);
        if (!region.empty()) changed_.push_back(region);
    }
    // Merged before the area is summed, so that shared pixels aren't counted twice.
    MergeOverlapping(changed_);
    long long area = 0;
    for (auto& r : changed_) area += r.area();
    return changed_.size() <= kMaxRegions && area * kMaxShareDivisor <= (long long)target.width() * target.height();
}

const std::vector<PixelRect>& UIRenderer::Render(const DrawList& list, Image& target, Color background,
                                                 const std::vector<Underlay>& underlays) {
    SoftwareDrawTarget software(target);
    return Render(list, software, background, underlays);
}

const std::vector<PixelRect>& UIRenderer::Render(const DrawList& list, DrawTarget& target, Color background,
                                                 const std::vector<Underlay>& underlays) {
    target.Begin();
    Draw(list, target, background, underlays);
    target.Finish();
    return changed_;
}

void UIRenderer::Draw(const DrawList& list, DrawTarget& target, Color background, const std::vector<Underlay>& underlays) {
    changed_.clear();
    const bool fresh = target_ != target.surface() || width_ != target.width() || height_ != target.height() || !(background_ == background) ||
                       underlays.size() != underlays_.size();
    target_ = target.surface();
    width_ = target.width();
    height_ = target.height();
    background_ = background;
    // With equal counts, underlays are compared by position, and a changed one repaints both its
    // old and new rectangle.
    if (!fresh)
        for (std::size_t i = 0; i < underlays.size(); ++i)
            if (!SameUnderlay(underlays[i], underlays_[i])) changed_.push_back(underlays[i].rect.Union(underlays_[i].rect));
    // Stored after the comparison but before painting, since PaintBackground reads the stored
    // underlays.
    underlays_ = underlays;
    if (fresh || !ChangedRegions(list, target)) {
        DrawAll(list, target);
        return;
    }
    const auto& items = list.items();
    // Each region is rebuilt from the background up, in list order, because translucent items
    // can't be blended over their own old pixels.
    for (const PixelRect& r : changed_) {
        PaintBackground(target, r);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (drawn_[i].bounds.Intersects(r)) DrawItemIn(items[i], target, r);
    }
}

}  // namespace prelude
