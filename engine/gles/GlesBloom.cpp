#include "engine/gles/GlesBloom.h"

#include <GLES3/gl3.h>

#include <vector>

namespace prelude {
namespace {

GlesStageProgram BloomPass(const GlesShaderFiles& files, std::string_view fragment) {
    return GlesStageProgram(files, {"bloom.vert"}, {"bloom_common.glsl", fragment});
}

}  // namespace

GlesBloom::GlesBloom(const GlesShaderFiles& files, GlesFramebufferPool& pool)
    : pool_(pool),
      prefilter_(BloomPass(files, "bloom_prefilter.frag")),
      down_(BloomPass(files, "bloom_down.frag")),
      up_(BloomPass(files, "bloom_up.frag")),
      apply_(BloomPass(files, "bloom_apply.frag")),
      debug_(BloomPass(files, "bloom_debug.frag")) {
    glGenVertexArrays(1, &vertexArray_);
}

GlesBloom::~GlesBloom() { glDeleteVertexArrays(1, &vertexArray_); }

void GlesBloom::Pass(const GlesStageProgram& program, const GlesFramebuffer& source, const GlesFramebuffer& target) {
    target.Bind();
    program.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source.texture());
    glUniform1i(program.Uniform("u_source"), 0);
    glUniform2f(program.Uniform("u_targetSize"), float(target.width()), float(target.height()));
    // A halving reads pixels 2x − 1 … 2x + 2 whether the source's size is even or odd.
    const bool halving = target.width() == source.width() / 2 && target.height() == source.height() / 2;
    glUniform2f(program.Uniform("u_scale"), halving ? 2.0f : float(source.width()) / float(target.width()),
                halving ? 2.0f : float(source.height()) / float(target.height()));
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlesBloom::Copy(const GlesFramebuffer& source, GlesFramebuffer& destination) {
    glDisable(GL_BLEND);
    Pass(up_, source, destination);
}

int GlesBloom::Run(const BloomSettings& settings, const GlesFramebuffer& source, GlesFramebuffer& destination) {
    if (settings.levels == 0) {
        Copy(source, destination);
        return 1;
    }
    glDisable(GL_BLEND);
    std::vector<const GlesFramebuffer*> levels;
    int w = source.width() / 2, h = source.height() / 2;
    levels.push_back(&pool_.Take(w, h, source.format()));
    prefilter_.Use();
    glUniform4f(prefilter_.Uniform("_Filter"), settings.filter.x, settings.filter.y, settings.filter.z, settings.filter.w);
    Pass(prefilter_, source, *levels.back());
    for (int i = 1; i < settings.levels; ++i) {
        w /= 2;
        h /= 2;
        levels.push_back(&pool_.Take(w, h, source.format()));
        Pass(down_, *levels[levels.size() - 2], *levels.back());
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        Pass(up_, *levels[i], *levels[i - 1]);
        pool_.Give(*levels[i]);
    }
    glDisable(GL_BLEND);
    const GlesStageProgram& last = settings.debug ? debug_ : apply_;
    last.Use();
    glUniform1f(last.Uniform("_Intensity"), settings.intensity);
    if (!settings.debug) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, source.texture());
        glUniform1i(last.Uniform("_SourceTex"), 1);
    }
    Pass(last, *levels.front(), destination);
    pool_.Give(*levels.front());
    return 2 * settings.levels;
}

}  // namespace prelude
