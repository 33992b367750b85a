#include "engine/render/StageRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/Float4.h"
#include "engine/render/RowWorkers.h"
#include "engine/render/StageKernels.h"
#include "engine/render/StagePixel.h"

namespace prelude {
namespace {

Float4 Channels(Color c) { return {c.r, c.g, c.b, c.a}; }

struct Sampler {
    const Image* image;
    int x0, y0, x1, y1;  // inclusive bounds of the source rectangle

    Float4 At(float sx, float sy) const {
        const float fx = std::floor(sx), fy = std::floor(sy);
        const int ix = int(fx), iy = int(fy);
        const Float4 wx(sx - fx), wy(sy - fy);
        auto px = [&](int x, int y) { return Float4::FromBytes(image->At(std::clamp(x, x0, x1), std::clamp(y, y0, y1))); };
        Float4 top = px(ix, iy), bottom = px(ix, iy + 1);
        top = top + (px(ix + 1, iy) - top) * wx;
        bottom = bottom + (px(ix + 1, iy + 1) - bottom) * wx;
        return top + (bottom - top) * wy;
    }
};

using stagekernels::Over;

inline void Blend(RenderTexture& target, int x, int y, Float4 src) {
    if (target.isFloat()) {
        float* p = target.FloatRow(y) + 4 * x;
        Over(Float4::Load(p), src).Store(p);
    } else if (target.isHalf()) {
        const stagekernels::Table& kernels = stagekernels::Best();
        Half* p = target.HalfRow(y) + 4 * x;
        float f[4];
        kernels.halvesToFloats(f, p, 1);
        Over(Float4::Load(f), src).Store(f);
        kernels.floatsToHalves(p, f, 1);
    } else {
        std::uint8_t* p = target.image().At(x, y);
        Over(Float4::FromBytes(p), src).StoreBytes(p);
    }
}

// Where a picture drawn without rotation samples along one axis: the span of pixels inside the
// quad (one run, as the quad is convex) and for each of them the two source pixels it lies
// between and the weight of the second.
struct Taps {
    int begin = 0, end = 0;  // the span, as pixels
    std::vector<int> first, second;
    std::vector<float> weight;
    int lowest = 0, highest = -1;  // the source pixels any tap reads

    bool empty() const { return end <= begin; }

