#include "engine/gles/GlesGlyphPages.h"

#include <algorithm>
#include <cstring>

namespace prelude {
namespace {

// The mask's rows one after the other.
std::vector<std::uint8_t> Packed(const std::uint8_t* mask, int stride, int width, int height) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) std::memcpy(bytes.data() + std::size_t(y) * width, mask + std::ptrdiff_t(y) * stride, std::size_t(width));
    return bytes;
}

bool SameBytes(const std::vector<std::uint8_t>& packed, const std::uint8_t* mask, int stride, int width, int height) {
    for (int y = 0; y < height; ++y)
        if (std::memcmp(packed.data() + std::size_t(y) * width, mask + std::ptrdiff_t(y) * stride, std::size_t(width)) != 0) return false;
    return true;
}

// A pixel between masks: bilinear samples near one mask's edge never reach its neighbour.
constexpr int kGap = 1;

}  // namespace

GlesGlyphPages::Slot GlesGlyphPages::Allocate(int width, int height) {
    const int w = width + kGap, h = height + kGap;
    for (Page& p : pages_) {
        const int size = p.texture->width();
        if (p.x + w > size && p.shelfY + p.shelfHeight + h <= p.texture->height()) {
            p.shelfY += p.shelfHeight;
            p.shelfHeight = 0;
            p.x = 0;
        }
        if (p.x + w <= size && p.shelfY + h <= p.texture->height()) {
            Slot slot{p.texture.get(), p.x, p.shelfY};
            p.x += w;
            p.shelfHeight = std::max(p.shelfHeight, h);
            return slot;
        }
    }
    // A mask larger than a page gets a page of its own size.
    Page page;
    page.texture = std::make_unique<GlesTexture>(std::max(kPageSize, w), std::max(kPageSize, h), GlesTextureFormat::Coverage8);
    pages_.push_back(std::move(page));
    return Allocate(width, height);
}

GlyphPlace GlesGlyphPages::Place(const std::uint8_t* mask, int stride, int width, int height) {
    if (!mask || width <= 0 || height <= 0) return {};
    Placed& p = placed_[mask];
    const Slot& s = p.slot;
    if (s.page && p.width == width && p.height == height && SameBytes(p.bytes, mask, stride, width, height)) return {s.page, s.x, s.y};
    // A mask made anew where another lived may be larger than the room that one had.
    if (!s.page || width > p.width || height > p.height) p.slot = Allocate(width, height);
    p.width = width;
    p.height = height;
    p.bytes = Packed(mask, stride, width, height);
    s.page->Update({s.x, s.y, s.x + width, s.y + height}, p.bytes.data(), width);
    ++uploads_;
    return {s.page, s.x, s.y};
}

}  // namespace prelude
