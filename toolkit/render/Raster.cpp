/*
 * Draws one quad at a time into an RGBA image. MakePlan maps the quad to the screen and picks one
 * of four row loops; DrawQuad cuts the plan's bounds to the clip and runs that loop. QuadBounds
 * and PlaceQuad stop after the plan, so what they answer agrees with what would be drawn. Loops
 * that sample count their source positions from the start of the unclipped row, so a clip never
 * shifts a sample.
 */
#include "toolkit/render/Raster.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/render/Blend.h"

namespace prelude {
namespace {

// One source pixel in 16.16 fixed point. The upper 16 bits are the pixel index and the next 8 the
// blend weight: 1.5 becomes 98304, which is index 1 and weight 128.
constexpr float kFixed = 65536.0f;

// The source rectangle of an RGBA image or a coverage mask, clamped at its edges.
struct Source {
    // Borrowed from the quad, so a plan must not outlive the quad's picture or mask.
    const std::uint8_t* pixels = nullptr;
    int stride = 0;    // bytes per row
    int channels = 4;  // 4 (RGBA) or 1 (coverage)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive pixel bounds

    // The offsets are widened before multiplying so a large picture can't overflow int. Nothing is
    // checked here: callers clamp x and y first.
    const std::uint8_t* At(int x, int y) const { return pixels + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * channels; }

