#pragma once
#include <cstdint>

#include "engine/gles/GlesFramebuffer.h"
#include "engine/gles/GlesStageProgram.h"
#include "engine/render/StageBackend.h"

namespace prelude {

// "Hidden/Bloom"'s five passes as GLSL, run over framebuffers the way BloomEffect runs them over
// render textures: a prefiltered half-size level, box halvings down the chain, box enlargements
// added back up it, then the bloom added to the source (or shown alone). The levels come from a
// pool and go back to it within the run. Needs a current context for its whole life.
class GlesBloom {
public:
    GlesBloom(const GlesShaderFiles& files, GlesFramebufferPool& pool);
    ~GlesBloom();
    GlesBloom(const GlesBloom&) = delete;
    GlesBloom& operator=(const GlesBloom&) = delete;

    // Blooms `source` into `destination`; the draw calls it issued.
    int Run(const BloomSettings& settings, const GlesFramebuffer& source, GlesFramebuffer& destination);
    // Copies `source` into `destination`, resized linearly when the sizes differ.
    void Copy(const GlesFramebuffer& source, GlesFramebuffer& destination);

private:
    // One pass of `program` from `source` over the whole of `target`.
    void Pass(const GlesStageProgram& program, const GlesFramebuffer& source, const GlesFramebuffer& target);

    GlesFramebufferPool& pool_;
    GlesStageProgram prefilter_, down_, up_, apply_, debug_;
    unsigned vertexArray_ = 0;  // the passes' triangle needs no attributes
};

}  // namespace prelude
