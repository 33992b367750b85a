#pragma once
#include <array>
#include <memory>
#include <string_view>

#include "engine/image/Texture.h"
#include "toolkit/core/Codecs.h"
#include "toolkit/core/UIAnchor.h"
#include "toolkit/core/UIGeometry.h"
#include "toolkit/core/UIRect.h"

namespace prelude {

class UIPanel;
struct UIDrawCall;

template <>
struct EnumNames<Pivot> {
    static constexpr std::array<std::string_view, 9> names{"TopLeft", "Top", "TopRight", "Left", "Center",
                                                           "Right", "BottomLeft", "Bottom", "BottomRight"};
};

// A rectangle of the UI: size in whole UI units, a pivot (where its position sits within it),
// colour with alpha, a depth (its place in its panel's draw order) and optional anchors. The
// base widget draws nothing; labels, textures and sprites do. Everything derived from it is
// found by GetComponent<UIWidget>().
//
// Anchors: each edge set to a target follows that target every frame (and at once when set);
// edges left unset keep their place. The edges fix the width and height (rounded to whole
// units, never negative) and the position (placed by the pivot between the edges).
//
// A widget takes pointer events when its object has an event receiver (a button, a listener, a
// trigger) or when `collider` is set; a collider alone swallows them, as a dimmed backdrop
// keeps clicks from what lies beneath.
class UIWidget : public UIRect {
public:
    UIAnchor leftAnchor, bottomAnchor, rightAnchor, topAnchor;
    bool collider = false;

    static void DescribeFields(auto& f) { DescribeWidgetFields(f); }

    int depth() const { return depth_; }
    void set_depth(int depth) { Change(depth_, depth); }
    Color color() const { return color_; }
    void set_color(Color color) { Change(color_, color); }
    float alpha() const override { return color_.a; }
    void set_alpha(float alpha) override;
    bool isWidget() const override { return true; }
    int width() const { return width_; }
    void set_width(int width);
    int height() const { return height_; }
    void set_height(int height);
    void SetDimensions(int width, int height);
    Pivot pivot() const { return pivot_; }
    // Keeps the rectangle where it is on screen by moving the position along with the pivot.
    void set_pivot(Pivot pivot);
    Vec2 pivotOffset() const { return PivotOffset(pivot_); }

    // The part of the rectangle that is drawn, as fractions of it (x from the left, y from the
    // bottom); progress bars shrink it. The whole rectangle still takes pointer events.
    RectF drawRegion() const { return drawRegion_; }
    void set_drawRegion(RectF region);

    // Local rectangle around the pivot.
    RectF localRect() const;
    // The four corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> worldCorners() const;

    // ---- anchors ----
    // Stretches the widget over the target: every edge on the matching edge, no offsets.
    void SetAnchor(SceneObject* target);
    void SetAnchor(SceneObject* target, float left, int leftOffset, float bottom, int bottomOffset, float right, int rightOffset,
                   float top, int topOffset);
    void ResetAnchors();
    bool isAnchored() const;
    // Places the widget by its anchors now (targets first); nothing happens without anchors.
    void UpdateAnchors();

    // The nearest panel at or above this widget's object; none for widgets drawn by the root.
    UIPanel* panel() const;
    // The call that drew this widget in the last frame; none when it was not drawn.
    std::shared_ptr<const UIDrawCall> drawCall() const;

    // ---- drawing ----
    // What batches with what: widgets with the same key next to each other share a draw call.
    virtual const void* materialKey() const { return nullptr; }
    virtual void FillGeometry(UIGeometry& out, const GeometryContext& context) {}
    // Size to the natural size of the content (a texture's pixels, a text's extent).
    virtual void MakePixelPerfect() {}
    // Whether the widget has anything to draw.
    virtual bool hasContent() const { return false; }
    // Changes whenever what the widget draws in its own space changes (size, colour, content);
    // where it lands and the alpha it inherits are the draw list's to compare. Numbers are never
    // reused, so a widget made where a destroyed one lived never passes for it.
    virtual std::uint64_t drawVersion() const { return version_; }

    // The object's rectangle in the local space of `space`, for anchoring: a widget's rectangle,
    // a root's (or a panel's root's) screen, else the point at its position.
    static RectF TargetRect(const SceneObject& target, const SceneObject* space);

protected:
    template <class T>
    static void DescribeWidgetFields(FieldList<T>& f) {
        f.Within("depth", static_cast<int T::*>(&UIWidget::depth_), -kDocumentDepthLimit, kDocumentDepthLimit);
        BaseField(f, "color", &UIWidget::color_);
        f.Within("width", static_cast<int T::*>(&UIWidget::width_), 0, kDocumentSizeLimit);
        f.Within("height", static_cast<int T::*>(&UIWidget::height_), 0, kDocumentSizeLimit);
        BaseField(f, "pivot", &UIWidget::pivot_);
        BaseField(f, "collider", &UIWidget::collider);
        BaseField(f, "leftAnchor", &UIWidget::leftAnchor);
        BaseField(f, "bottomAnchor", &UIWidget::bottomAnchor);
        BaseField(f, "rightAnchor", &UIWidget::rightAnchor);
        BaseField(f, "topAnchor", &UIWidget::topAnchor);
    }

    void Start() override;
    void LateUpdate() override;
    // Says that what the widget draws has changed; every setter that alters it calls this.
    void MarkChanged();
    // Sets a field that shapes what is drawn, marking the widget changed when the value differs.
    template <class T, class V>
    void Change(T& field, V&& value) {
        if (field == value) return;
        field = std::forward<V>(value);
        MarkChanged();
    }

private:
    friend class DrawList;
    int depth_ = 0;
    Color color_;
    int width_ = 100;
    int height_ = 100;
    Pivot pivot_ = Pivot::Center;
    RectF drawRegion_{0, 0, 1, 1};
    std::int64_t anchoredFrame_ = -1;
    bool updatingAnchors_ = false;
    std::weak_ptr<const UIDrawCall> drawCall_;
    std::uint64_t drawCallGeneration_ = 0;
    std::uint64_t version_ = NewContentVersion();
};

}  // namespace prelude
