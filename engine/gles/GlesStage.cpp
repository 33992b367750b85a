/*
 * Draws a camera's StageFrame into a GlesStagePicture. Draw clears a target, has Collect turn the
 * items' quads and triangles into one vertex list cut into batches, and has DrawBatches upload and
 * draw them. RunEffect then carries the picture through the effects from framebuffer to
 * framebuffer, with blooms run by GlesBloom and other effects by way of CPU memory. The vertex and
 * batch lists are rebuilt for each drawing, and batches point at textures held by images_ or
 * white_, which must live until they are drawn.
 */
#include "engine/gles/GlesStage.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/gles/GlesCounters.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/StageShaders.h"

namespace prelude {
namespace {

// Twice the signed area of the triangle: (0,0), (1,0), (0,1) gives 1. The sign tells the winding.
float Area(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

void SetColor(int location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// An effect that is not a bloom runs on render textures: the picture goes through memory.
RenderTexture ToRenderTexture(const GlesFramebuffer& framebuffer) {
    if (framebuffer.format() == GlesColorFormat::Rgba8) {
        RenderTexture texture(framebuffer.width(), framebuffer.height(), RenderTextureFormat::ARGB32);
        texture.image() = framebuffer.ReadPixels();
        return texture;
    }
    RenderTexture texture(framebuffer.width(), framebuffer.height(), RenderTextureFormat::ARGBFloat);
    const std::vector<float> floats = framebuffer.ReadFloats();
    // One copy for the whole picture, which counts on the float rows lying one after another
    // without gaps.
    std::memcpy(texture.FloatRow(0), floats.data(), floats.size() * sizeof(float));
    return texture;
}

void FromRenderTexture(const RenderTexture& texture, GlesFramebuffer& framebuffer) {
    if (texture.isFloat()) {
        framebuffer.Write(texture.FloatRow(0));
        return;
    }
    // Bytes are spread to floats from 0 to 1, since Write is given floats: 255 becomes 1 and 51
    // becomes 0.2.
    std::vector<float> floats(std::size_t(texture.width()) * std::size_t(texture.height()) * 4);
    const std::uint8_t* bytes = texture.image().At(0, 0);
    std::transform(bytes, bytes + floats.size(), floats.begin(), [](std::uint8_t b) { return float(b) / 255.0f; });
    framebuffer.Write(floats.data());
}

}  // namespace

Result<std::unique_ptr<GlesStage>> GlesStage::Create(GlesColorFormats formats, const GlesShaderFiles& files) {
    auto lit = BuildStageProgram(files, {"stage.vert"}, {"stage_sample.glsl", "stage_lit.frag"});
    if (!lit) return lit.error();
    auto unlit = BuildStageProgram(files, {"stage.vert"}, {"stage_sample.glsl", "stage_unlit.frag"});
    if (!unlit) return unlit.error();
    std::unique_ptr<GlesStage> stage(new GlesStage(std::move(formats), std::move(*lit), std::move(*unlit)));
    // The bloom is given the stage's own pool, so it is made once the stage exists. If it fails,
    // the stage goes with its GL objects as the unique_ptr is dropped.
    auto bloom = GlesBloom::Create(files, stage->pool_);
    if (!bloom) return bloom.error();
    stage->bloom_ = std::move(*bloom);
    return stage;
}

GlesStage::GlesStage(GlesColorFormats formats, std::unique_ptr<GlesProgram> lit, std::unique_ptr<GlesProgram> unlit)
    : formats_(std::move(formats)), lit_(std::move(lit)), unlit_(std::move(unlit)) {
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Offsets and stride come from Vertex itself. The attributes read runs of neighbouring floats,
    // so x y, r g b a, u v and the four bounds must stay together in that order.
    const auto attribute = [](GLuint index, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(Vertex, x));
    attribute(1, 4, offsetof(Vertex, r));
    attribute(2, 2, offsetof(Vertex, u));
    attribute(3, 4, offsetof(Vertex, bounds));
    glBindVertexArray(0);
    // Solid fills and meshes sample one white texel.
    white_.Upload(Image(1, 1, 0xffffffff));
}

GlesStage::~GlesStage() {
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
}

void GlesStage::Append(const GlesProgram& program, const GlesTexture& texture, Color tint, const Vertex* vertices, int count) {
    // Lit pictures all take the same global colours: the tint only separates unlit ones.
    if (&program == lit_.get()) tint = Color{};
    // Just the last batch can be extended, as merging with an earlier one would change what covers
    // what: images A, B, A make three batches.
    if (batches_.empty() || batches_.back().program != &program || batches_.back().texture != &texture || !(batches_.back().tint == tint))
        batches_.push_back({&program, &texture, tint, int(vertices_.size()), 0});
    vertices_.insert(vertices_.end(), vertices, vertices + count);
    batches_.back().count += count;
}

// The same pixels as the software raster covers: a quad of positive size under a map that does not
// flatten it, its picture read within the source rectangle.
void GlesStage::AddQuad(const PointMap& m, const RenderQuad& q, const GlesProgram& program, Color tint) {
    // Written as a negated test so that NaN edges are turned away too.
    if (!(q.xMax > q.xMin && q.yMax > q.yMin)) return;
    // The determinant is the factor by which the map scales areas; near 0 the quad collapses to a
    // line or a point.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) return;
    const bool textured = q.image && !q.image->empty();
    float bounds[4] = {0, 0, 0, 0};
    // The centre of the single white texel, so an untextured quad shows its plain colour.
    float u0 = 0.5f, v0 = 0.5f, u1 = 0.5f, v1 = 0.5f;
    const GlesTexture* texture = &white_;
    if (textured) {
        const int w = q.image->width(), h = q.image->height();
        // The first and last texel the source touches, both included. With u0 = 2.3, u1 = 5 and a
        // width of 8 they are 2 and 4: an end at exactly 5 does not reach into texel 5.
        bounds[0] = float(std::clamp(int(std::floor(q.u0)), 0, w - 1)), bounds[2] = float(std::clamp(int(std::ceil(q.u1)) - 1, 0, w - 1));
        bounds[1] = float(std::clamp(int(std::floor(q.v0)), 0, h - 1)), bounds[3] = float(std::clamp(int(std::ceil(q.v1)) - 1, 0, h - 1));
        // A source rectangle turned inside out shows nothing rather than reading outside it.
        if (bounds[2] < bounds[0] || bounds[3] < bounds[1]) return;
        u0 = q.u0, v0 = q.v0, u1 = q.u1, v1 = q.v1;
        texture = images_.Get(*q.image);
        // Get has no texture for an image whose byte size is not width × height × 4; such a quad
        // is skipped.
        if (!texture) return;
    }
    auto corner = [&](float x, float y, float u, float v) {
        const Vec2 p = m.Apply({x, y});
        return Vertex{p.x, p.y, q.color.r, q.color.g, q.color.b, q.color.a, u, v, {bounds[0], bounds[1], bounds[2], bounds[3]}};
    };
    // Local y runs up, picture rows down: the top edge (yMax) reads the source's first row.
    const Vertex topLeft = corner(q.xMin, q.yMax, u0, v0), topRight = corner(q.xMax, q.yMax, u1, v0);
    const Vertex bottomLeft = corner(q.xMin, q.yMin, u0, v1), bottomRight = corner(q.xMax, q.yMin, u1, v1);
    // Two triangles that share the diagonal from top right to bottom left. They are written out in
    // full because DrawBatches draws without an index buffer.
    const Vertex six[6] = {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft};
    Append(program, *texture, tint, six, 6);
}

void GlesStage::AddTriangle(const PointMap& m, const RenderTriangle& t, const GlesProgram& program, Color tint) {
    Vertex three[3];
    for (int k = 0; k < 3; ++k) {
        const Vec2 p = m.Apply(t.corner[k]);
        const Color c = t.color[k];
        three[k] = {p.x, p.y, c.r, c.g, c.b, c.a, 0.5f, 0.5f, {0, 0, 0, 0}};
    }
    // Measured after mapping, so this catches both a flat triangle and a map that flattens it. The
    // absolute value lets either winding through.
    if (std::fabs(Area({three[0].x, three[0].y}, {three[1].x, three[1].y}, {three[2].x, three[2].y})) < 1e-9f) return;
    Append(program, white_, tint, three, 3);
}

void GlesStage::Collect(const StageFrame& frame) {
    // clear keeps the capacity, so a drawing of similar size need not allocate again.
    vertices_.clear();
    batches_.clear();
    for (const StageItem& item : frame.items) {
        const auto& material = item.renderer->material();
        // A renderer without a material, or with a shader other than the lit one, goes through the
        // unlit program.
        const bool lit = material && material->shader() == StageLitShader();
        const GlesProgram& program = lit ? *lit_ : *unlit_;
        quads_.clear();
        item.renderer->FillQuads(quads_);
        for (const RenderQuad& q : quads_) AddQuad(item.toPixels, q, program, item.tint);
        // Within one item the triangles follow the quads and so are drawn over them.
        triangles_.clear();
        item.renderer->FillTriangles(triangles_);
        for (const RenderTriangle& t : triangles_) AddTriangle(item.toPixels, t, program, item.tint);
    }
}

void GlesStage::DrawBatches(int width, int height) {
    // With nothing to draw the target keeps the background Draw cleared it to.
    if (batches_.empty()) return;
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Straight alpha over what is there: colour by the source's alpha, alpha accumulated.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    static const int lightId = Shader::PropertyToID("_g_Stage_Light_Color"), envId = Shader::PropertyToID("_g_Stage_Env_Color");
    // The lit program has to come last: glUniform calls write to the program in use, and the two
    // light colours below are meant for it.
    for (const GlesProgram* program : {unlit_.get(), lit_.get()}) {
        program->Use();
        glUniform2f(program->Uniform("u_pictureSize"), float(width), float(height));
        glUniform1i(program->Uniform("u_image"), 0);
    }
    // Set while the lit program is the one in use.
    SetColor(lit_->Uniform("_g_Stage_Light_Color"), Shader::GetGlobalColor(lightId, Color{}));
    SetColor(lit_->Uniform("_g_Stage_Env_Color"), Shader::GetGlobalColor(envId, Color{}));
    for (const Batch& b : batches_) {
        b.program->Use();
        // Lit batches carry no tint of their own, since Append replaced it with the default
        // colour.
        if (b.program == unlit_.get()) SetColor(unlit_->Uniform("u_tint"), b.tint);
        b.texture->Bind(0);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        GlesCounters::CountDraw();
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Takes the GPU path when the effect can describe itself as a bloom at this size. Otherwise the
// picture is read back, handled by OnRenderImage and written to the destination, which makes the
// driver finish its drawing first and is much slower.
void GlesStage::RunEffect(ImageEffect& effect, const GlesFramebuffer& source, GlesFramebuffer& destination) {
    BloomSettings bloom;
    if (effect.DescribeBloom(source.width(), source.height(), bloom)) {
        bloom_->Run(bloom, source, destination);
        return;
    }
    const RenderTexture in = ToRenderTexture(source);
    // Matches the destination's size and kind, so an 8-bit destination gets an 8-bit result and a
    // float one keeps values above 1.
    RenderTexture out(destination.width(), destination.height(),
                      destination.format() == GlesColorFormat::Rgba8 ? RenderTextureFormat::ARGB32 : RenderTextureFormat::ARGBFloat);
    effect.OnRenderImage(in, out);
    FromRenderTexture(out, destination);
}

void GlesStage::Draw(const StageFrame& frame, std::unique_ptr<StagePicture>& picture) {
    // Null both for an empty pointer and for a picture of another kind; either is replaced. A
    // picture of the right size is drawn over again, so its texture stays the same object.
    auto* out = dynamic_cast<GlesStagePicture*>(picture.get());
    if (!out || out->width() != frame.width || out->height() != frame.height) {
        picture = std::make_unique<GlesStagePicture>(frame.width, frame.height);
        out = static_cast<GlesStagePicture*>(picture.get());
    }
    // Without effects the stage is drawn straight into the 8-bit picture.
    const GlesColorFormat format = frame.hdr ? formats_.Bright() : GlesColorFormat::Rgba8;
    GlesFramebuffer& target = frame.effects.empty() ? out->framebuffer() : pool_.Take(frame.width, frame.height, format);
    target.Bind();
    glDisable(GL_DEPTH_TEST);
    // glClear obeys the scissor, and GlesQuadBatch leaves it switched on, so without this part of
    // the target could keep old pixels.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(frame.background.r, frame.background.g, frame.background.b, frame.background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    Collect(frame);
    DrawBatches(frame.width, frame.height);

    const GlesFramebuffer* source = &target;
    // With three effects the picture goes target, A, B, out. A is given back once the second
    // effect has read it and B after the third, so the chain holds at most three pool framebuffers
    // at a time, target included.
    for (std::size_t i = 0; i < frame.effects.size(); ++i) {
        const bool last = i + 1 == frame.effects.size();
        // Taken while the source is still lent out, so an effect does not write to the framebuffer
        // it reads.
        GlesFramebuffer& destination = last ? out->framebuffer() : pool_.Take(frame.width, frame.height, format);
        RunEffect(*frame.effects[i], *source, destination);
        if (source != &target) pool_.Give(*source);
        source = &destination;
    }
    // The picture's own framebuffer never came from the pool and must not be given to it.
    if (&target != &out->framebuffer()) pool_.Give(target);
    // Comes after the batches are drawn, because it may free textures they point to. Each Draw
    // counts as one frame here, so two cameras age the images twice as fast.
    images_.EndFrame();
}

}  // namespace prelude
