#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/gles/GlesTexture.h"

namespace prelude {

class Image;

// The textures of the pictures drawn through GLES, one per Image: uploaded the first time the
// image is drawn and again only after its pixels change (Image::version). Textures of images not
// drawn for a while are freed, since the image may be gone.
class GlesImageTextures {
public:
    // The texture holding the image's pixels as they are now; none for an empty image.
    const GlesTexture* Get(const Image& image);
    // Once a frame: forgets the textures no frame of the last `keepFrames` drew.
    void EndFrame(int keepFrames = 600);
    // Uploads done so far (whole images), for tests and benchmarks.
    std::uint64_t uploads() const { return uploads_; }

private:
    struct Entry {
        std::unique_ptr<GlesTexture> texture;
        std::uint64_t version = 0;
        const std::uint8_t* pixels = nullptr;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<const Image*, Entry> entries_;
    std::uint64_t frame_ = 0;
    std::uint64_t uploads_ = 0;
};

}  // namespace prelude
