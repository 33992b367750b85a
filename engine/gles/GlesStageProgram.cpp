#include "engine/gles/GlesStageProgram.h"

#include <GLES3/gl3.h>

#include <stdexcept>
#include <vector>

#include "engine/gles/EmbeddedShaders.h"

namespace prelude {

std::optional<std::string> BuiltInGlesShader(std::string_view name) {
    for (const EmbeddedShader& s : EmbeddedShaders())
        if (s.file.ends_with("/" + std::string(name))) return std::string(s.text);
    return std::nullopt;
}

namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string Names(std::initializer_list<std::string_view> files) {
    std::string names;
    for (std::string_view f : files) names += (names.empty() ? "" : " + ") + std::string(f);
    return names;
}

GLuint Compile(const GlesShaderFiles& files, GLenum kind, std::initializer_list<std::string_view> parts) {
    std::vector<std::string> texts;
    for (std::string_view file : parts) {
        auto text = files(file);
        if (!text) throw std::runtime_error("GLES: no shader file engine/gles/shaders/" + std::string(file));
        texts.push_back(std::move(*text) + "\n");
    }
    std::vector<const char*> sources;
    for (const std::string& t : texts) sources.push_back(t.c_str());
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, GLsizei(sources.size()), sources.data(), nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error("GLES: shader " + Names(parts) + " does not compile: " + log);
    }
    return shader;
}

}  // namespace

GlesStageProgram::GlesStageProgram(const GlesShaderFiles& files, std::initializer_list<std::string_view> vertex,
                                   std::initializer_list<std::string_view> fragment) {
    const GLuint vs = Compile(files, GL_VERTEX_SHADER, vertex);
    GLuint fs = 0;
    try {
        fs = Compile(files, GL_FRAGMENT_SHADER, fragment);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string log = InfoLog(program_, true);
        glDeleteProgram(program_);
        throw std::runtime_error("GLES: program " + Names(vertex) + " with " + Names(fragment) + " does not link: " + log);
    }
}

GlesStageProgram::~GlesStageProgram() { glDeleteProgram(program_); }

void GlesStageProgram::Use() const { glUseProgram(program_); }

int GlesStageProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace prelude
