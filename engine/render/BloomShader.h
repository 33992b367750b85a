#pragma once
#include <memory>

#include "engine/render/Shader.h"

namespace prelude {

// "Hidden/Bloom", five passes over RGBA textures:
//   0 box down-sampling with the soft-knee prefilter of "_Filter" (threshold, threshold − knee,
//     2 × knee, 0.25 ÷ knee): only what is brighter than the threshold passes, faded in over the knee;
//   1 box down-sampling;
//   2 box up-sampling added to what the destination holds;
//   3 the up-sampled bloom × "_Intensity" added to "_SourceTex";
//   4 the up-sampled bloom × "_Intensity" alone, opaque, to see what blooms.
const std::shared_ptr<const Shader>& BloomShader();

class Material;
class RenderTexture;

// Pass 0 for one band of a picture drawn a band at a time: the rows of `destination` that source
// rows [y0, y1) give (the band holds the rows next to them those read as well), with the same bits
// as the pass over the whole picture; and rows [y0, y1) as 8 bits into `base`, the picture to add
// the bloom to when the result is 8 bits anyway.
void BoxDownPrefilterBand(const RenderTexture& band, int y0, int y1, RenderTexture& destination, RenderTexture& base,
                          const Material& m);

}  // namespace prelude
