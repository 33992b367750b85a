/*
 * Translates asset types to and from their names in a bundle header, and keeps the process-wide
 * table of decoders that turn raw bytes into resources. The table is filled with the built-in
 * decoders when it is first registered into or searched. A decoder reports bad content as an error
 * value; those built on throwing parsers run inside Guarded to get one. Font has a name but no
 * decoder until one is registered.
 */
#include "engine/bundles/AssetType.h"

#include <array>
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/Document.h"
#include "engine/image/Png.h"
#include "engine/image/Texture.h"
#include "engine/json/Json.h"

namespace prelude {

namespace {

// Read in both directions, so each enum value needs a row here and the array size must grow with
// it. A type without a row is written as "?", which ParseAssetType does not accept back.
constexpr std::array<std::pair<AssetType, const char*>, 10> kNames = {{
    {AssetType::Text, "text"},
    {AssetType::Bytes, "bytes"},
    {AssetType::Json, "json"},
    {AssetType::Texture, "texture"},
    {AssetType::Font, "font"},
    {AssetType::Audio, "audio"},
    {AssetType::Template, "template"},
    {AssetType::Scene, "scene"},
    {AssetType::Material, "material"},
    {AssetType::Manifest, "manifest"},
}};

std::string AsText(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Accepts any content, zero bytes included, with no check of the encoding; that is why it can
// serve Bytes as well as Text.
Result<std::shared_ptr<Resource>> DecodeTextAsset(std::span<const std::uint8_t> bytes, const std::string&) {
    auto asset = std::make_shared<TextAsset>();
    asset->text = AsText(bytes);
    return std::shared_ptr<Resource>(std::move(asset));
}

// The readers of JSON, documents and manifests raise what they refuse; here it becomes the reason.
template <class F>
Result<std::shared_ptr<Resource>> Guarded(F&& decode) {
    // Only exceptions derived from std::exception become errors; others pass through to the
    // caller.
    try {
        return std::shared_ptr<Resource>(decode());
    } catch (const std::exception& e) {
        return Error{"", "", e.what()};
    }
}

std::map<AssetType, AssetDecoder> BuiltInDecoders() {
    std::map<AssetType, AssetDecoder> d;
    d[AssetType::Text] = DecodeTextAsset;
    d[AssetType::Bytes] = DecodeTextAsset;
    d[AssetType::Audio] = [](std::span<const std::uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Resource>> {
        auto clip = AudioClip::FromBytes(bytes, name);
        if (!clip) return clip.error();
        return std::shared_ptr<Resource>(std::move(*clip));
    };
    // A scene is kept as its text and not parsed, so a malformed one is not noticed here.
    d[AssetType::Scene] = DecodeTextAsset;
    d[AssetType::Json] = [](std::span<const std::uint8_t> bytes, const std::string& name) {
        // The parse is only a check and its result is dropped; the asset keeps the text exactly as
        // it was written.
        return Guarded([&] {
            (void)ParseOrderedJson(AsText(bytes));
            auto asset = std::make_shared<TextAsset>();
            asset->text = AsText(bytes);
            return asset;
        });
    };
    d[AssetType::Texture] = [](std::span<const std::uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Resource>> {
        auto image = DecodePng(bytes);
        if (!image) return image.error();
        return std::shared_ptr<Resource>(Texture::FromImage(std::move(*image), name));
    };
    d[AssetType::Template] = [](std::span<const std::uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Resource>> {
        auto made = Template::FromText(AsText(bytes), name);
        if (!made) return made.error();
        return std::shared_ptr<Resource>(std::move(*made));
    };
    d[AssetType::Material] = [](std::span<const std::uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Resource>> {
        auto material = Material::FromText(AsText(bytes), name);
        if (!material) return material.error();
        return std::shared_ptr<Resource>(std::move(*material));
    };
    // Besides syntax errors, this turns a manifest's repeated names, unlisted dependencies and
    // cycles into error reasons.
    d[AssetType::Manifest] = [](std::span<const std::uint8_t> bytes, const std::string&) {
        return Guarded([&] { return BundleManifest::Parse(AsText(bytes)); });
    };
    return d;
}

std::map<AssetType, AssetDecoder>& Decoders() {
    // Built-ins go in once, before the first registration is stored, so they cannot overwrite a
    // registered decoder.
    static std::map<AssetType, AssetDecoder> decoders = BuiltInDecoders();
    return decoders;
}

}  // namespace

const char* AssetTypeName(AssetType type) {
    for (auto& [t, name] : kNames)
        if (t == type) return name;
    return "?";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
    for (auto& [t, n] : kNames)
        if (name == n) return t;
    return std::nullopt;
}

void RegisterAssetDecoder(AssetType type, AssetDecoder decoder) { Decoders()[type] = std::move(decoder); }

// Map nodes do not move, so the pointer survives registrations for other types; registering the
// same type changes the function behind it.
const AssetDecoder* FindAssetDecoder(AssetType type) {
    auto& decoders = Decoders();
    auto it = decoders.find(type);
    return it == decoders.end() ? nullptr : &it->second;
}

}  // namespace prelude
