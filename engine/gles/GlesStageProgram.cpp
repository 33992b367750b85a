#include "engine/gles/GlesStageProgram.h"

#include "engine/gles/EmbeddedShaders.h"

namespace prelude {

std::optional<std::string> BuiltInGlesShader(std::string_view name) {
    for (const EmbeddedShader& s : EmbeddedShaders())
        if (s.file.ends_with("/" + std::string(name))) return std::string(s.text);
    return std::nullopt;
}

namespace {

// The files' texts joined, under a name that lists them.
bool Join(const GlesShaderFiles& files, std::initializer_list<std::string_view> parts, std::string& name, std::string& text,
          std::string& error) {
    for (std::string_view file : parts) {
        const auto part = files(file);
        if (!part) {
            error = "shader " + std::string(file) + " is not one of engine/gles/shaders";
            return false;
        }
        name += (name.empty() ? "engine/gles/shaders/" : " + ") + std::string(file);
        text += *part + "\n";
    }
    return true;
}

}  // namespace

std::unique_ptr<GlesProgram> BuildStageProgram(const GlesShaderFiles& files, std::initializer_list<std::string_view> vertex,
                                               std::initializer_list<std::string_view> fragment, std::string& error) {
    std::string vertexName, vertexText, fragmentName, fragmentText;
    if (!Join(files, vertex, vertexName, vertexText, error) || !Join(files, fragment, fragmentName, fragmentText, error)) return nullptr;
    return GlesProgram::Build({vertexName, vertexText}, {fragmentName, fragmentText}, error);
}

}  // namespace prelude
