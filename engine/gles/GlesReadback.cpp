/*
 * Copies pixels from the bound read framebuffer straight into an Image's memory, four bytes each,
 * without row padding.
 */
#include "engine/gles/GlesReadback.h"

#include <GLES3/gl3.h>

#include "engine/image/Image.h"

namespace prelude {

void ReadFramebuffer(Image& into) {
    if (into.empty()) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, into.width(), into.height(), GL_RGBA, GL_UNSIGNED_BYTE, into.data());
}

}  // namespace prelude
