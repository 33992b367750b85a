#include "engine/gles/GlesProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "engine/gles/EmbeddedShaders.h"

namespace prelude {
namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(std::max(length, 1)), '\0');
    GLsizei written = 0;
    if (program) glGetProgramInfoLog(object, GLsizei(log.size()), &written, log.data());
    else glGetShaderInfoLog(object, GLsizei(log.size()), &written, log.data());
    log.resize(std::size_t(written));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log.empty() ? "(the driver gave no log)" : log;
}

GLuint Compile(GLenum kind, const ShaderSource& source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.text.data();
    const auto length = GLint(source.text.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    error = "shader " + std::string(source.file) + " does not compile: " + InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
}

const EmbeddedShader* Find(std::string_view fileName) {
    for (const EmbeddedShader& s : EmbeddedShaders()) {
        std::string_view file = s.file;
        if (file.substr(file.rfind('/') + 1) == fileName) return &s;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<GlesProgram> GlesProgram::Load(std::string_view vertexFile, std::string_view fragmentFile, std::string& error) {
    const EmbeddedShader* vertex = Find(vertexFile);
    const EmbeddedShader* fragment = Find(fragmentFile);
    if (!vertex || !fragment) {
        error = "shader " + std::string(vertex ? fragmentFile : vertexFile) + " is not one of engine/gles/shaders";
        return nullptr;
    }
    return Build({vertex->file, vertex->text}, {fragment->file, fragment->text}, error);
}

std::unique_ptr<GlesProgram> GlesProgram::Build(const ShaderSource& vertex, const ShaderSource& fragment, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return nullptr;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "shaders " + std::string(vertex.file) + " and " + std::string(fragment.file) + " do not link: " + InfoLog(program, true);
        glDeleteProgram(program);
        return nullptr;
    }
    return std::unique_ptr<GlesProgram>(new GlesProgram(program));
}

GlesProgram::~GlesProgram() { glDeleteProgram(id_); }

void GlesProgram::Use() const { glUseProgram(id_); }

int GlesProgram::Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

}  // namespace prelude