    // Pixel p (from `from`) has local coordinate scale·(p + 0.5) + offset; the quad covers local
    // [lo, hi) (or (lo, hi] when `upper`), mapped to source [s0, s0 + sLength) from `s0Edge`.
    void Make(int from, int to, float scale, float offset, float lo, float hi, bool upper, float s0, float perLocal, int clampLo,
              int clampHi) {
        first.clear(), second.clear(), weight.clear();
        begin = end = from;
        lowest = clampHi, highest = clampLo - 1;
        for (int p = from; p < to; ++p) {
            const float local = scale * (float(p) + 0.5f) + offset;
            const bool inside = upper ? (local > lo && local <= hi) : (local >= lo && local < hi);
            if (!inside) {
                if (!first.empty()) break;
                begin = end = p + 1;
                continue;
            }
            const float source = s0 + (upper ? hi - local : local - lo) * perLocal - 0.5f;
            const float f = std::floor(source);
            const int i = std::clamp(int(f), clampLo, clampHi);
            first.push_back(i);
            second.push_back(std::min(i + 1, clampHi));
            weight.push_back(int(f) < clampLo || int(f) >= clampHi ? 0 : source - f);
            lowest = std::min(lowest, i);
            highest = std::max(highest, second.back());
            end = p + 1;
        }
    }
};

// What the column taps of a quad are made from (no padding: compared and hashed as bytes).
struct ColumnsFrom {
    int from, to;
    float scale, offset, lo, hi, s0, perLocal;
    int clampLo, clampHi;
};
static_assert(sizeof(ColumnsFrom) == 4 * sizeof(int) + 6 * sizeof(float));

// A quad's column taps are the same in every band of rows it crosses: each thread keeps the last
// few it made, found by what they were made from.
const Taps& ColumnTaps(const ColumnsFrom& from) {
    constexpr std::size_t kSlots = 16;
    thread_local std::array<ColumnsFrom, kSlots> made;
    thread_local std::array<bool, kSlots> held{};
    thread_local std::array<Taps, kSlots> taps;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&from);
    for (std::size_t i = 0; i < sizeof from; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    const std::size_t slot = (hash ^ hash >> 32) % kSlots;
    if (!held[slot] || std::memcmp(&made[slot], &from, sizeof from) != 0) {
        taps[slot].Make(from.from, from.to, from.scale, from.offset, from.lo, from.hi, false, from.s0, from.perLocal, from.clampLo,
                        from.clampHi);
        made[slot] = from;
        held[slot] = true;
    }
    return taps[slot];
}

// A picture drawn without rotation (backgrounds, most of a stage): the two source rows of an
// output row are blended once per source column, then each pixel only across, a row at a time.
void DrawUpright(RenderTexture& target, const PointMap& m, const RenderQuad& q, Float4 color, const Sampler& sampler, const PixelRect& area) {
    thread_local Taps rows;
    thread_local std::vector<float> mixed;
    const float ku = (q.u1 - q.u0) / (q.xMax - q.xMin), kv = (q.v1 - q.v0) / (q.yMax - q.yMin);
    const Taps& columns = ColumnTaps({area.x0, area.x1, 1 / m.a, -m.tx / m.a, q.xMin, q.xMax, q.u0, ku, sampler.x0, sampler.x1});
    rows.Make(area.y0, area.y1, 1 / m.d, -m.ty / m.d, q.yMin, q.yMax, true, q.v0, kv, sampler.y0, sampler.y1);
    if (columns.empty() || rows.empty()) return;
    mixed.resize(std::size_t(columns.highest + 1) * 4);
    float k[4];
    color.Store(k);
    const stagekernels::Table& kernels = stagekernels::Best();
    const Image& image = *sampler.image;
    const int n = columns.end - columns.begin, lowest = columns.lowest, reads = columns.highest - lowest + 1;
    for (int y = rows.begin; y < rows.end; ++y) {
        const std::size_t r = std::size_t(y - rows.begin);
        kernels.mixRows(mixed.data() + 4 * lowest, image.At(lowest, rows.first[r]), image.At(lowest, rows.second[r]), reads,
                        rows.weight[r]);
        if (target.isFloat())
            kernels.overFloat(target.FloatRow(y) + 4 * columns.begin, mixed.data(), columns.first.data(), columns.second.data(),
                              columns.weight.data(), n, k);
        else if (target.isHalf())
            kernels.overHalves(target.HalfRow(y) + 4 * columns.begin, mixed.data(), columns.first.data(), columns.second.data(),
                               columns.weight.data(), n, k);
        else
            kernels.overBytes(target.image().At(columns.begin, y), mixed.data(), columns.first.data(), columns.second.data(),
                              columns.weight.data(), n, k);
    }
}

}  // namespace

void DrawStageQuad(RenderTexture& target, const PointMap& m, const RenderQuad& q, Color tint, const PixelRect& clip) {
    if (!(q.xMax > q.xMin && q.yMax > q.yMin)) return;
    const float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-12f) return;
    Vec2 corners[4] = {m.Apply({q.xMin, q.yMin}), m.Apply({q.xMin, q.yMax}), m.Apply({q.xMax, q.yMin}), m.Apply({q.xMax, q.yMax})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const PixelRect area = PixelRect{int(std::floor(minX)), int(std::floor(minY)), int(std::ceil(maxX)), int(std::ceil(maxY))}
                               .Intersect({0, 0, target.width(), target.height()})
                               .Intersect(clip);
    if (area.empty()) return;
    // Pixel -> local space.
    const float ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    const float itx = -(ia * m.tx + ic * m.ty), ity = -(ib * m.tx + id * m.ty);
    const Float4 color = Channels(q.color) * Channels(tint);
    const bool textured = q.image && !q.image->empty();
    Sampler sampler{q.image, 0, 0, 0, 0};
    float ku = 0, kv = 0;
    if (textured) {
        const int w = q.image->width(), h = q.image->height();
        sampler.x0 = std::clamp(int(std::floor(q.u0)), 0, w - 1), sampler.x1 = std::clamp(int(std::ceil(q.u1)) - 1, 0, w - 1);
        sampler.y0 = std::clamp(int(std::floor(q.v0)), 0, h - 1), sampler.y1 = std::clamp(int(std::ceil(q.v1)) - 1, 0, h - 1);
        // A source rectangle turned inside out shows nothing rather than reading outside it.
        if (sampler.x1 < sampler.x0 || sampler.y1 < sampler.y0) return;
        ku = (q.u1 - q.u0) / (q.xMax - q.xMin);
        kv = (q.v1 - q.v0) / (q.yMax - q.yMin);
    }
    if (textured && std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f) {
        DrawUpright(target, m, q, color, sampler, area);
        return;
    }
    for (int y = area.y0; y < area.y1; ++y) {
        const float cy = float(y) + 0.5f;
        for (int x = area.x0; x < area.x1; ++x) {
            const float cx = float(x) + 0.5f;
            const float lx = ia * cx + ic * cy + itx, ly = ib * cx + id * cy + ity;
            if (lx < q.xMin || lx >= q.xMax || ly <= q.yMin || ly > q.yMax) continue;
            Float4 src = color;
            if (textured) src = src * sampler.At(q.u0 + (lx - q.xMin) * ku - 0.5f, q.v0 + (q.yMax - ly) * kv - 0.5f);
            Blend(target, x, y, src);
        }
    }
}

void DrawStageTriangle(RenderTexture& target, const PointMap& m, const RenderTriangle& t, Color tint, const PixelRect& clip) {
    Vec2 p[3];
    for (int k = 0; k < 3; ++k) p[k] = m.Apply(t.corner[k]);
    // Edge functions are positive inside for counter-clockwise corners (y down): turn the others.
    auto edge = [](Vec2 a, Vec2 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
    float area = edge(p[0], p[1], p[2].x, p[2].y);
    int order[3] = {0, 1, 2};
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    if (area < 1e-9f) return;
    const Vec2 a = p[order[0]], b = p[order[1]], c = p[order[2]];
    const Float4 ca = Channels(t.color[order[0]]), cb = Channels(t.color[order[1]]), cc = Channels(t.color[order[2]]);
    const Float4 k = Channels(tint);
    // A pixel centre on an edge belongs to the triangle on the edge's top or left side only, so
    // triangles sharing an edge cover each of its pixels once.
    auto owns = [](Vec2 from, Vec2 to, float w) {
        if (w != 0) return w > 0;
        const float dx = to.x - from.x, dy = to.y - from.y;
        return dy < 0 || (dy == 0 && dx > 0);
    };
    const PixelRect box = PixelRect{int(std::floor(std::min({a.x, b.x, c.x}))), int(std::floor(std::min({a.y, b.y, c.y}))),
                                    int(std::ceil(std::max({a.x, b.x, c.x}))), int(std::ceil(std::max({a.y, b.y, c.y})))}
                              .Intersect({0, 0, target.width(), target.height()})
                              .Intersect(clip);
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            const float wa = edge(b, c, cx, cy), wb = edge(c, a, cx, cy), wc = edge(a, b, cx, cy);
            if (!owns(b, c, wa) || !owns(c, a, wb) || !owns(a, b, wc)) continue;
            Blend(target, x, y, (ca * Float4(wa / area) + cb * Float4(wb / area) + cc * Float4(wc / area)) * k);
        }
}

// 16 rows of a 2400-pixel half picture are 300 KB, which the second-level cache of a core holds
// beside the pictures being drawn.
constexpr int kBandRows = 16;

namespace {

// Every row is drawn from the batches alone, whatever rows are drawn with it.
void DrawRows(RenderTexture& target, Color background, const std::vector<StageBatch>& batches, std::size_t count, int y0, int y1) {
    const PixelRect band{0, y0, target.width(), y1};
    target.ClearRows(background, band.y0, band.y1);
    for (std::size_t b = 0; b < count; ++b) {
        const StageBatch& batch = batches[b];
        for (const RenderQuad& q : batch.quads) DrawStageQuad(target, batch.toPixels, q, batch.tint, band);
        for (const RenderTriangle& t : batch.triangles) DrawStageTriangle(target, batch.toPixels, t, batch.tint, band);
    }
}

int Bands(int height) { return (height + kBandRows - 1) / kBandRows; }

}  // namespace

void DrawStage(RenderTexture& target, Color background, const std::vector<StageBatch>& batches, std::size_t count) {
    rowworkers::Run(Bands(target.height()), [&](int i) {
        const int y = i * kBandRows;
        DrawRows(target, background, batches, count, y, std::min(y + kBandRows, target.height()));
    });
}

void DrawStageBands(int width, int height, Color background, const std::vector<StageBatch>& batches, std::size_t count,
                    TakeBand take, void* context) {
    rowworkers::Run(Bands(height), [&](int i) {
        thread_local std::unique_ptr<RenderTexture> band;
        if (!band || band->width() != width || band->height() != height)
            band = std::make_unique<RenderTexture>(RenderTexture::Band(width, height, kBandRows + 2));
        const int y0 = i * kBandRows, y1 = std::min(y0 + kBandRows, height);
        const int first = std::max(y0 - 1, 0);
        band->HoldRows(first);
        DrawRows(*band, background, batches, count, first, std::min(y1 + 1, height));
        take(context, *band, y0, y1);
    });
}

}  // namespace prelude
