#pragma once
// How far two pictures of the same size are apart, channel by channel.
#include <algorithm>
#include <cstdlib>

#include "engine/image/Image.h"

namespace prelude::test {

struct PictureDifference {
    int pixels = 0;   // pixels with a channel further apart than the levels allowed
    int largest = 0;  // the largest difference of any channel, in levels of 255
};

inline PictureDifference Compare(const Image& a, const Image& b, int levels) {
    PictureDifference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])));
            d.largest = std::max(d.largest, worst);
            if (worst > levels) ++d.pixels;
        }
    return d;
}

}  // namespace prelude::test
