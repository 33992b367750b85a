/*
 * Turns GLSL text into linked program objects and reports failures as Error values carrying the
 * driver's log. Load finds two embedded shaders by bare file name and passes them to Build, which
 * compiles both, links them and hands the program id to a GlesProgram that deletes it in its
 * destructor. On a failure the GL objects made so far are deleted before the error is returned.
 * Building, using and destroying a program need its context current.
 */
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
    // One byte at least, so there is room for the terminating null even when the reported length
    // is 0.
    std::string log(std::size_t(std::max(length, 1)), '\0');
    GLsizei written = 0;
    if (program) glGetProgramInfoLog(object, GLsizei(log.size()), &written, log.data());
    else glGetShaderInfoLog(object, GLsizei(log.size()), &written, log.data());
    // The written count leaves out the terminating null, so this cuts it off.
    log.resize(std::size_t(written));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log.empty() ? "(the driver gave no log)" : log;
}

Result<GLuint> Compile(GLenum kind, const ShaderSource& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.text.data();
    // The length is passed along because a string_view need not end in a null.
    const auto length = GLint(source.text.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    Error error{std::string(source.file), "", "does not compile: " + InfoLog(shader, false)};
    glDeleteShader(shader);
    return error;
}

const EmbeddedShader* Find(std::string_view fileName) {
    for (const EmbeddedShader& s : EmbeddedShaders()) {
        std::string_view file = s.file;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is
        // compared.
        if (file.substr(file.rfind('/') + 1) == fileName) return &s;
    }
    return nullptr;
}

}  // namespace

Result<std::unique_ptr<GlesProgram>> GlesProgram::Load(std::string_view vertexFile, std::string_view fragmentFile) {
    const EmbeddedShader* vertex = Find(vertexFile);
    const EmbeddedShader* fragment = Find(fragmentFile);
    if (!vertex || !fragment) return Error{std::string(vertex ? fragmentFile : vertexFile), "", "is not one of engine/gles/shaders"};
    return Build({vertex->file, vertex->text}, {fragment->file, fragment->text});
}

Result<std::unique_ptr<GlesProgram>> GlesProgram::Build(const ShaderSource& vertex, const ShaderSource& fragment) {
    auto vs = Compile(GL_VERTEX_SHADER, vertex);
    if (!vs) return vs.error();
    auto fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        glDeleteShader(*vs);
        return fs.error();
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // An attached shader is merely marked for deletion here and goes when the program does.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        Error error{std::string(fragment.file), "", "does not link with " + std::string(vertex.file) + ": " + InfoLog(program, true)};
        glDeleteProgram(program);
        return error;
    }
    return std::unique_ptr<GlesProgram>(new GlesProgram(program));
}

GlesProgram::~GlesProgram() { glDeleteProgram(id_); }

void GlesProgram::Use() const { glUseProgram(id_); }

int GlesProgram::Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

}  // namespace prelude
