/*
 * Creates a texture with fixed size and format, then copies pixel rows into it. Upload checks that
 * a whole image fits and hands it to Update, which does the clipping and the copy. Creation and
 * updates bind the texture to whichever unit is active and leave it bound there, so a pass calls
 * Bind with its own unit before drawing.
 */
#include "engine/gles/GlesTexture.h"

#include <GLES3/gl3.h>

#include "engine/image/Image.h"

namespace prelude {
namespace {
bool IsRgba(GlesTextureFormat format) { return format == GlesTextureFormat::Rgba8; }
}  // namespace

GlesTexture::GlesTexture(int width, int height, GlesTextureFormat format) : width_(width), height_(height), format_(format) {
    GLuint id = 0;
    glGenTextures(1, &id);
    id_ = id;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLenum storage = format == GlesTextureFormat::Rgba16F ? GL_RGBA16F : IsRgba(format) ? GL_RGBA8 : GL_R8;
    // Storage has one level and cannot be resized later, so a new size needs a new GlesTexture.
    glTexStorage2D(GL_TEXTURE_2D, 1, storage, width, height);
}

GlesTexture::~GlesTexture() {
    GLuint id = id_;
    glDeleteTextures(1, &id);
}

void GlesTexture::Upload(const Image& image) {
    if (image.width() != width_ || image.height() != height_ || !IsRgba(format_)) return;
    Update({0, 0, width_, height_}, image.data(), width_ * 4);
}

void GlesTexture::Update(const PixelRect& rect, const std::uint8_t* pixels, int stride) {
    const PixelRect r = rect.Intersect({0, 0, width_, height_});
    if (r.empty() || format_ == GlesTextureFormat::Rgba16F) return;
    const int bytesPerPixel = IsRgba(format_) ? 4 : 1;
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts row length in pixels, not bytes, so the stride must be a whole number of pixels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    // Clipping at the left or top skips the source pixels cut off: with rect.x0 = -2 in RGBA8,
    // r.x0 is 0 and each row starts 8 bytes in.
    const std::uint8_t* first = pixels + std::ptrdiff_t(r.y0 - rect.y0) * stride + std::ptrdiff_t(r.x0 - rect.x0) * bytesPerPixel;
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, IsRgba(format_) ? GL_RGBA : GL_RED, GL_UNSIGNED_BYTE, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlesTexture::Bind(int unit) const {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, id_);
}

}  // namespace prelude
