#include "engine/image/Texture.h"

#include <atomic>

#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"
#include "engine/image/Png.h"

namespace prelude {

std::uint64_t NewContentVersion() {
    // Only ever counts up: a reset could hand out a number a live renderer still remembers.
    // Materials may be read on a loading thread.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file) {
    std::string error;
    auto image = ReadPng(file, &error);
    if (!image) {
        Log::Error("Texture '" + file.string() + "' " + error);
        return nullptr;
    }
    return FromImage(std::move(*image), file.stem().string());
}

std::shared_ptr<Texture> Texture::FromBytes(std::span<const std::uint8_t> png, std::string name) {
    std::string error;
    auto image = DecodePng(png, &error);
    if (!image) {
        Log::Error("Texture '" + name + "' " + error);
        return nullptr;
    }
    return FromImage(std::move(*image), std::move(name));
}

std::shared_ptr<Texture> Texture::FromImage(Image image, std::string name) {
    auto texture = std::make_shared<Texture>();
    texture->image_ = std::move(image);
    texture->name_ = std::move(name);
    const Image& i = texture->image_;
    bool opaque = !i.empty();
    for (std::size_t k = 3; opaque && k < i.byteSize(); k += 4) opaque = i.data()[k] == 255;
    texture->opaque_ = opaque;
    return texture;
}

std::shared_ptr<Material> Material::FromFile(const std::filesystem::path& file) {
    auto text = ReadTextFile(file);
    if (!text) return nullptr;
    return FromText(*text, file.string());
}

namespace {

Material::ShaderFinder shaderFinder = nullptr;

// "shader" by name and "renderQueue" as a whole number; false, with the error logged, when either
// cannot be used.
bool LoadShader(Material& material, const Json& json, const std::string& origin) {
    if (auto it = json.find("shader"); it != json.end()) {
        auto shader = it->is_string() && shaderFinder ? shaderFinder(it->get<std::string>()) : nullptr;
        if (!shader) {
            Log::Error("Material '" + origin + "': \"shader\" must name a shader, found " + JsonExcerpt(*it));
            return false;
        }
        material.set_shader(std::move(shader));
    }
    if (auto it = json.find("renderQueue"); it != json.end()) {
        LoadContext ctx;
        ctx.origin = origin;
        ctx.fieldName = "renderQueue";
        int queue = 0;
        try {
            FieldCodec<int>::Load(queue, *it, ctx);
            if (queue < 0 || queue > Material::kMaxRenderQueue) ctx.Fail("expected a render queue from 0 to " + std::to_string(Material::kMaxRenderQueue));
        } catch (const DocumentError& e) {
            Log::Error(e.what());
            return false;
        }
        material.set_renderQueue(queue);
    }
    return true;
}

}  // namespace

void Material::SetShaderFinder(ShaderFinder finder) { shaderFinder = finder; }

std::shared_ptr<Material> Material::FromText(const std::string& text, const std::string& origin) {
    Json json;
    try {
        json = ParseOrderedJson(text, origin);
    } catch (const JsonParseError& e) {
        Log::Error(e.what());
        return nullptr;
    }
    if (!json.is_object()) {
        Log::Error("Material '" + origin + "' is not a JSON object");
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    if (auto it = json.find("color"); it != json.end()) {
        LoadContext ctx;
        ctx.origin = origin;
        ctx.fieldName = "color";
        try {
            FieldCodec<Color>::Load(material->color_, *it, ctx);
        } catch (const DocumentError& e) {
            Log::Error(e.what());
            return nullptr;
        }
    }
    if (!LoadShader(*material, json, origin)) return nullptr;
    if (auto it = json.find("texture"); it != json.end()) {
        if (!it->is_string()) {
            Log::Error("Material '" + origin + "': \"texture\" must be a resource path");
            return nullptr;
        }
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
    for (auto& [key, value] : slots)
        if (key == id) return &value;
    return &slots.emplace_back(id, V{}).second;
}

template <class V>
V Read(const std::vector<std::pair<int, V>>& slots, int id) {
    for (auto& [key, value] : slots)
        if (key == id) return value;
    return V{};
}

}  // namespace

void Material::SetVector(int id, Vec4 value) {
    Vec4* slot = Slot(vectors_, id);
    if (*slot == value) return;
    *slot = value;
    version_ = NewContentVersion();
}

Vec4 Material::GetVector(int id) const { return Read(vectors_, id); }

void Material::SetTexture(int id, const RenderTexture* texture) { *Slot(textures_, id) = texture; }

const RenderTexture* Material::GetTexture(int id) const { return Read(textures_, id); }

std::shared_ptr<Material> Material::Create(std::shared_ptr<Texture> texture, Color color) {
    auto material = std::make_shared<Material>();
    material->mainTexture_ = std::move(texture);
    material->color_ = color;
    return material;
}

}  // namespace prelude
