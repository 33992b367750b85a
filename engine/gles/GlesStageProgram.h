#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/gles/GlesProgram.h"

namespace prelude {

// The text of a shader file of engine/gles/shaders by its name ("stage.vert"); none when there is
// no such file. The built-in sources by default; tests give their own.
using GlesShaderFiles = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> BuiltInGlesShader(std::string_view name);

// A program of the stage's passes. Each of its two shaders is made of files joined in order (the
// first holds the #version line), so passes share their helpers. A missing file, a shader that does
// not compile or a pair that does not link is an error naming the files (and giving the driver's
// log).
Result<std::unique_ptr<GlesProgram>> BuildStageProgram(const GlesShaderFiles& files, std::initializer_list<std::string_view> vertex,
                                                       std::initializer_list<std::string_view> fragment);

}  // namespace prelude
