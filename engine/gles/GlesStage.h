#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gles/GlesBloom.h"
#include "engine/gles/GlesFramebuffer.h"
#include "engine/gles/GlesImageTextures.h"
#include "engine/gles/GlesProgram.h"
#include "engine/gles/GlesStageProgram.h"
#include "engine/gles/GlesTexture.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/StageBackend.h"

namespace prelude {

// A camera's picture drawn through GLES: an 8-bit texture, row 0 its top row, that the screen's
// drawing takes as it is.
class GlesStagePicture : public StagePicture {
public:
    GlesStagePicture(int width, int height) : framebuffer_(width, height, GlesColorFormat::Rgba8) {}
    int width() const override { return framebuffer_.width(); }
    int height() const override { return framebuffer_.height(); }
    Image ReadPixels() const override { return framebuffer_.ReadPixels(); }
    const GlesTexture& texture() const { return framebuffer_.texture(); }
    GlesFramebuffer& framebuffer() { return framebuffer_; }

private:
    GlesFramebuffer framebuffer_;
};

// The stage through OpenGL ES 3: the sprites, particles and meshes of a camera in its order, by
// "Stage/Lit" or the unlit shader, batched while the program, image and tint stay the same, into
// a half-float picture when effects follow (8-bit where the context cannot render half floats),
// then the effects: a bloom through its GLSL passes, any other through its RenderTexture code.
// Made and used with its context current; every draw call is counted in GlesCounters.
class GlesStage : public StageBackend {
public:
    // Fails when a stage shader does not build, naming it and giving the driver's log.
    static Result<std::unique_ptr<GlesStage>> Create(GlesColorFormats formats, const GlesShaderFiles& files = BuiltInGlesShader);
    ~GlesStage() override;

    void Draw(const StageFrame& frame, std::unique_ptr<StagePicture>& picture) override;

    // Framebuffers lent out and not yet given back (none between drawings).
    int framebuffersTaken() const { return pool_.takenCount(); }

private:
    struct Vertex {
        float x, y, r, g, b, a, u, v, bounds[4];
    };
    struct Batch {
        const GlesProgram* program;
        const GlesTexture* texture;
        Color tint;
        int first, count;
    };

    GlesStage(GlesColorFormats formats, std::unique_ptr<GlesProgram> lit, std::unique_ptr<GlesProgram> unlit);

    void Collect(const StageFrame& frame);
    void AddQuad(const PointMap& m, const RenderQuad& q, const GlesProgram& program, Color tint);
    void AddTriangle(const PointMap& m, const RenderTriangle& t, const GlesProgram& program, Color tint);
    void Append(const GlesProgram& program, const GlesTexture& texture, Color tint, const Vertex* vertices, int count);
    void DrawBatches(int width, int height);
    void RunEffect(ImageEffect& effect, const GlesFramebuffer& source, GlesFramebuffer& destination);

    GlesColorFormats formats_;
    std::unique_ptr<GlesProgram> lit_, unlit_;
    GlesFramebufferPool pool_;
    std::unique_ptr<GlesBloom> bloom_;
    GlesImageTextures images_;
    GlesTexture white_{1, 1, GlesTextureFormat::Rgba8};
    unsigned vertexArray_ = 0, vertexBuffer_ = 0;
    std::vector<Vertex> vertices_;  // kept from drawing to drawing
    std::vector<Batch> batches_;
    std::vector<RenderQuad> quads_;
    std::vector<RenderTriangle> triangles_;
};

}  // namespace prelude
