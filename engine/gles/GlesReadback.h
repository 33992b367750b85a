#pragma once

namespace prelude {

class Image;

// The pixels of the framebuffer bound for reading (glReadPixels), its first row into the image's
// first row: the image's size says how much is read, from the framebuffer's origin.
void ReadFramebuffer(Image& into);

}  // namespace prelude
