#include "toolkit/render/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace prelude {
namespace {

// Pixels are handled as 32-bit words whose bytes are R, G, B, A in memory order; the arithmetic
// below works on two channels at once (bytes 0 and 2, bytes 1 and 3), which never carry into
// each other because every weight is at most 256.
using Px = std::uint32_t;

inline Px Load(const std::uint8_t* p) {
    Px v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store(std::uint8_t* p, Px v) { std::memcpy(p, &v, 4); }
inline int AlphaOf(Px v) { return int(v >> 24); }

// a + (b − a)·w/256 per channel, w in 0..256.
inline Px Lerp(Px a, Px b, Px w) {
    Px rb = (((a & 0xff00ffu) * (256 - w) + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    Px ga = (((a >> 8) & 0xff00ffu) * (256 - w) + ((b >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return rb | ga;
}

// Straight-alpha source over the framebuffer; the result's alpha is the usual "over" alpha.
inline void Over(std::uint8_t* d, Px src) {
    int a = AlphaOf(src);
    if (a == 0) return;
    Px opaque = src | 0xff000000u;
    if (a == 255) {
        Store(d, opaque);
        return;
    }
    Store(d, Lerp(Load(d), opaque, Px(a + (a >> 7))));
}

struct Tint {
    int c[4];  // 0..256
    bool white;
    explicit Tint(Color k) {
        float v[4] = {k.r, k.g, k.b, k.a};
        for (int i = 0; i < 4; ++i) c[i] = int(std::lround(std::clamp(v[i], 0.0f, 1.0f) * 256));
        white = c[0] == 256 && c[1] == 256 && c[2] == 256 && c[3] == 256;
    }
    Px Apply(Px s) const {
        if (white) return s;
        Px out = 0;
        for (int i = 0; i < 4; ++i) out |= Px(std::min(255, int((s >> (8 * i)) & 0xff) * c[i] >> 8)) << (8 * i);
        return out;
    }
    // The tint's colour with a coverage (0..255) as alpha.
    Px Covered(int coverage) const {
        Px rgb = Px(std::min(255, c[0] * 255 >> 8)) | Px(std::min(255, c[1] * 255 >> 8)) << 8 | Px(std::min(255, c[2] * 255 >> 8)) << 16;
        return rgb | Px(coverage * c[3] >> 8) << 24;
    }
};

// The source rectangle of an RGBA image or a coverage mask, clamped at its edges.
struct Source {
    const std::uint8_t* pixels;
    int stride;    // bytes per row
    int channels;  // 4 (RGBA) or 1 (coverage)
    int x0, y0, x1, y1;  // inclusive pixel bounds

    const std::uint8_t* At(int x, int y) const { return pixels + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * channels; }

    // Bilinear sample at 16.16 fixed-point coordinates already shifted by half a pixel: an RGBA
    // word, or for masks the coverage in the low byte.
    Px Bilinear(std::int32_t fx, std::int32_t fy) const {
        int ix = fx >> 16, iy = fy >> 16;
        Px wx = Px((fx >> 8) & 255), wy = Px((fy >> 8) & 255);
        const std::uint8_t *p00, *p10, *p01, *p11;
        if (ix >= x0 && ix < x1 && iy >= y0 && iy < y1) {
            p00 = At(ix, iy);
            p10 = p00 + channels;
            p01 = p00 + stride;
            p11 = p01 + channels;
        } else {
            int ax = std::clamp(ix, x0, x1), bx = std::clamp(ix + 1, x0, x1);
            int ay = std::clamp(iy, y0, y1), by = std::clamp(iy + 1, y0, y1);
            p00 = At(ax, ay), p10 = At(bx, ay), p01 = At(ax, by), p11 = At(bx, by);
        }
        if (channels == 4) return Lerp(Lerp(Load(p00), Load(p10), wx), Lerp(Load(p01), Load(p11), wx), wy);
        Px top = *p00 * (256 - wx) + *p10 * wx, bottom = *p01 * (256 - wx) + *p11 * wx;
        return (top * (256 - wy) + bottom * wy + (1u << 15)) >> 16;
    }
};

// Columns [from, to) of row y whose pixel centres map inside the quad's rectangle.
bool Span(const Affine2& inv, const RectF& r, int y, int xBegin, int xEnd, int& from, int& to) {
    double lo = xBegin, hi = xEnd;
    double cy = y + 0.5;
    auto clip = [&](double slope, double offset, double min, double max) {
        // min <= slope * (x + 0.5) + offset < max
        if (std::fabs(slope) < 1e-12) {
            if (offset < min || offset >= max) hi = lo;
            return;
        }
        double a = (min - offset) / slope - 0.5, b = (max - offset) / slope - 0.5;
        if (slope < 0) std::swap(a, b);
        lo = std::max(lo, std::ceil(a - 1e-9));
        hi = std::min(hi, std::ceil(b - 1e-9));
    };
    clip(inv.a, inv.c * cy + inv.tx, r.xMin, r.xMax);
    clip(inv.b, inv.d * cy + inv.ty, r.yMin, r.yMax);
    from = int(lo);
    to = int(hi);
    return to > from;
}

}  // namespace

void DrawQuad(Image& target, const Affine2& m, const UIQuad& q) {
    if (q.rect.empty() || target.empty() || q.color.a <= 0) return;
    Vec2 c[4] = {m.Apply({q.rect.xMin, q.rect.yMin}), m.Apply({q.rect.xMin, q.rect.yMax}), m.Apply({q.rect.xMax, q.rect.yMax}),
                 m.Apply({q.rect.xMax, q.rect.yMin})};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (auto& p : c) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    int x0 = std::max(0, int(std::floor(minX))), x1 = std::min(target.width(), int(std::ceil(maxX)));
    int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(target.height(), int(std::ceil(maxY)));
    if (x0 >= x1 || y0 >= y1 || m.Determinant() == 0) return;
    const Affine2 inv = m.Inverse();
    const Tint tint(q.color);

    if (!q.image && !q.mask) {
        Px color = tint.Covered(255);
        for (int y = y0; y < y1; ++y) {
            int from, to;
            if (!Span(inv, q.rect, y, x0, x1, from, to)) continue;
            std::uint8_t* d = target.At(from, y);
            for (int x = from; x < to; ++x, d += 4) Over(d, color);
        }
        return;
    }

    Source src;
    if (q.image) {
        if (q.image->empty()) return;
        src = {q.image->data(), q.image->width() * 4, 4, 0, 0, 0, 0};
    } else {
        src = {q.mask, q.maskStride, 1, 0, 0, 0, 0};
    }
    src.x0 = int(std::floor(q.source.xMin));
    src.y0 = int(std::floor(q.source.yMin));
    src.x1 = int(std::ceil(q.source.xMax)) - 1;
    src.y1 = int(std::ceil(q.source.yMax)) - 1;
    if (q.image) {
        src.x0 = std::clamp(src.x0, 0, q.image->width() - 1), src.x1 = std::clamp(src.x1, 0, q.image->width() - 1);
        src.y0 = std::clamp(src.y0, 0, q.image->height() - 1), src.y1 = std::clamp(src.y1, 0, q.image->height() - 1);
    }
    if (src.x1 < src.x0 || src.y1 < src.y0) return;
    const bool mask = src.channels == 1;
    auto shade = [&](std::uint8_t* d, Px s) { Over(d, mask ? tint.Covered(int(s & 0xff)) : tint.Apply(s)); };

    // Screen pixel -> source pixel.
    const float kx = q.source.width() / q.rect.width(), ky = q.source.height() / q.rect.height();
    const Affine2 toSource = Affine2{kx, 0, 0, -ky, q.source.xMin - q.rect.xMin * kx, q.source.yMin + q.rect.yMax * ky} * inv;

    // Drawn at its own size without rotation: copied pixel for pixel from a whole-pixel origin.
    const bool exact = std::fabs(toSource.b) < 1e-4f && std::fabs(toSource.c) < 1e-4f && std::fabs(toSource.a - 1) < 1e-3f &&
                       std::fabs(toSource.d - 1) < 1e-3f;
    if (exact) {
        Vec2 origin = m.Apply({q.rect.xMin, q.rect.yMax});
        int ox = int(std::lround(origin.x)), oy = int(std::lround(origin.y));
        int w = src.x1 - src.x0 + 1, h = src.y1 - src.y0 + 1;
        int ax = std::max(ox, 0), bx = std::min(ox + w, target.width());
        int ay = std::max(oy, 0), by = std::min(oy + h, target.height());
        for (int y = ay; y < by; ++y) {
            std::uint8_t* d = target.At(ax, y);
            const std::uint8_t* p = src.At(src.x0 + ax - ox, src.y0 + y - oy);
            for (int x = ax; x < bx; ++x, d += 4, p += src.channels) shade(d, mask ? Px(*p) : Load(p));
        }
        return;
    }

    constexpr float kFixed = 65536.0f;
    // Scaled without rotation (backgrounds, stretched sprites): each output row blends the same
    // two source rows, so they are blended once per source column and then only across.
    const bool axisAligned = !mask && std::fabs(toSource.b) < 1e-6f && std::fabs(toSource.c) < 1e-6f;
    if (axisAligned) {
        thread_local std::vector<Px> blended;
        blended.resize(std::size_t(src.x1 - src.x0 + 2));
        const auto stepX = std::int32_t(std::lround(toSource.a * kFixed));
        for (int y = y0; y < y1; ++y) {
            int from, to;
            if (!Span(inv, q.rect, y, x0, x1, from, to)) continue;
            auto fy = std::int32_t(std::lround((toSource.d * (float(y) + 0.5f) + toSource.ty - 0.5f) * kFixed));
            int iy = fy >> 16;
            Px wy = Px((fy >> 8) & 255);
            const std::uint8_t* r0 = src.At(0, std::clamp(iy, src.y0, src.y1));
            const std::uint8_t* r1 = src.At(0, std::clamp(iy + 1, src.y0, src.y1));
            auto fx0 = std::int32_t(std::lround((toSource.a * (float(from) + 0.5f) + toSource.tx - 0.5f) * kFixed));
            std::int32_t fxEnd = fx0 + stepX * (to - from - 1);
            int c0 = std::clamp(std::min(fx0, fxEnd) >> 16, src.x0, src.x1);
            int c1 = std::clamp((std::max(fx0, fxEnd) >> 16) + 1, src.x0, src.x1);
            for (int col = c0; col <= c1; ++col)
                blended[std::size_t(col - src.x0)] = Lerp(Load(r0 + col * 4), Load(r1 + col * 4), wy);
            std::uint8_t* d = target.At(from, y);
            std::int32_t fx = fx0;
            for (int x = from; x < to; ++x, d += 4, fx += stepX) {
                int ix = fx >> 16;
                int a = std::clamp(ix, c0, c1) - src.x0, b = std::clamp(ix + 1, c0, c1) - src.x0;
                shade(d, Lerp(blended[std::size_t(a)], blended[std::size_t(b)], Px((fx >> 8) & 255)));
            }
        }
        return;
    }
    const auto stepX = std::int32_t(std::lround(toSource.a * kFixed)), stepY = std::int32_t(std::lround(toSource.b * kFixed));
    for (int y = y0; y < y1; ++y) {
        int from, to;
        if (!Span(inv, q.rect, y, x0, x1, from, to)) continue;
        float sx = toSource.a * (float(from) + 0.5f) + toSource.c * (float(y) + 0.5f) + toSource.tx - 0.5f;
        float sy = toSource.b * (float(from) + 0.5f) + toSource.d * (float(y) + 0.5f) + toSource.ty - 0.5f;
        auto fx = std::int32_t(std::lround(sx * kFixed)), fy = std::int32_t(std::lround(sy * kFixed));
        std::uint8_t* d = target.At(from, y);
        for (int x = from; x < to; ++x, d += 4, fx += stepX, fy += stepY) shade(d, src.Bilinear(fx, fy));
    }
}

}  // namespace prelude
