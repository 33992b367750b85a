#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace prelude {

class Material;
class RenderTexture;

// A pass maps a source texture, with the material's properties, onto a destination texture.
using ShaderPass = std::function<void(const RenderTexture& source, RenderTexture& destination, const Material& material)>;

// A shader is a named set of passes written in C++, plus how it lights the stage's sprites. Shaders
// are found by name ("Hidden/Bloom", "Stage/Lit"); properties are named by IDs from PropertyToID,
// the same for a name during the whole run.
class Shader {
public:
    struct Pass {
        std::string name;
        ShaderPass run;
    };
    // What a sprite drawn with the shader is multiplied by (after its own colour).
    using SpriteTint = std::function<Color(const Material& material)>;

    Shader(std::string name, std::vector<Pass> passes, SpriteTint spriteTint = {});

    const std::string& name() const { return name_; }
    int passCount() const { return int(passes_.size()); }
    const Pass& pass(int index) const { return passes_.at(std::size_t(index)); }
    Color SpriteColor(const Material& material) const;

    static int PropertyToID(std::string_view name);

    // Global properties: what every material's shader reads when it asks for them.
    static void SetGlobalColor(int id, Color color);
    // `fallback` while nothing has set the property.
    static Color GetGlobalColor(int id, Color fallback = {0, 0, 0, 0});
    // Changes whenever a global property changes value, so cached pictures know to draw again.
    static std::uint64_t globalsVersion();

    // The built-in shader of that name; none when there is none.
    static std::shared_ptr<const Shader> Find(std::string_view name);

private:
    std::string name_;
    std::vector<Pass> passes_;
    SpriteTint spriteTint_;
};

// A shader field of a document names a built-in shader: "Hidden/Bloom".
template <>
struct FieldCodec<std::shared_ptr<const Shader>> {
    static void Load(std::shared_ptr<const Shader>& out, const Json& j, LoadContext& ctx);
    static Json Save(const std::shared_ptr<const Shader>& v, SaveContext&);
};

}  // namespace prelude