    // Bilinear sample at 16.16 fixed-point coordinates already shifted by half a pixel: an RGBA
    // word, or for masks the coverage in the low byte.
    Px Bilinear(std::int32_t fx, std::int32_t fy) const {
        // The shift rounds down for negative positions too: -0.25 gives index -1 and weight 192,
        // and the clamping below then turns both neighbours into the edge pixel.
        int ix = fx >> 16, iy = fy >> 16;
        Px wx = Px((fx >> 8) & 255), wy = Px((fy >> 8) & 255);
        const std::uint8_t *p00, *p10, *p01, *p11;
        // The upper bounds are strict because the right and lower neighbours are read as well.
        if (ix >= x0 && ix < x1 && iy >= y0 && iy < y1) {
            p00 = At(ix, iy);
            p10 = p00 + channels;
            p01 = p00 + stride;
            p11 = p01 + channels;
        } else {
            // Each index is clamped on its own, so a sample past the edge repeats the edge pixel
            // instead of reading the next picture in an atlas.
            int ax = std::clamp(ix, x0, x1), bx = std::clamp(ix + 1, x0, x1);
            int ay = std::clamp(iy, y0, y1), by = std::clamp(iy + 1, y0, y1);
            p00 = At(ax, ay), p10 = At(bx, ay), p01 = At(ax, by), p11 = At(bx, by);
        }
        if (channels == 4) return Lerp(Lerp(Load(p00), Load(p10), wx), Lerp(Load(p01), Load(p11), wx), wy);
        // The weights of each pass add up to 256, so the result is scaled by 65536; adding half of
        // that rounds to nearest. Four samples of 255 give exactly 255.
        Px top = *p00 * (256 - wx) + *p10 * wx, bottom = *p01 * (256 - wx) + *p11 * wx;
        return (top * (256 - wy) + bottom * wy + (1u << 15)) >> 16;
    }
};

// Columns [from, to) of row y whose pixel centres map inside the quad's rectangle.
bool Span(const Affine2& inv, const RectF& r, int y, int xBegin, int xEnd, int& from, int& to) {
    // Starts with the whole range and narrows it twice, once for the quad's x limits and once for
    // its y limits, as both may vary along a rotated row.
    double lo = xBegin, hi = xEnd;
    double cy = y + 0.5;
    auto clip = [&](double slope, double offset, double min, double max) {
        // min <= slope * (x + 0.5) + offset < max
        if (std::fabs(slope) < 1e-12) {
            // The coordinate doesn't change along the row, so the row is wholly in or wholly out,
            // and dividing by the slope would be meaningless.
            if (offset < min || offset >= max) hi = lo;
            return;
        }
        double a = (min - offset) / slope - 0.5, b = (max - offset) / slope - 0.5;
        // A mirrored quad reaches its far limit first. After the swap the left screen edge is
        // included and the right one is not, as for an unmirrored quad.
        if (slope < 0) std::swap(a, b);
        // Edges at 10.5 and 20.5 give a = 10 and b = 20, so columns 10 to 19 are covered. The
        // small tolerance keeps a rounding error above a whole number from moving the edge by a
        // pixel.
        lo = std::max(lo, std::ceil(a - 1e-9));
        hi = std::min(hi, std::ceil(b - 1e-9));
    };
    clip(inv.a, inv.c * cy + inv.tx, r.xMin, r.xMax);
    clip(inv.b, inv.d * cy + inv.ty, r.yMin, r.yMax);
    from = int(lo);
    to = int(hi);
    return to > from;
}

// How one quad is drawn, worked out once: which loop, over which pixels.
struct Plan {
    // Stays None until every check in MakePlan has passed, which is how a quad that draws nothing
    // is reported.
    enum class Kind { None, Solid, Exact, Scaled, Transformed } kind = Kind::None;
    PixelRect bounds;  // every pixel it may touch
    Affine2 inv, toSource;
    Source src;
    Tint tint{Color{}};
    int ox = 0, oy = 0;  // Exact: where the source's first pixel lands
};

// Callers must look at `kind` before anything else: some returns with None have already filled in
// the bounds.
Plan MakePlan(int width, int height, const Affine2& m, const UIQuad& q) {
    Plan p;
    // The scale factors below divide by the rectangle's width and height, so an empty one must
    // leave here.
    if (q.rect.empty() || width <= 0 || height <= 0 || q.color.a <= 0) return p;
    // All four corners are needed, since under rotation or mirroring any of them can be the
    // outermost.
    Vec2 c[4] = {m.Apply({q.rect.xMin, q.rect.yMin}), m.Apply({q.rect.xMin, q.rect.yMax}), m.Apply({q.rect.xMax, q.rect.yMax}),
                 m.Apply({q.rect.xMax, q.rect.yMin})};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (auto& v : c) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    // Rounded outwards to hold every pixel the quad touches, then cut to the framebuffer.
    p.bounds = {std::max(0, int(std::floor(minX))), std::max(0, int(std::floor(minY))), std::min(width, int(std::ceil(maxX))),
                std::min(height, int(std::ceil(maxY)))};
    // A matrix that flattens the quad, such as a scale of 0, has no inverse to map pixels back
    // with.
    if (p.bounds.empty() || m.Determinant() == 0) return p;
    p.inv = m.Inverse();
    p.tint = Tint(q.color);
    if (!q.image && !q.mask) {
        p.kind = Plan::Kind::Solid;
        return p;
    }

    Source& src = p.src;
    if (q.image) {
        if (q.image->empty()) return p;
        src = {q.image->data(), q.image->width() * 4, 4};
    } else {
        src = {q.mask, q.maskStride, 1};
    }
    // Takes every source pixel the rectangle touches: 2.25 to 6.5 becomes 2 to 6, both included.
    src.x0 = int(std::floor(q.source.xMin));
    src.y0 = int(std::floor(q.source.yMin));
    src.x1 = int(std::ceil(q.source.xMax)) - 1;
    src.y1 = int(std::ceil(q.source.yMax)) - 1;
    // Only pictures are clamped to their size; a mask's source rectangle must already lie inside
    // its data.
    if (q.image) {
        src.x0 = std::clamp(src.x0, 0, q.image->width() - 1), src.x1 = std::clamp(src.x1, 0, q.image->width() - 1);
        src.y0 = std::clamp(src.y0, 0, q.image->height() - 1), src.y1 = std::clamp(src.y1, 0, q.image->height() - 1);
    }
    // A source without width, say from 3 to 3, gives x0 = 3 and x1 = 2, and there is nothing to
    // sample.
    if (src.x1 < src.x0 || src.y1 < src.y0) return p;

    // Screen pixel -> source pixel.
    const float kx = q.source.width() / q.rect.width(), ky = q.source.height() / q.rect.height();
    // The quad's y runs opposite to the source's rows, hence the minus sign: yMax maps to the
    // first source row. With a rectangle from 0 to 10 and a source from 0 to 20, y = 10 gives 0
    // and y = 0 gives 20.
    const Affine2 toSource = Affine2{kx, 0, 0, -ky, q.source.xMin - q.rect.xMin * kx, q.source.yMin + q.rect.yMax * ky} * p.inv;
    p.toSource = toSource;

    // Drawn at its own size without rotation: copied pixel for pixel from a whole-pixel origin.
    const bool exact = std::fabs(toSource.b) < 1e-4f && std::fabs(toSource.c) < 1e-4f && std::fabs(toSource.a - 1) < 1e-3f &&
                       std::fabs(toSource.d - 1) < 1e-3f;
    if (exact) {
        // The corner where the source's first pixel belongs, given the flipped y.
        Vec2 origin = m.Apply({q.rect.xMin, q.rect.yMax});
        p.ox = int(std::lround(origin.x)), p.oy = int(std::lround(origin.y));
        int w = src.x1 - src.x0 + 1, h = src.y1 - src.y0 + 1;
        // Rounding the origin can change which pixels are touched, so the corner bounds are
        // replaced. A picture 20 wide at 10.4 had bounds of 10 to 31 and now fills 10 to 30.
        p.bounds = {std::max(p.ox, 0), std::max(p.oy, 0), std::min(p.ox + w, width), std::min(p.oy + h, height)};
        if (!p.bounds.empty()) p.kind = Plan::Kind::Exact;
        return p;
    }
    // Scaled without rotation (backgrounds, stretched sprites): each output row blends the same
    // two source rows, so they are blended once per source column and then only across.
    const bool axisAligned = q.image && std::fabs(toSource.b) < 1e-6f && std::fabs(toSource.c) < 1e-6f;
    // Masks take the Transformed loop even without rotation, because the Scaled loop handles only
    // four-byte pixels.
    p.kind = axisAligned ? Plan::Kind::Scaled : Plan::Kind::Transformed;
    return p;
}

// Blends one row of source pixels (RGBA words, or coverage bytes for masks) in the quad's tint.
struct RowBlender {
    // Held by reference, so the plan that owns the tint must outlive the blender.
    const Tint& tint;
    bool mask;
    bool opaque;  // every source pixel has full alpha

