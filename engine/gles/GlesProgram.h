#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Result.h"

namespace prelude {

// A GLSL ES shader's text and the name its messages go by.
struct ShaderSource {
    std::string_view file;
    std::string_view text;
};

// A linked vertex and fragment shader of the current context.
class GlesProgram {
public:
    // The two shaders of engine/gles/shaders named by file name ("quad.vert"), as built in.
    static Result<std::unique_ptr<GlesProgram>> Load(std::string_view vertexFile, std::string_view fragmentFile);
    // A shader that does not compile, or a pair that does not link, is an error naming the
    // shader's file and giving the driver's log.
    static Result<std::unique_ptr<GlesProgram>> Build(const ShaderSource& vertex, const ShaderSource& fragment);
    ~GlesProgram();
    GlesProgram(const GlesProgram&) = delete;
    GlesProgram& operator=(const GlesProgram&) = delete;

    void Use() const;
    // -1 for a uniform the program lacks (or the driver optimised away).
    int Uniform(const char* name) const;
    unsigned id() const { return id_; }

private:
    explicit GlesProgram(unsigned id) : id_(id) {}
    unsigned id_ = 0;
};

}  // namespace prelude
