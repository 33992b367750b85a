#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace prelude {

// The text of a shader file of engine/gles/shaders by its name ("stage.vert"); none when there is
// no such file. The built-in sources by default; tests give their own.
using GlesShaderFiles = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> BuiltInGlesShader(std::string_view name);

// A linked program of the stage's passes. Each stage is made of files joined in order (the first
// holds the #version line), so passes share their helpers. A file that is missing or does not
// compile, or a program that does not link, is an error (std::runtime_error) naming the file and
// holding the driver's log. Needs a current context for its whole life.
class GlesStageProgram {
public:
    GlesStageProgram(const GlesShaderFiles& files, std::initializer_list<std::string_view> vertex,
                     std::initializer_list<std::string_view> fragment);
    ~GlesStageProgram();
    GlesStageProgram(const GlesStageProgram&) = delete;
    GlesStageProgram& operator=(const GlesStageProgram&) = delete;

    void Use() const;
    // The uniform's location; −1 when the program has none of that name (the driver dropped it).
    int Uniform(const char* name) const;

private:
    unsigned program_ = 0;
};

}  // namespace prelude
