#include "toolkit/render/UIRenderer.h"

#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {
namespace {

bool SameMap(const Affine2& m, const Affine2& n) {
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty;
}

// Beyond this many rectangles, or this share of the screen, drawing everything costs less than
// the bookkeeping and the overdraw.
constexpr std::size_t kMaxRegions = 16;
constexpr long long kMaxShareDivisor = 2;

// Merges rectangles that overlap, so no pixel is drawn twice.
void MergeOverlapping(std::vector<PixelRect>& rects) {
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

}  // namespace

bool UIRenderer::Drawn::SameAs(const DrawItem& item) const {
    return widget == item.widget && version == item.version && SameMap(toScreen, item.toScreen) && finalAlpha == item.finalAlpha &&
           parentAlpha == item.parentAlpha && pixelScale == item.pixelScale;
}

bool UIRenderer::Visible(const DrawItem& item) const {
    return item.finalAlpha > 0.001f && item.widget->IsAlive() && item.widget->hasContent();
}

PixelRect UIRenderer::DrawItemIn(const DrawItem& item, Image& target, const PixelRect& clip) {
    if (!Visible(item)) return {};
    quads_.clear();
    GeometryContext ctx{item.pixelScale, item.finalAlpha, item.parentAlpha};
    item.widget->FillGeometry(quads_, ctx);
    PixelRect bounds;
    for (const UIQuad& q : quads_) bounds = bounds.Union(DrawQuad(target, item.toScreen, q, clip));
    return bounds;
}

PixelRect UIRenderer::BoundsOf(const DrawItem& item, const Image& target) {
    if (!Visible(item)) return {};
    quads_.clear();
    GeometryContext ctx{item.pixelScale, item.finalAlpha, item.parentAlpha};
    item.widget->FillGeometry(quads_, ctx);
    PixelRect bounds;
    for (const UIQuad& q : quads_) bounds = bounds.Union(QuadBounds(target, item.toScreen, q));
    return bounds;
}

void UIRenderer::DrawAll(const DrawList& list, Image& target) {
    target.Fill(background_);
    drawn_.clear();
    const PixelRect whole{0, 0, target.width(), target.height()};
    for (const DrawItem& item : list.items())
        drawn_.push_back({item.widget, item.version, item.toScreen, item.finalAlpha, item.parentAlpha, item.pixelScale,
                          DrawItemIn(item, target, whole)});
    changed_.assign(1, whole);
}

bool UIRenderer::ChangedRegions(const DrawList& list, const Image& target) {
    const auto& items = list.items();
    if (items.size() != drawn_.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].widget != drawn_[i].widget) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Drawn& d = drawn_[i];
        // A widget destroyed since keeps its entry until the list drops it; it must vanish.
        const bool visible = Visible(items[i]);
        if (d.SameAs(items[i]) && (visible || d.bounds.empty())) continue;
        PixelRect before = d.bounds;
        d = {items[i].widget, items[i].version, items[i].toScreen, items[i].finalAlpha, items[i].parentAlpha, items[i].pixelScale,
             BoundsOf(items[i], target)};
        PixelRect region = before.Union(d.bounds);
        if (!region.empty()) changed_.push_back(region);
    }
    MergeOverlapping(changed_);
    long long area = 0;
    for (auto& r : changed_) area += r.area();
    return changed_.size() <= kMaxRegions && area * kMaxShareDivisor <= (long long)target.width() * target.height();
}

const std::vector<PixelRect>& UIRenderer::Render(const DrawList& list, Image& target, Color background) {
    changed_.clear();
    const bool fresh = target_ != &target || width_ != target.width() || height_ != target.height() || !(background_ == background);
    target_ = &target;
    width_ = target.width();
    height_ = target.height();
    background_ = background;
    if (fresh || !ChangedRegions(list, target)) {
        DrawAll(list, target);
        return changed_;
    }
    const auto& items = list.items();
    for (const PixelRect& r : changed_) {
        FillRect(target, r, background);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (drawn_[i].bounds.Intersects(r)) DrawItemIn(items[i], target, r);
    }
    return changed_;
}

}  // namespace prelude
