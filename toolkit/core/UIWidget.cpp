/*
 * Keeps a widget's size, pivot and alpha within their ranges and works out its placement from its
 * anchors. SetAnchor lays the widget out at once, and LateUpdate does so again once a frame.
 * UpdateAnchors first updates the widgets it is tied to, then measures each target in the parent's
 * space and derives size and local position from the four edges. anchoredFrame_ prevents repeated
 * work within a frame, and updatingAnchors_ ends cycles.
 */
#include "toolkit/core/UIWidget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/render/DrawList.h"

namespace prelude {
namespace {

// All four corners are mapped because a rotation or a negative scale can make any of them the
// extreme one.
RectF Bounds(const Affine2& m, const RectF& r) {
    Vec2 c[4] = {m.Apply({r.xMin, r.yMin}), m.Apply({r.xMin, r.yMax}), m.Apply({r.xMax, r.yMax}), m.Apply({r.xMax, r.yMin})};
    RectF out{c[0].x, c[0].y, c[0].x, c[0].y};
    for (auto& p : c) {
        out.xMin = std::min(out.xMin, p.x);
        out.yMin = std::min(out.yMin, p.y);
        out.xMax = std::max(out.xMax, p.x);
        out.yMax = std::max(out.yMax, p.y);
    }
    return out;
}

Affine2 ToSpace(const SceneObject& object, const SceneObject* space) {
    return space ? RelativeAffine(object, *space) : WorldAffine(object);
}

}  // namespace

void UIWidget::MarkChanged() {
    version_ = NewContentVersion();
    NoteChange();
}

void UIWidget::set_alpha(float alpha) {
    Color c = color_;
    c.a = std::clamp(alpha, 0.0f, 1.0f);
    set_color(c);
}

void UIWidget::set_width(int width) { Change(width_, std::max(width, 0)); }
void UIWidget::set_height(int height) { Change(height_, std::max(height, 0)); }
void UIWidget::SetDimensions(int width, int height) {
    set_width(width);
    set_height(height);
}

// Shifts the object so that the rectangle stays where it was: going from Left to Center at width
// 100 and scale 1 moves x by 50.
void UIWidget::set_pivot(Pivot pivot) {
    if (pivot == pivot_) return;
    SceneObject* o = sceneObject();
    Vec2 before = PivotOffset(pivot_), after = PivotOffset(pivot);
    Vec3 s = o->localScale();
    Vec3 p = o->localPosition();
    p.x += (after.x - before.x) * float(width_) * s.x;
    p.y += (after.y - before.y) * float(height_) * s.y;
    o->set_localPosition(p);
    pivot_ = pivot;
    MarkChanged();
}

void UIWidget::set_drawRegion(RectF r) {
    r.xMin = std::clamp(r.xMin, 0.0f, 1.0f);
    // The lower bound is the xMin just clamped, so the region can be empty but never inverted: 0.8
    // to 0.5 becomes 0.8 to 0.8.
    r.xMax = std::clamp(r.xMax, r.xMin, 1.0f);
    r.yMin = std::clamp(r.yMin, 0.0f, 1.0f);
    r.yMax = std::clamp(r.yMax, r.yMin, 1.0f);
    Change(drawRegion_, r);
}

RectF UIWidget::localRect() const {
    Vec2 po = pivotOffset();
    // The pivot is the local origin: a centred widget 100 wide spans -50 to 50.
    float x = -po.x * float(width_), y = -po.y * float(height_);
    return {x, y, x + float(width_), y + float(height_)};
}

std::array<Vec2, 4> UIWidget::worldCorners() const {
    Affine2 m = WorldAffine(*sceneObject());
    RectF r = localRect();
    // Bottom-left, top-left, top-right, bottom-right.
    return {m.Apply({r.xMin, r.yMin}), m.Apply({r.xMin, r.yMax}), m.Apply({r.xMax, r.yMax}), m.Apply({r.xMax, r.yMin})};
}

std::shared_ptr<const UIDrawCall> UIWidget::drawCall() const {
    if (drawCallGeneration_ != DrawList::latestGeneration()) return nullptr;
    return drawCall_.lock();
}

UIPanel* UIWidget::panel() const { return UIPanel::Find(sceneObject()); }

// The target's own widget decides first. A root, or a panel through the root above it, stands for
// the whole screen; anything else is a single point, where `relative` makes no difference.
RectF UIWidget::TargetRect(const SceneObject& target, const SceneObject* space) {
    Affine2 m = ToSpace(target, space);
    if (auto* w = target.GetComponent<UIWidget>()) return Bounds(m, w->localRect());
    const UIRoot* root = target.GetComponent<UIRoot>();
    if (!root && target.GetComponent<UIPanel>()) root = UIRoot::Find(&target);
    if (root) return Bounds(ToSpace(*root->sceneObject(), space), root->screenRect());
    Vec2 p = m.Apply({0, 0});
    return {p.x, p.y, p.x, p.y};
}

void UIWidget::SetAnchor(SceneObject* target) { SetAnchor(target, 0, 0, 0, 0, 1, 0, 1, 0); }

void UIWidget::SetAnchor(SceneObject* target, float left, int leftOffset, float bottom, int bottomOffset, float right,
                         int rightOffset, float top, int topOffset) {
    leftAnchor.Set(target, left, leftOffset);
    bottomAnchor.Set(target, bottom, bottomOffset);
    rightAnchor.Set(target, right, rightOffset);
    topAnchor.Set(target, top, topOffset);
    // No frame has this number, so if the update below returns early, LateUpdate tries again.
    anchoredFrame_ = -1;
    UpdateAnchors();
}

void UIWidget::ResetAnchors() {
    // Only the ties are cleared; the widget keeps its last size and position.
    leftAnchor = bottomAnchor = rightAnchor = topAnchor = {};
}

bool UIWidget::isAnchored() const { return leftAnchor.isSet() || bottomAnchor.isSet() || rightAnchor.isSet() || topAnchor.isSet(); }

void UIWidget::UpdateAnchors() {
    SceneObject* self = sceneObject();
    if (!self || !isAnchored() || updatingAnchors_) return;  // a cycle of anchors keeps what it has
    // With A and B anchored to each other, A updates B, B finds A's flag set and uses A's present
    // rectangle, and then A finishes from B's new one.
    updatingAnchors_ = true;
    const std::int64_t frame = world().time().frameCount;
    UIAnchor* anchors[4] = {&leftAnchor, &bottomAnchor, &rightAnchor, &topAnchor};
    // Targets first, so a chain of anchored widgets settles within one frame.
    for (UIAnchor* a : anchors)
        if (SceneObject* t = a->target.Get())
            if (auto* tw = t->GetComponent<UIWidget>(); tw && tw != this && tw->isAnchored() && tw->anchoredFrame_ != frame)
                tw->UpdateAnchors();

    SceneObject* parent = self->parent();
    // A parent scaled to nothing (a dialog zooming in from zero) has no inverse; keep last frame's.
    if (parent && WorldAffine(*parent).Determinant() == 0) {
        // The flag must be cleared on this way out too, or the widget would never be laid out
        // again. anchoredFrame_ stays as it was, so a later call retries.
        updatingAnchors_ = false;
        return;
    }
    Vec3 pos = self->localPosition();
    Vec3 scale = self->localScale();
    // These divide the size below, so a zero scale counts as 1 and a mirrored widget uses its
    // positive size.
    float sx = scale.x != 0 ? std::fabs(scale.x) : 1, sy = scale.y != 0 ? std::fabs(scale.y) : 1;
    RectF r = localRect();
    // The present edges in the parent's space, which edges without a target keep.
    RectF now{pos.x + r.xMin * sx, pos.y + r.yMin * sy, pos.x + r.xMax * sx, pos.y + r.yMax * sy};

    auto edge = [&](UIAnchor& a, bool horizontal, float current) {
        SceneObject* t = a.target.Get();
        if (!t) return current;
        RectF tr = TargetRect(*t, parent);
        // For a target from -640 to 640, relative 1 and absolute -20 put the edge at 620.
        return horizontal ? Lerp(tr.xMin, tr.xMax, a.relative) + float(a.absolute) : Lerp(tr.yMin, tr.yMax, a.relative) + float(a.absolute);
    };
    float left = edge(leftAnchor, true, now.xMin);
    float right = edge(rightAnchor, true, now.xMax);
    float bottom = edge(bottomAnchor, false, now.yMin);
    float top = edge(topAnchor, false, now.yMax);

    Vec2 po = pivotOffset();
    // The span is in the parent's units, so it is divided by the widget's scale: -640 to 620 at
    // scale 2 gives a width of 630. Edges that have crossed give 0 through the setter.
    set_width(int(std::lround((right - left) / sx)));
    set_height(int(std::lround((top - bottom) / sy)));
    // The position is where the pivot falls between the edges, taken from the unrounded span.
    pos.x = Lerp(left, right, po.x);
    pos.y = Lerp(bottom, top, po.y);
    self->set_localPosition(pos);
    anchoredFrame_ = frame;
    updatingAnchors_ = false;
}

void UIWidget::Start() {
    if (isAnchored()) UpdateAnchors();
}

void UIWidget::LateUpdate() {
    // A widget anchored to this one may already have brought it up to date this frame.
    if (isAnchored() && anchoredFrame_ != world().time().frameCount) UpdateAnchors();
}

}  // namespace prelude
