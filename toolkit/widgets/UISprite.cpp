/*
 * Draws a widget's rectangle as one quad or as up to nine. A missing or empty texture gives a
 * solid quad, and a Simple type or an all-zero border gives the whole picture stretched. Otherwise
 * the borders cut both the rectangle and the picture into a 3 by 3 grid. Every quad passes through
 * AddClipped with the full rectangle, so the draw region crops the sprite as a whole.
 */
#include "toolkit/widgets/UISprite.h"

#include <algorithm>

#include "engine/core/FieldCodecs.h"
#include "toolkit/widgets/DrawRegion.h"

namespace prelude {

void UISprite::FillGeometry(UIGeometry& out, const GeometryContext& ctx) {
    Color c = color();
    c.a *= ctx.parentAlpha;
    const RectF r = localRect();
    const RectF region = drawRegion();
    if (!texture_ || texture_->image().empty()) {
        UIQuad q;
        q.rect = r;
        q.color = c;
        AddClipped(out, q, r, region);
        return;
    }
    const float tw = float(texture_->width()), th = float(texture_->height());
    SpriteBorder b = border_;
    if (type_ == Type::Simple || b == SpriteBorder{}) {
        UIQuad q;
        q.rect = r;
        q.color = c;
        q.image = &texture_->image();
        q.opaque = texture_->opaque();
        q.source = {0, 0, tw, th};
        AddClipped(out, q, r, region);
        return;
    }
    // Borders wider than the widget (or than the picture) shrink in proportion.
    float bl = std::min<float>(b.left, tw), br = std::min<float>(b.right, tw - bl);
    float bb = std::min<float>(b.bottom, th), bt = std::min<float>(b.top, th - bb);
    // Only the drawn size shrinks, not the source: borders adding up to 20 in a widget 10 wide are
    // squeezed by 0.5.
    float kx = bl + br > r.width() ? r.width() / (bl + br) : 1.0f;
    float ky = bb + bt > r.height() ? r.height() / (bb + bt) : 1.0f;
    const float xs[4] = {r.xMin, r.xMin + bl * kx, r.xMax - br * kx, r.xMax};
    const float ys[4] = {r.yMin, r.yMin + bb * ky, r.yMax - bt * ky, r.yMax};
    const float us[4] = {0, bl, tw - br, tw};
    const float vs[4] = {th, th - bb, bt, 0};  // source rows from the top
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Leaves a hole in the middle; this applies only to sliced drawing, as the single-quad
            // cases have returned by now.
            if (i == 1 && j == 1 && !fillCenter_) continue;
            UIQuad q;
            q.rect = {xs[i], ys[j], xs[i + 1], ys[j + 1]};
            q.color = c;
            q.image = &texture_->image();
            q.opaque = texture_->opaque();
            // Widget rows run upwards and source rows downwards, so the indices swap. With a
            // height of 32 and a bottom border of 8, the lowest row reads source rows 24 to 32.
            q.source = {us[i], vs[j + 1], us[i + 1], vs[j]};
            // A side without a border gives slices of no width or height, which are skipped.
            if (!q.rect.empty() && q.source.width() > 0 && q.source.height() > 0) AddClipped(out, q, r, region);
        }
}

// Without a texture the size stays as it is.
void UISprite::MakePixelPerfect() {
    if (texture_) SetDimensions(texture_->width(), texture_->height());
}

void FieldCodec<SpriteBorder>::Load(SpriteBorder& out, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 4) ctx.Fail("a border is [left, bottom, right, top] in pixels");
    int v[4];
    for (int i = 0; i < 4; ++i) {
        auto n = WholeNumber<int>(j[i]);
        if (!n || *n < 0) ctx.Fail("a border holds whole numbers of pixels from 0, found " + JsonExcerpt(j[i]));
        v[i] = *n;
    }
    // The border is written only after all four numbers have been read, in the order Save writes
    // them.
    out = {v[0], v[1], v[2], v[3]};
}

Json FieldCodec<SpriteBorder>::Save(const SpriteBorder& b, SaveContext&) { return Json::array({b.left, b.bottom, b.right, b.top}); }

}  // namespace prelude
