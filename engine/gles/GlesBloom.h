#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/gles/GlesFramebuffer.h"
#include "engine/gles/GlesProgram.h"
#include "engine/gles/GlesStageProgram.h"
#include "engine/render/StageBackend.h"

namespace prelude {

// "Hidden/Bloom"'s five passes as GLSL, run over framebuffers the way BloomEffect runs them over
// render textures: a prefiltered half-size level, box halvings down the chain, box enlargements
// added back up it, then the bloom added to the source (or shown alone). The levels come from a
// pool and go back to it within the run. Made and used with its context current.
class GlesBloom {
public:
    // Fails when a pass's shaders do not build.
    static Result<std::unique_ptr<GlesBloom>> Create(const GlesShaderFiles& files, GlesFramebufferPool& pool);
    ~GlesBloom();
    GlesBloom(const GlesBloom&) = delete;
    GlesBloom& operator=(const GlesBloom&) = delete;

    // Blooms `source` into `destination`.
    void Run(const BloomSettings& settings, const GlesFramebuffer& source, GlesFramebuffer& destination);
    // Copies `source` into `destination`, resized linearly when the sizes differ.
    void Copy(const GlesFramebuffer& source, GlesFramebuffer& destination);

private:
    enum PassIndex { kPrefilter, kDown, kUp, kApply, kDebug, kPassCount };
    GlesBloom(GlesFramebufferPool& pool, std::unique_ptr<GlesProgram> passes[kPassCount]);
    // One pass from `source` over the whole of `target`.
    void Pass(PassIndex pass, const GlesFramebuffer& source, const GlesFramebuffer& target);

    GlesFramebufferPool& pool_;
    std::unique_ptr<GlesProgram> passes_[kPassCount];
    unsigned vertexArray_ = 0;  // the passes' triangle needs no attributes
    std::vector<const GlesFramebuffer*> levels_;  // the chain of a run, kept so runs allocate nothing
};

}  // namespace prelude
