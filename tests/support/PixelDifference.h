#pragma once
#include <cstdlib>
#include <algorithm>
#include <ostream>

#include "engine/image/Image.h"

namespace prelude::test {

// The GLES renderer's pixels may differ from the software rasteriser's by this many levels in a
// channel (rounding of tints, blend weights and bilinear weights)...
constexpr int kGlesTolerance = 6;
// ...and beyond it in at most this many pixels of a million: pixel centres that lie exactly on a
// rotated quad's edge. A widget missing or moved is far more.
constexpr long long kGlesStrayPixelsPerMillion = 100;

// How two pictures of one frame differ: the largest difference of any channel of any pixel, and
// how many pixels differ by more than a tolerance in some channel.
struct PixelDifference {
    bool sameSize = false;
    int largest = 0;
    long long overTolerance = 0;
};

inline PixelDifference ComparePixels(const Image& a, const Image& b, int tolerance) {
    PixelDifference d;
    d.sameSize = a.width() == b.width() && a.height() == b.height();
    if (!d.sameSize) return d;
    const std::uint8_t* p = a.data();
    const std::uint8_t* q = b.data();
    for (std::size_t i = 0; i < a.byteSize(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(p[i + c]) - int(q[i + c])));
        d.largest = std::max(d.largest, worst);
        if (worst > tolerance) ++d.overTolerance;
    }
    return d;
}

// Whether the GLES picture `b` is the software picture `a` to the eye: within the tolerance but
// for the stray pixels allowed.
inline bool SameToTheEye(const PixelDifference& d, const Image& a) {
    return d.sameSize && d.overTolerance * 1000000 <= kGlesStrayPixelsPerMillion * a.width() * a.height();
}

inline std::ostream& operator<<(std::ostream& out, const PixelDifference& d) {
    if (!d.sameSize) return out << "pictures of different sizes";
    return out << "largest channel difference " << d.largest << ", " << d.overTolerance << " pixels over the tolerance";
}

}  // namespace prelude::test
