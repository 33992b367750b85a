/*
 * Keeps one texture per Image address and re-uploads when the image's version or pixel pointer
 * differs from the stored one. Get stamps an entry with the current frame number, which EndFrame
 * advances, so a returned pointer may dangle after a later EndFrame.
 */
#include "engine/gles/GlesImageTextures.h"

#include "engine/image/Image.h"

namespace prelude {

const GlesTexture* GlesImageTextures::Get(const Image& image) {
    if (image.empty() || image.byteSize() != std::size_t(image.width()) * std::size_t(image.height()) * 4) return nullptr;
    Entry& e = entries_[&image];
    e.lastFrame = frame_;
    // Another image made where a freed one lived has another version, whatever its size.
    if (e.texture && e.version == image.version() && e.pixels == image.data()) return e.texture.get();
    // A texture of the right size is kept and refilled.
    if (!e.texture || e.texture->width() != image.width() || e.texture->height() != image.height())
        e.texture = std::make_unique<GlesTexture>(image.width(), image.height(), GlesTextureFormat::Rgba8);
    e.texture->Upload(image);
    e.version = image.version();
    e.pixels = image.data();
    ++uploads_;
    return e.texture.get();
}

void GlesImageTextures::EndFrame(int keepFrames) {
    ++frame_;
    // With keepFrames 600, an entry stamped 0 stays at frame 600 and goes at 601.
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.lastFrame + std::uint64_t(keepFrames) < frame_; });
}

}  // namespace prelude
