/*
 * Keeps one framebuffer object for the canvas's whole life and swaps the texture behind it when
 * the size changes. Resize has to succeed before there is anything to draw into; after that,
 * frames are drawn between Bind and either Read or CopyToScreen.
 */
#include "engine/gles/GlesCanvas.h"

#include <GLES3/gl3.h>
#include <fmt/format.h>

#include "engine/gles/GlesCounters.h"
#include "engine/gles/GlesReadback.h"
#include "engine/gles/GlesTexture.h"
#include "engine/image/Image.h"

namespace prelude {

GlesCanvas::GlesCanvas() {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    framebuffer_ = fbo;
}

GlesCanvas::~GlesCanvas() {
    GLuint fbo = framebuffer_;
    glDeleteFramebuffers(1, &fbo);
}

Result<void> GlesCanvas::Resize(int width, int height) {
    if (texture_ && width == width_ && height == height_) return {};
    texture_ = std::make_unique<GlesTexture>(width, height, GlesTextureFormat::Rgba8);
    width_ = width;
    height_ = height;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->id(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return {};
    // The new size is already stored, so without dropping the texture a second call with this size
    // would return success at the top.
    texture_.reset();
    return Error{"", "canvas", fmt::format("the {}x{} framebuffer is incomplete (status {:#06x})", width, height, status)};
}

void GlesCanvas::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

void GlesCanvas::Read(Image& into) const {
    into.Resize(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    ReadFramebuffer(into);
}

void GlesCanvas::CopyToScreen(const PixelRect& place) const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // A scissor left on by earlier draws would clip both the clear and the blit.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The canvas's row 0 is the screen's top, which is the window's highest GL row.
    const bool scaled = place.x1 - place.x0 != width_ || place.y1 - place.y0 != height_;
    // Swapping y0 and y1 turns the picture over: with a place from y 0 to 720, canvas row 0 lands
    // at the top edge, 720.
    glBlitFramebuffer(0, 0, width_, height_, place.x0, place.y1, place.x1, place.y0, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    GlesCounters::CountDraw();
    // Sets both the draw and the read binding back, so later draws reach the canvas and not the
    // window.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

}  // namespace prelude
