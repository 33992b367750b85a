#pragma once
#include <algorithm>

#include "engine/core/Math.h"

namespace prelude {

class SceneObject;

// An axis-aligned rectangle; x grows to the right and y grows upwards in UI space.
struct RectF {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float width() const { return xMax - xMin; }
    float height() const { return yMax - yMin; }
    bool empty() const { return !(xMax > xMin && yMax > yMin); }
    bool Contains(Vec2 p) const { return p.x >= xMin && p.x < xMax && p.y >= yMin && p.y < yMax; }
    RectF Intersect(const RectF& o) const {
        return {std::max(xMin, o.xMin), std::max(yMin, o.yMin), std::min(xMax, o.xMax), std::min(yMax, o.yMax)};
    }
    friend bool operator==(const RectF&, const RectF&) = default;
};

// A 2D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty. The UI lives in the XY plane, so a
// scene object's transform reduces to one of these.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float Determinant() const { return a * d - b * c; }
    // The identity for a map that squashes everything to a line (a scale of zero): such a widget
    // covers no pixel, and callers test Determinant() before relying on the inverse.
    Affine2 Inverse() const;
    friend Affine2 operator*(const Affine2& m, const Affine2& n) {  // m after n
        return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b, m.a * n.c + m.c * n.d,
                m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
    }
    static Affine2 Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

// The object's local position, rotation and scale as seen in the XY plane.
Affine2 LocalAffine(const SceneObject& object);
// Local space of the object to world space.
Affine2 WorldAffine(const SceneObject& object);
// Local space of `object` to local space of `space` (which need not be an ancestor).
Affine2 RelativeAffine(const SceneObject& object, const SceneObject& space);

// Where a widget's position sits within its rectangle.
enum class Pivot : int { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
// (0, 0) is the bottom-left corner and (1, 1) the top-right one.
Vec2 PivotOffset(Pivot pivot);

}  // namespace prelude
