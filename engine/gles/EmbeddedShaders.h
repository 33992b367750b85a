#pragma once
#include <span>
#include <string_view>

namespace prelude {

// A shader source of engine/gles/shaders as the build took it in.
struct EmbeddedShader {
    std::string_view file;  // its path in the source tree, for messages
    std::string_view text;
};

// Every shader of the folder, in file-name order.
std::span<const EmbeddedShader> EmbeddedShaders();

}  // namespace prelude
