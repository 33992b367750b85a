#pragma once
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Resources.h"
#include "engine/image/Image.h"

namespace prelude {

class Shader;
class RenderTexture;

// A number no drawn thing (a widget, a material) has carried before in this process, so that
// whatever changes, or is made anew where an old one lived, never matches a version seen earlier.
std::uint64_t NewContentVersion();

// A picture that widgets draw: loaded from a PNG of the package's resources ("UI/Texture/bg"
// names UI/Texture/bg.png), from bundle bytes, or made in code.
class Texture : public Resource {
public:
    static std::vector<std::string> Extensions() { return {".png"}; }
    static Result<std::shared_ptr<Texture>> FromFile(const std::filesystem::path& file);
    static std::shared_ptr<Texture> FromBytes(std::span<const std::uint8_t> png, std::string name = {});
    static std::shared_ptr<Texture> FromImage(Image image, std::string name = {});

    const Image& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    // Every pixel has full alpha: drawn untinted at its own size it can simply be copied.
    bool opaque() const { return opaque_; }
    // The file or asset name it came from, for messages.
    const std::string& name() const { return name_; }

private:
    Image image_;
    std::string name_;
    bool opaque_ = false;
};

// A texture with a tint, as a resource of its own: a small JSON file with the extension .mat,
//   {"texture": "UI/Texture/bg", "color": "#ffffffff", "shader": "Stage/Lit", "renderQueue": 3000}
// whose texture path is a resource path like any other; every member may be left out.
class Material : public Resource {
public:
    static std::vector<std::string> Extensions() { return {".mat"}; }
    // None, with the reason logged, when the file cannot be read or used.
    static Result<std::shared_ptr<Material>> FromFile(const std::filesystem::path& file);
    // Fails, naming `origin` and the member, when the text is not a material. A texture that is
    // missing is not a failure: the material still tints, and the missing texture is logged.
    static Result<std::shared_ptr<Material>> FromText(const std::string& json, const std::string& origin);
    static std::shared_ptr<Material> Create(std::shared_ptr<Texture> texture, Color color = {});

    const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
    void set_mainTexture(std::shared_ptr<Texture> texture);
    Color color() const { return color_; }
    void set_color(Color color);
    // Changes with the texture or the tint, so the widgets drawing it know to draw again.
    std::uint64_t version() const { return version_; }

    // How the things drawn with it are drawn; none draws them plainly.
    const std::shared_ptr<const Shader>& shader() const { return shader_; }
    void set_shader(std::shared_ptr<const Shader> shader);
    // Shaders belong to the renderer, which tells once at start-up how a material file's shader
    // name is found.
    using ShaderFinder = std::shared_ptr<const Shader> (*)(std::string_view name);
    static void SetShaderFinder(ShaderFinder finder);
    // Where among everything drawn on screen the things drawn with it come (lower first).
    static constexpr int kMaxRenderQueue = 1 << 20;
    int renderQueue() const { return renderQueue_; }
    void set_renderQueue(int queue) { renderQueue_ = queue; }

    // Values its shader reads, by property ID. Unset numbers read as 0, unset textures as none.
    void SetFloat(int id, float value) { SetVector(id, {value, 0, 0, 0}); }
    float GetFloat(int id) const { return GetVector(id).x; }
    void SetVector(int id, Vec4 value);
    Vec4 GetVector(int id) const;
    // The texture is the caller's: it must outlive its use by the shader.
    void SetTexture(int id, const RenderTexture* texture);
    const RenderTexture* GetTexture(int id) const;

private:
    std::shared_ptr<Texture> mainTexture_;
    Color color_;
    std::shared_ptr<const Shader> shader_;
    int renderQueue_ = 3000;
    std::vector<std::pair<int, Vec4>> vectors_;
    std::vector<std::pair<int, const RenderTexture*>> textures_;
    std::uint64_t version_ = NewContentVersion();
};

}  // namespace prelude
