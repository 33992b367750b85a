/*
 * Builds textures from PNG files, PNG bytes or images, and materials from JSON. Every texture path
 * ends in FromImage, which works out opacity once, so drawing need not scan the pixels.
 * Material::FromFile reads the text and FromText checks its members one by one, returning the
 * first failure. Setters for the picture, tint, shader and vectors take a new version from the
 * counter that images also use.
 */
#include "engine/image/Texture.h"

#include <atomic>

#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/image/Png.h"

namespace prelude {

std::uint64_t NewContentVersion() {
    // Only ever counts up: a reset could hand out a number a live renderer still remembers.
    // Materials may be read on a loading thread.
    static std::atomic<std::uint64_t> last{0};
    // The first number handed out is 1, so 0 stays free as a starting value. Relaxed order is
    // enough, because only uniqueness matters.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Result<std::shared_ptr<Texture>> Texture::FromFile(const std::filesystem::path& file) {
    auto image = ReadPng(file);
    if (!image) return image.error();
    return FromImage(std::move(*image), file.stem().string());
}

// Unlike FromFile, a failure is logged here and comes back as null, so callers must check the
// pointer.
std::shared_ptr<Texture> Texture::FromBytes(std::span<const std::uint8_t> png, std::string name) {
    auto image = DecodePng(png);
    if (!image) {
        Log::Error("Texture '" + name + "': " + image.error().reason);
        return nullptr;
    }
    return FromImage(std::move(*image), std::move(name));
}

std::shared_ptr<Texture> Texture::FromImage(Image image, std::string name) {
    auto texture = std::make_shared<Texture>();
    texture->image_ = std::move(image);
    texture->name_ = std::move(name);
    // The const reference selects the const data(), so the scan below does not count as writing to
    // the picture.
    const Image& i = texture->image_;
    // An empty picture is not opaque. Otherwise the scan reads each fourth byte, the alpha, and
    // stops at the first that is not 255.
    bool opaque = !i.empty();
    for (std::size_t k = 3; opaque && k < i.byteSize(); k += 4) opaque = i.data()[k] == 255;
    texture->opaque_ = opaque;
    return texture;
}

Result<std::shared_ptr<Material>> Material::FromFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    return FromText(*text, file.string());
}

namespace {

// Shared by all materials and null until SetShaderFinder is called; until then a material that
// names a shader fails to load.
Material::ShaderFinder shaderFinder = nullptr;

// "shader" by name and "renderQueue" as a whole number; fails when either cannot be used.
Result<void> LoadShader(Material& material, const Json& json, const std::string& origin) {
    if (auto it = json.find("shader"); it != json.end()) {
        // A value that is not a string, a finder not yet set and an unknown name all give null,
        // and so the same error.
        auto shader = it->is_string() && shaderFinder ? shaderFinder(it->get<std::string>()) : nullptr;
        if (!shader) return Error{origin, "\"shader\"", "must name a shader, found " + JsonExcerpt(*it)};
        material.set_shader(std::move(shader));
    }
    if (auto it = json.find("renderQueue"); it != json.end()) {
        LoadContext ctx;
        ctx.origin = origin;
        ctx.fieldName = "renderQueue";
        int queue = 0;
        if (auto read = ReadField(queue, *it, ctx); !read) return read.error();
        // Both ends are allowed: 0 and 1048576 pass, -1 and 1048577 do not. set_renderQueue itself
        // checks nothing.
        if (queue < 0 || queue > Material::kMaxRenderQueue)
            return Error{origin, ctx.fieldName, "expected a render queue from 0 to " + std::to_string(Material::kMaxRenderQueue)};
        material.set_renderQueue(queue);
    }
    return {};
}

}  // namespace

void Material::SetShaderFinder(ShaderFinder finder) { shaderFinder = finder; }

Result<std::shared_ptr<Material>> Material::FromText(const std::string& text, const std::string& origin) {
    Json json;
    // The JSON reader and the field codecs raise what they refuse, naming the origin and place.
    try {
        json = ParseOrderedJson(text, origin);
    } catch (const JsonParseError& e) {
        return Error{"", "", e.what()};
    }
    if (!json.is_object()) return Error{origin, "", "not a JSON object"};
    auto material = std::make_shared<Material>();
    if (auto it = json.find("color"); it != json.end()) {
        LoadContext ctx;
        ctx.origin = origin;
        ctx.fieldName = "color";
        // Written straight to the member: the material is new and already has its own version.
        if (auto read = ReadField(material->color_, *it, ctx); !read) return read.error();
    }
    // Runs before the texture is loaded, so a bad shader or queue fails without reading a picture.
    if (auto shader = LoadShader(*material, json, origin); !shader) return shader.error();
    if (auto it = json.find("texture"); it != json.end()) {
        if (!it->is_string()) return Error{origin, "\"texture\"", "must be a resource path"};
        material->mainTexture_ = CurrentResources().Load<Texture>(it->get<std::string>());
        // A material whose picture is missing still tints; the widget draws what it can.
        if (!material->mainTexture_) Log::Error("Material '" + origin + "': texture '" + it->get<std::string>() + "' is missing");
    }
    return material;
}

void Material::set_mainTexture(std::shared_ptr<Texture> texture) {
    mainTexture_ = std::move(texture);
    version_ = NewContentVersion();
}

void Material::set_color(Color color) {
    color_ = color;
    version_ = NewContentVersion();
}

void Material::set_shader(std::shared_ptr<const Shader> shader) {
    shader_ = std::move(shader);
    version_ = NewContentVersion();
}

namespace {

// A material holds a handful of properties: a short list beats a map.
template <class V>
V* Slot(std::vector<std::pair<int, V>>& slots, int id) {
    // Finds the value for an id or adds a default one. The pointer holds only until the next id is
    // added to the same list, which may move its entries.
    for (auto& [key, value] : slots)
        if (key == id) return &value;
    return &slots.emplace_back(id, V{}).second;
}

// Unlike Slot it adds nothing, so asking for an unset id leaves the list alone.
template <class V>
V Read(const std::vector<std::pair<int, V>>& slots, int id) {
    for (auto& [key, value] : slots)
        if (key == id) return value;
    return V{};
}

}  // namespace

void Material::SetVector(int id, Vec4 value) {
    Vec4* slot = Slot(vectors_, id);
    // Setting the same value again keeps the version, so nothing is redrawn for it. The same goes
    // for giving an unset id the default value, since it already read as that.
    if (*slot == value) return;
    *slot = value;
    version_ = NewContentVersion();
}

Vec4 Material::GetVector(int id) const { return Read(vectors_, id); }

void Material::SetTexture(int id, const RenderTexture* texture) { *Slot(textures_, id) = texture; }

const RenderTexture* Material::GetTexture(int id) const { return Read(textures_, id); }

// A null texture is accepted and leaves a material that only tints. The members are set directly
// because the constructor has already taken a version.
std::shared_ptr<Material> Material::Create(std::shared_ptr<Texture> texture, Color color) {
    auto material = std::make_shared<Material>();
    material->mainTexture_ = std::move(texture);
    material->color_ = color;
    return material;
}

}  // namespace prelude
