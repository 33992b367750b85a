/*
 * Builds stage programs from shader sources split over several parts. BuildStageProgram has Join
 * fetch each part through the given lookup and string them together, then passes both texts to
 * GlesProgram::Build; the first missing part ends it with an error. BuiltInGlesShader is the
 * lookup that reads the embedded shaders.
 */
#include "engine/gles/GlesStageProgram.h"

#include "engine/gles/EmbeddedShaders.h"

namespace prelude {

std::optional<std::string> BuiltInGlesShader(std::string_view name) {
    // The slash makes the whole file name match: "lit.frag" does not find "stage_lit.frag".
    for (const EmbeddedShader& s : EmbeddedShaders())
        if (s.file.ends_with("/" + std::string(name))) return std::string(s.text);
    return std::nullopt;
}

namespace {

// The files' texts joined, under a name that lists them.
Result<void> Join(const GlesShaderFiles& files, std::initializer_list<std::string_view> parts, std::string& name, std::string& text) {
    for (std::string_view file : parts) {
        const auto part = files(file);
        if (!part) return Error{std::string(file), "", "is not one of engine/gles/shaders"};
        name += (name.empty() ? "engine/gles/shaders/" : " + ") + std::string(file);
        // Order matters, as GLSL needs names declared before use. The newline keeps one part's
        // last line apart from the next part's first.
        text += *part + "\n";
    }
    return {};
}

}  // namespace

Result<std::unique_ptr<GlesProgram>> BuildStageProgram(const GlesShaderFiles& files, std::initializer_list<std::string_view> vertex,
                                                       std::initializer_list<std::string_view> fragment) {
    std::string vertexName, vertexText, fragmentName, fragmentText;
    if (auto joined = Join(files, vertex, vertexName, vertexText); !joined) return joined.error();
    if (auto joined = Join(files, fragment, fragmentName, fragmentText); !joined) return joined.error();
    return GlesProgram::Build({vertexName, vertexText}, {fragmentName, fragmentText});
}

}  // namespace prelude
