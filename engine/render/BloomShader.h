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

}  // namespace prelude
