/*
 * Turns one picture into its bloomed version by drawing one triangle per step through programs
 * that share a vertex shader. Run shrinks the source level by level, adds the small levels back
 * into the larger ones and finishes in the destination, while Copy borrows the enlarging program
 * for a plain resize. Both go through Pass, which selects target, program, source texture and
 * scale but leaves blending to its callers.
 */
#include "engine/gles/GlesBloom.h"

#include <GLES3/gl3.h>

#include <vector>

#include "engine/gles/GlesCounters.h"

namespace prelude {

Result<std::unique_ptr<GlesBloom>> GlesBloom::Create(const GlesShaderFiles& files, GlesFramebufferPool& pool) {
    std::unique_ptr<GlesProgram> passes[kPassCount];
    const char* fragments[kPassCount] = {"bloom_prefilter.frag", "bloom_down.frag", "bloom_up.frag", "bloom_apply.frag", "bloom_debug.frag"};
    for (int i = 0; i < kPassCount; ++i) {
        auto pass = BuildStageProgram(files, {"bloom.vert"}, {"bloom_common.glsl", fragments[i]});
        if (!pass) return pass.error();
        passes[i] = std::move(*pass);
    }
    return std::unique_ptr<GlesBloom>(new GlesBloom(pool, passes));
}

GlesBloom::GlesBloom(GlesFramebufferPool& pool, std::unique_ptr<GlesProgram> passes[kPassCount]) : pool_(pool) {
    for (int i = 0; i < kPassCount; ++i) passes_[i] = std::move(passes[i]);
    glGenVertexArrays(1, &vertexArray_);
}

GlesBloom::~GlesBloom() { glDeleteVertexArrays(1, &vertexArray_); }

void GlesBloom::Pass(PassIndex pass, const GlesFramebuffer& source, const GlesFramebuffer& target) {
    const GlesProgram& program = *passes_[pass];
    target.Bind();
    program.Use();
    source.texture().Bind(0);
    glUniform1i(program.Uniform("u_source"), 0);
    glUniform2f(program.Uniform("u_targetSize"), float(target.width()), float(target.height()));
    // A halving reads pixels 2x − 1 … 2x + 2 whether the source's size is even or odd.
    const bool halving = target.width() == source.width() / 2 && target.height() == source.height() / 2;
    // For a 135-pixel source and a 67-pixel target the plain ratio is about 2.015, but 135 / 2 is
    // 67 in integers, so the scale is exactly 2.
    glUniform2f(program.Uniform("u_scale"), halving ? 2.0f : float(source.width()) / float(target.width()),
                halving ? 2.0f : float(source.height()) / float(target.height()));
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    GlesCounters::CountDraw();
}

void GlesBloom::Copy(const GlesFramebuffer& source, GlesFramebuffer& destination) {
    glDisable(GL_BLEND);
    Pass(kUp, source, destination);
}

void GlesBloom::Run(const BloomSettings& settings, const GlesFramebuffer& source, GlesFramebuffer& destination) {
    if (settings.levels == 0) {
        Copy(source, destination);
        return;
    }
    glDisable(GL_BLEND);
    std::vector<const GlesFramebuffer*>& levels = levels_;
    levels.clear();
    int w = source.width() / 2, h = source.height() / 2;
    levels.push_back(&pool_.Take(w, h, source.format()));
    passes_[kPrefilter]->Use();
    // Uniform values stay with their program, so this one still holds when Pass selects the
    // program again.
    glUniform4f(passes_[kPrefilter]->Uniform("_Filter"), settings.filter.x, settings.filter.y, settings.filter.z, settings.filter.w);
    Pass(kPrefilter, source, *levels.back());
    for (int i = 1; i < settings.levels; ++i) {
        w /= 2;
        h /= 2;
        // A 1920 × 1080 source with 4 levels gives 960 × 540, 480 × 270, 240 × 135 and 120 × 67.
        levels.push_back(&pool_.Take(w, h, source.format()));
        Pass(kDown, *levels[levels.size() - 2], *levels.back());
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // Goes from the smallest level down to index 1; level 0 stays lent until the last pass has
    // read it, and a single level skips the loop.
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        Pass(kUp, *levels[i], *levels[i - 1]);
        pool_.Give(*levels[i]);
    }
    // Off again, so that the last pass replaces the destination's pixels instead of adding to
    // them.
    glDisable(GL_BLEND);
    const PassIndex last = settings.debug ? kDebug : kApply;
    passes_[last]->Use();
    glUniform1f(passes_[last]->Uniform("_Intensity"), settings.intensity);
    if (!settings.debug) {
        // Unit 1, because Pass puts the bloom on unit 0.
        source.texture().Bind(1);
        glUniform1i(passes_[last]->Uniform("_SourceTex"), 1);
    }
    Pass(last, *levels.front(), destination);
    pool_.Give(*levels.front());
}

}  // namespace prelude
