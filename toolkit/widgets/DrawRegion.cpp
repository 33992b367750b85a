/*
 * Intersects a quad with the drawn part of its widget and appends what is left, or nothing when
 * they do not overlap.
 */
#include "toolkit/widgets/DrawRegion.h"

namespace prelude {

void AddClipped(UIGeometry& out, UIQuad q, const RectF& w, const RectF& region) {
    // A full region skips clipping, so quads reaching past the widget stay whole.
    if (region == RectF{0, 0, 1, 1}) {
        out.push_back(q);
        return;
    }
    RectF clip{w.xMin + region.xMin * w.width(), w.yMin + region.yMin * w.height(), w.xMin + region.xMax * w.width(),
               w.yMin + region.yMax * w.height()};
    RectF r = q.rect.Intersect(clip);
    if (r.empty() || q.rect.empty()) return;
    // Source units per local unit: 20 source pixels over a width of 10 give 2, so cutting 3 off
    // the left moves the source edge by 6.
    float kx = q.source.width() / q.rect.width(), ky = q.source.height() / q.rect.height();
    // Source rows run top to bottom while local y runs upwards.
    RectF s{q.source.xMin + (r.xMin - q.rect.xMin) * kx, q.source.yMin + (q.rect.yMax - r.yMax) * ky,
            q.source.xMin + (r.xMax - q.rect.xMin) * kx, q.source.yMin + (q.rect.yMax - r.yMin) * ky};
    q.rect = r;
    q.source = s;
    out.push_back(q);
}

}  // namespace prelude
