// Fuzz target for PNG decoding. Beyond not crashing, a picture that decodes stays within the
// decoded-image budget and encodes to a PNG that decodes to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/image/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small budget keeps each run quick; the check is the same at any size.
    static const bool ready = (prelude::SetDecodedImageBudget(std::size_t(4) << 20), true);
    (void)ready;
    auto image = prelude::DecodePng(std::span(data, size));
    if (!image) return 0;
    if (image->byteSize() != std::size_t(image->width()) * std::size_t(image->height()) * 4) std::abort();
    if (image->byteSize() > prelude::DecodedImageBudget()) std::abort();
    auto again = prelude::DecodePng(prelude::EncodePng(*image));
    if (!again || again->width() != image->width() || again->height() != image->height() ||
        std::memcmp(again->data(), image->data(), image->byteSize()) != 0)
        std::abort();
    return 0;
}
