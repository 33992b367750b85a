/*
 * Collects quads as vertices on the CPU and turns a run of them into one indexed draw call. Create
 * loads the program and Setup records the vertex layout; after that a drawing goes Begin, then
 * Add, SetClip and Clear in any mix, then a final Flush. The gathered run shares one texture,
 * blend and clip, so a change to one of these flushes first, which keeps the quads in the order
 * they were added. Begin sets viewport, depth, culling and scissor state that Flush relies on but
 * does not set again.
 */
#include "engine/gles/GlesQuadBatch.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "engine/gles/GlesCounters.h"
#include "engine/gles/GlesProgram.h"
#include "engine/gles/GlesTexture.h"

namespace prelude {
namespace {

// position 2, texel 2, texel range 4, colour 4, kind 1
constexpr int kFloatsPerVertex = 13;

// The kind travels with the vertices rather than in a uniform, so pictures, coverage and solid
// quads can share a draw call.
float KindOf(GlesSample s) { return s == GlesSample::Picture ? 0.0f : s == GlesSample::Coverage ? 1.0f : 2.0f; }

}  // namespace

Result<std::unique_ptr<GlesQuadBatch>> GlesQuadBatch::Create() {
    auto program = GlesProgram::Load("quad.vert", "quad.frag");
    if (!program) return program.error();
    std::unique_ptr<GlesQuadBatch> batch(new GlesQuadBatch());
    batch->program_ = std::move(*program);
    batch->Setup();
    return batch;
}

void GlesQuadBatch::Setup() {
    targetSizeUniform_ = program_->Uniform("targetSize");
    textureSizeUniform_ = program_->Uniform("textureSize");
    program_->Use();
    // Texture unit 0, the one Flush binds the run's texture to.
    glUniform1i(program_->Uniform("picture"), 0);
    GLuint vao = 0, buffers[2] = {0, 0};
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, buffers);
    vertexArray_ = vao;
    vertexBuffer_ = buffers[0];
    indexBuffer_ = buffers[1];
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // The vertex array remembers its index buffer, so Flush gets it back by binding the vertex
    // array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const int sizes[] = {2, 2, 4, 4, 1};
    // Counted in floats: the attributes start at 0, 2, 4, 8 and 12, and the sum 13 has to stay
    // equal to kFloatsPerVertex.
    std::size_t offset = 0;
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += std::size_t(sizes[i]);
    }
    glBindVertexArray(0);
}

GlesQuadBatch::~GlesQuadBatch() {
    GLuint vao = vertexArray_, buffers[2] = {vertexBuffer_, indexBuffer_};
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
}

void GlesQuadBatch::Begin(int width, int height) {
    // Quads not yet flushed are dropped here, so the previous drawing must end with Flush.
    vertices_.clear();
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    clip_ = {0, 0, width, height};
    glScissor(0, 0, width, height);
}

void GlesQuadBatch::SetClip(const PixelRect& clip) {
    const PixelRect c = clip.Intersect({0, 0, width_, height_});
    if (c == clip_) return;
    // The gathered quads belong to the old clip and must be drawn before the scissor moves.
    Flush();
    clip_ = c;
    // A clip outside the target can give a negative size, which glScissor rejects, so it becomes 0
    // and nothing is drawn.
    glScissor(c.x0, c.y0, std::max(0, c.x1 - c.x0), std::max(0, c.y1 - c.y0));
}

void GlesQuadBatch::Clear(const PixelRect& rect, Color color) {
    const PixelRect r = rect.Intersect(clip_);
    if (r.empty()) return;
    // Quads added earlier must end up under the cleared rectangle, not over it.
    Flush();
    glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(clip_.x0, clip_.y0, std::max(0, clip_.x1 - clip_.x0), std::max(0, clip_.y1 - clip_.y0));
}

void GlesQuadBatch::Add(const GlesTexture* texture, GlesBlend blend, const GlesQuad& quad) {
    if (quad.sample == GlesSample::Solid) texture = nullptr;
    // A run with no texture yet takes the first one that comes. Solid, A, solid, B with one blend
    // makes two draws: the first three quads, then B.
    const bool joins = !vertices_.empty() && blend == blend_ && (!texture || !texture_ || texture == texture_);
    if (!joins) Flush();
    // The pointer is held until Flush, so the texture has to live that long. A solid quad leaves
    // the run's texture as it is.
    if (texture) texture_ = texture;
    blend_ = blend;
    const float kind = KindOf(quad.sample);
    for (int i = 0; i < 4; ++i) {
        const float v[kFloatsPerVertex] = {quad.corner[i].x,  quad.corner[i].y,  quad.texel[i].x,    quad.texel[i].y,    quad.texelRange[0],
                                           quad.texelRange[1], quad.texelRange[2], quad.texelRange[3], quad.color.r,       quad.color.g,
                                           quad.color.b,       quad.color.a,       kind};
        vertices_.insert(vertices_.end(), v, v + kFloatsPerVertex);
    }
}

void GlesQuadBatch::Flush() {
    if (vertices_.empty()) return;
    const std::size_t quads = vertices_.size() / (4 * kFloatsPerVertex);
    program_->Use();
    glBindVertexArray(vertexArray_);
    // The indices depend on the quad count alone, so the buffer is refilled when it is too small
    // and at least doubles: from 10 quads, a run of 11 makes room for 20. Quad 1 gets 4, 5, 6, 4,
    // 6, 7.
    if (quads > indexQuads_) {
        indexQuads_ = std::max(quads, indexQuads_ * 2);
        std::vector<GLuint> indices;
        indices.reserve(indexQuads_ * 6);
        for (GLuint q = 0; q < GLuint(indexQuads_); ++q)
            for (GLuint k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
    glUniform2f(targetSizeUniform_, float(width_), float(height_));
    if (texture_) {
        texture_->Bind(0);
        glUniform2f(textureSizeUniform_, float(texture_->width()), float(texture_->height()));
    }
    if (blend_ == GlesBlend::Copy) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
    GlesCounters::CountDraw();
    glBindVertexArray(0);
    vertices_.clear();
    // Forgotten so that the next run can start with another texture.
    texture_ = nullptr;
}

}  // namespace prelude
