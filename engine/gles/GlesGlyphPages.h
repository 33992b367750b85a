#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/gles/GlesTexture.h"

namespace prelude {

// Where a coverage mask lies in a glyph page.
struct GlyphPlace {
    const GlesTexture* page = nullptr;
    int x = 0, y = 0;  // its first pixel
};

// Coverage masks (the glyphs of text) packed into a few large one-byte textures, row by row on
// shelves. Each mask is uploaded once, as a rectangle of its page, and again only when its bytes
// differ from those uploaded (a mask made anew where an old one lived).
class GlesGlyphPages {
public:
    static constexpr int kPageSize = 1024;

    // The place of the mask's width × height bytes (rows `stride` bytes apart).
    GlyphPlace Place(const std::uint8_t* mask, int stride, int width, int height);
    int pageCount() const { return int(pages_.size()); }
    // Masks uploaded so far, for tests and benchmarks.
    std::uint64_t uploads() const { return uploads_; }

private:
    struct Page {
        std::unique_ptr<GlesTexture> texture;
        int shelfY = 0, shelfHeight = 0, x = 0;  // the shelf being filled
    };
    struct Slot {
        GlesTexture* page = nullptr;
        int x = 0, y = 0;
    };
    struct Placed {
        Slot slot;
        int width = 0, height = 0;
        std::vector<std::uint8_t> bytes;  // as uploaded
    };
    Slot Allocate(int width, int height);

    std::vector<Page> pages_;
    std::unordered_map<const std::uint8_t*, Placed> placed_;
    std::uint64_t uploads_ = 0;
};

}  // namespace prelude
