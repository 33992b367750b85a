#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/RenderTexture.h"

namespace prelude {

// Every byte of a render texture's pixels, whatever its format, to compare pictures bit for bit.
inline std::vector<std::uint8_t> PictureBits(const RenderTexture& t) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < t.height(); ++y) {
        const std::uint8_t* row = t.isFloat()  ? reinterpret_cast<const std::uint8_t*>(t.FloatRow(y))
                                  : t.isHalf() ? reinterpret_cast<const std::uint8_t*>(t.HalfRow(y))
                                               : t.image().At(0, y);
        const std::size_t size = std::size_t(t.width()) * 4 * (t.isFloat() ? 4 : t.isHalf() ? 2 : 1);
        out.insert(out.end(), row, row + size);
    }
    return out;
}

}  // namespace prelude
