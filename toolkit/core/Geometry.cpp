/*
 * Reduces the 3D transforms of scene objects to 2D affine maps of the XY plane and chains them up
 * the parent links. A parent's map is multiplied on the left, so the object's own transform
 * applies first.
 */
#include "toolkit/core/Geometry.h"

#include "engine/core/SceneObject.h"

namespace prelude {

Affine2 Affine2::Inverse() const {
    float det = Determinant();
    if (det == 0) return {};
    float k = 1.0f / det;
    Affine2 r{d * k, -b * k, -c * k, a * k, 0, 0};
    // Undoes the translation through the inverted linear part. Scale 2 with tx 10 gives r.a = 0.5
    // and r.tx = -5, so 3, mapped to 16, comes back as 3.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Affine2 LocalAffine(const SceneObject& object) {
    Quat q = object.localRotation();
    Vec3 s = object.localScale();
    Vec3 p = object.localPosition();
    Vec3 ex = q.Rotate({1, 0, 0});
    Vec3 ey = q.Rotate({0, 1, 0});
    return {ex.x * s.x, ex.y * s.x, ey.x * s.y, ey.y * s.y, p.x, p.y};
}

Affine2 WorldAffine(const SceneObject& object) {
    Affine2 m = LocalAffine(object);
    for (const SceneObject* o = object.parent(); o; o = o->parent()) m = LocalAffine(*o) * m;
    return m;
}

Affine2 RelativeAffine(const SceneObject& object, const SceneObject& space) {
    // The common case is an ancestor: walk up to it without inverting anything.
    Affine2 m;
    for (const SceneObject* o = &object; o; o = o->parent()) {
        if (o == &space) return m;
        m = LocalAffine(*o) * m;
    }
    // The walk passed the topmost parent without meeting `space`, so m now leads to world space
    // and only the step down into `space` remains.
    return WorldAffine(space).Inverse() * m;
}

Vec2 PivotOffset(Pivot pivot) {
    switch (pivot) {
        case Pivot::TopLeft: return {0, 1};
        case Pivot::Top: return {0.5f, 1};
        case Pivot::TopRight: return {1, 1};
        case Pivot::Left: return {0, 0.5f};
        case Pivot::Center: return {0.5f, 0.5f};
        case Pivot::Right: return {1, 0.5f};
        case Pivot::BottomLeft: return {0, 0};
        case Pivot::Bottom: return {0.5f, 0};
        case Pivot::BottomRight: return {1, 0};
    }
    return {0.5f, 0.5f};
}

}  // namespace prelude