    // The order of the tests matters. Mask rows hold one byte per pixel and fit only Coverage, and
    // a plain copy is right only without a tint, since a tint may make opaque pixels translucent.
    void operator()(std::uint8_t* d, const std::uint8_t* s, int n) const {
        if (mask) blend::Coverage(d, s, n, tint);
        else if (!tint.white) blend::OverTinted(d, s, n, tint);
        else if (opaque) blend::Copy(d, s, n);
        else blend::Over(d, s, n);
    }
};

// Columns [from, to) of row y within the clip; `start` is where the whole quad's row begins,
// which fixes the sampling positions whatever the clip.
bool ClippedSpan(const Plan& p, const RectF& rect, int y, const PixelRect& area, int& start, int& from, int& to) {
    int end;
    // Asks for the row over the plan's bounds, not the clip: a row from 10 clipped at 50 gives
    // start 10 and from 50.
    if (!Span(p.inv, rect, y, p.bounds.x0, p.bounds.x1, start, end)) return false;
    from = std::max(start, area.x0);
    to = std::min(end, area.x1);
    return to > from;
}

void DrawSolid(Image& target, const Plan& p, const UIQuad& q, const PixelRect& area) {
    // Full coverage everywhere, so the tinted colour is worked out once for the whole quad.
    const Px color = p.tint.Covered(255);
    for (int y = area.y0; y < area.y1; ++y) {
        int start, from, to;
        if (ClippedSpan(p, q.rect, y, area, start, from, to)) blend::Solid(target.At(from, y), to - from, color);
    }
}

// Needs no span per row, since the bounds are exactly the picture's rectangle. With ox = 10 and a
// source from column 32, screen column 15 reads source column 37.
void DrawExact(Image& target, const Plan& p, const PixelRect& area, const RowBlender& blend) {
    const Source& src = p.src;
    for (int y = area.y0; y < area.y1; ++y)
        blend(target.At(area.x0, y), src.At(src.x0 + area.x0 - p.ox, src.y0 + y - p.oy), area.x1 - area.x0);
}

void DrawScaled(Image& target, const Plan& p, const UIQuad& q, const PixelRect& area, const RowBlender& blend) {
    const Source& src = p.src;
    const Affine2& t = p.toSource;
    // Kept between calls only to reuse the memory; the contents are written again before they are
    // read.
    thread_local std::vector<Px> columns, line;
    thread_local StretchTaps taps;
    columns.resize(std::size_t(src.x1 - src.x0 + 2));
    line.resize(std::size_t(area.x1 - area.x0));
    const auto stepX = std::int32_t(std::lround(t.a * kFixed));
    // Magnified four times or more, runs of pixels share their columns; below that, every row
    // of the quad has the same shape, whose columns and weights are worked out once.
    const bool runs = stepX > 0 && stepX < 16384;
    std::int32_t tapsFrom = 0;
    // No row has this length, so the first one drawn makes its taps and none are carried over from
    // another quad.
    int tapsCount = -1;
    for (int y = area.y0; y < area.y1; ++y) {
        int start, from, to;
        if (!ClippedSpan(p, q.rect, y, area, start, from, to)) continue;
        // Maps the pixel's centre, then steps back half a pixel because source pixels are sampled
        // at their centres. At double size with no offset, row 1 gives 0.75 - 0.5 = 0.25: source
        // row 0 with weight 64.
        auto fy = std::int32_t(std::lround((t.d * (float(y) + 0.5f) + t.ty - 0.5f) * kFixed));
        int iy = fy >> 16;
        Px wy = Px((fy >> 8) & 255);
        const std::uint8_t* r0 = src.At(0, std::clamp(iy, src.y0, src.y1));
        const std::uint8_t* r1 = src.At(0, std::clamp(iy + 1, src.y0, src.y1));
        // Taken at the whole row's start and advanced by whole steps, so a clipped row gets the
        // same rounded positions as a full one.
        auto fx0 = std::int32_t(std::lround((t.a * (float(start) + 0.5f) + t.tx - 0.5f) * kFixed));
        std::int32_t fxFirst = fx0 + stepX * (from - start), fxLast = fxFirst + stepX * (to - from - 1);
        // Limits the vertical blend to the columns this span reads, including the right neighbour
        // of the last sample. The min and max cover a negative step.
        int c0 = std::clamp(std::min(fxFirst, fxLast) >> 16, src.x0, src.x1);
        int c1 = std::clamp((std::max(fxFirst, fxLast) >> 16) + 1, src.x0, src.x1);
        // Each output row blends the same two source rows: they are blended once per column.
        LerpRows(columns.data() + (c0 - src.x0), r0 + 4 * c0, r1 + 4 * c0, c1 - c0 + 1, wy);
        const int n = to - from;
        if (runs) {
            // `columns` starts at the source's first column, so positions and limits are made
            // relative to it.
            StretchRow(line.data(), n, columns.data(), fxFirst - (src.x0 << 16), stepX, c0 - src.x0, c1 - src.x0);
        } else {
            // The taps depend only on the first position and the length, as the step is fixed for
            // the quad.
            if (fxFirst != tapsFrom || n != tapsCount) {
                taps.Make(n, fxFirst - (src.x0 << 16), stepX, c0 - src.x0, c1 - src.x0);
                tapsFrom = fxFirst;
                tapsCount = n;
            }
            StretchRow(line.data(), n, columns.data(), taps);
        }
        blend(target.At(from, y), reinterpret_cast<const std::uint8_t*>(line.data()), n);
    }
}

// Under rotation both source coordinates change along a row, so each pixel gets its own bilinear
// sample.
void DrawTransformed(Image& target, const Plan& p, const UIQuad& q, const PixelRect& area, const RowBlender& blend) {
    const Source& src = p.src;
    const Affine2& t = p.toSource;
    thread_local std::vector<Px> line;
    thread_local std::vector<std::uint8_t> coverage;
    line.resize(std::size_t(area.x1 - area.x0));
    coverage.resize(std::size_t(area.x1 - area.x0));
    // Rounding the step loses at most half of 1/65536 per pixel, under 0.01 of a source pixel
    // after 1000 columns.
    const auto stepX = std::int32_t(std::lround(t.a * kFixed)), stepY = std::int32_t(std::lround(t.b * kFixed));
    for (int y = area.y0; y < area.y1; ++y) {
        int start, from, to;
        if (!ClippedSpan(p, q.rect, y, area, start, from, to)) continue;
        float sx = t.a * (float(start) + 0.5f) + t.c * (float(y) + 0.5f) + t.tx - 0.5f;
        float sy = t.b * (float(start) + 0.5f) + t.d * (float(y) + 0.5f) + t.ty - 0.5f;
        auto fx = std::int32_t(std::lround(sx * kFixed)) + stepX * (from - start);
        auto fy = std::int32_t(std::lround(sy * kFixed)) + stepY * (from - start);
        const int n = to - from;
        if (src.channels == 1) {
            for (int i = 0; i < n; ++i, fx += stepX, fy += stepY) coverage[std::size_t(i)] = std::uint8_t(src.Bilinear(fx, fy));
            blend(target.At(from, y), coverage.data(), n);
        } else {
            for (int i = 0; i < n; ++i, fx += stepX, fy += stepY) line[std::size_t(i)] = src.Bilinear(fx, fy);
            blend(target.At(from, y), reinterpret_cast<const std::uint8_t*>(line.data()), n);
        }
    }
}

}  // namespace

PixelRect QuadBounds(int width, int height, const Affine2& toScreen, const UIQuad& quad) {
    Plan p = MakePlan(width, height, toScreen, quad);
    // A None plan may still hold bounds, so they are dropped here.
    return p.kind == Plan::Kind::None ? PixelRect{} : p.bounds;
}

PixelRect QuadBounds(const Image& target, const Affine2& toScreen, const UIQuad& quad) {
    return QuadBounds(target.width(), target.height(), toScreen, quad);
}

QuadPlacement PlaceQuad(int width, int height, const Affine2& toScreen, const UIQuad& quad) {
    const Plan p = MakePlan(width, height, toScreen, quad);
    QuadPlacement out;
    switch (p.kind) {
        case Plan::Kind::None: return out;
        case Plan::Kind::Solid: out.kind = QuadPlacement::Kind::Solid; break;
        case Plan::Kind::Exact: out.kind = QuadPlacement::Kind::Exact; break;
        // Both loops sample the same positions and differ only in how they get there, so a back
        // end sees one kind.
        case Plan::Kind::Scaled:
        case Plan::Kind::Transformed: out.kind = QuadPlacement::Kind::Sampled; break;
    }
    out.bounds = p.bounds;
    out.toSource = p.toSource;
    // Without rotation every covered row has the same columns: the covered pixels are a rectangle.
    if (out.kind != QuadPlacement::Kind::Exact && toScreen.b == 0 && toScreen.c == 0) {
        // The bounds may include rows whose centres lie outside: a quad from 2.7 to 5.2 has rows 2
        // to 5 in its bounds but covers only 3 and 4. After the loops `from` and `to` hold the
        // columns of a covered row.
        int from = 0, to = 0, y0 = p.bounds.y0, y1 = p.bounds.y1;
        while (y0 < y1 && !Span(p.inv, quad.rect, y0, p.bounds.x0, p.bounds.x1, from, to)) ++y0;
        while (y1 > y0 && !Span(p.inv, quad.rect, y1 - 1, p.bounds.x0, p.bounds.x1, from, to)) --y1;
        if (y0 < y1) out.covered = {from, y0, to, y1};
        out.axisAligned = true;
    }
    // Turns the inclusive limits into exclusive ends.
    out.source = {p.src.x0, p.src.y0, p.src.x1 + 1, p.src.y1 + 1};
    out.ox = p.ox;
    out.oy = p.oy;
    return out;
}

PixelRect DrawQuad(Image& target, const Affine2& m, const UIQuad& q, const PixelRect& clip) {
    const Plan p = MakePlan(target.width(), target.height(), m, q);
    if (p.kind == Plan::Kind::None) return {};
    const PixelRect area = p.bounds.Intersect(clip);
    // The answer is the whole quad's bounds even when the clip leaves nothing to draw.
    if (area.empty()) return p.bounds;
    const RowBlender blend{p.tint, p.src.channels == 1, q.opaque};
    switch (p.kind) {
        case Plan::Kind::None: break;
        case Plan::Kind::Solid: DrawSolid(target, p, q, area); break;
        case Plan::Kind::Exact: DrawExact(target, p, area, blend); break;
        case Plan::Kind::Scaled: DrawScaled(target, p, q, area, blend); break;
        case Plan::Kind::Transformed: DrawTransformed(target, p, q, area, blend); break;
    }
    return p.bounds;
}

PixelRect DrawQuad(Image& target, const Affine2& m, const UIQuad& q) {
    return DrawQuad(target, m, q, {0, 0, target.width(), target.height()});
}

// Replaces the pixels, alpha included, without blending; parts of the rectangle outside the image
// are ignored.
void FillRect(Image& target, const PixelRect& rect, Color color) {
    PixelRect r = rect.Intersect({0, 0, target.width(), target.height()});
    if (r.empty()) return;
    // Swapped once here, so the loop can copy the word in the byte order the image uses.
    const Px rgba = __builtin_bswap32(PackColor(color));
    for (int y = r.y0; y < r.y1; ++y) {
        std::uint8_t* d = target.At(r.x0, y);
        for (int x = r.x0; x < r.x1; ++x, d += 4) std::memcpy(d, &rgba, 4);
    }
}

}  // namespace prelude
