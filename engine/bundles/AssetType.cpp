/*
 * Translates asset types to and from their header names, and keeps the table of functions that
 * turn an asset's bytes into a resource. Registration and lookup share that one table, which is
 * filled with the built-in decoders on first use. A decoder reports failure as null with a reason
 * in `error`, so parsers that throw are wrapped to fit that form.
 */
#include "engine/bundles/AssetType.h"

#include <array>
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/Document.h"
#include "engine/image/Texture.h"
#include "engine/json/Json.h"

namespace prelude {

namespace {

// Both lookups below read this table. A type without a row would be written as "?" and could not
// be parsed back, so a new AssetType needs a row here and a larger array size.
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

std::shared_ptr<Resource> DecodeTextAsset(std::span<const std::uint8_t> bytes, const std::string&, std::string&) {
    auto asset = std::make_shared<TextAsset>();
    asset->text = AsText(bytes);
    return asset;
}

// Turns a std::exception thrown by `decode` into a null result with its message in `error`.
// Anything thrown that does not derive from std::exception still passes through to the caller.
template <class F>
std::shared_ptr<Resource> Guarded(F&& decode, std::string& error) {
    try {
        return decode();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

// Font gets no entry here, so FindAssetDecoder returns null for it until a decoder is registered.
std::map<AssetType, AssetDecoder> BuiltInDecoders() {
    std::map<AssetType, AssetDecoder> d;
    d[AssetType::Text] = DecodeTextAsset;
    // Bytes can share the text decoder because the string is built from a range, not a C string:
    // zero bytes are kept and do not end it.
    d[AssetType::Bytes] = DecodeTextAsset;
    d[AssetType::Audio] = [](std::span<const std::uint8_t> bytes, const std::string& name, std::string& error) {
        return std::shared_ptr<Resource>(AudioClip::FromBytes(bytes, name, error));
    };
    d[AssetType::Scene] = DecodeTextAsset;
    d[AssetType::Json] = [](std::span<const std::uint8_t> bytes, const std::string& name, std::string& error) {
        // The parse is only a check that throws on malformed JSON. Its result is dropped and the
        // asset keeps the source text as it was, spacing included.
        return Guarded([&]() -> std::shared_ptr<Resource> {
            (void)ParseOrderedJson(AsText(bytes));
            return DecodeTextAsset(bytes, name, error);
        }, error);
    };
    d[AssetType::Texture] = [](std::span<const std::uint8_t> bytes, const std::string& name, std::string& error) -> std::shared_ptr<Resource> {
        auto texture = Texture::FromBytes(bytes, name);
        if (!texture) error = "not a readable PNG";
        return texture;
    };
    d[AssetType::Template] = [](std::span<const std::uint8_t> bytes, const std::string& name, std::string& error) {
        return Guarded([&]() -> std::shared_ptr<Resource> { return Template::FromText(AsText(bytes), name); }, error);
    };
    d[AssetType::Material] = [](std::span<const std::uint8_t> bytes, const std::string& name, std::string& error) {
        return Guarded([&]() -> std::shared_ptr<Resource> { return Material::FromText(AsText(bytes), name); }, error);
    };
    d[AssetType::Manifest] = [](std::span<const std::uint8_t> bytes, const std::string& name, std::string& error) {
        return Guarded([&]() -> std::shared_ptr<Resource> { return BundleManifest::Parse(AsText(bytes)); }, error);
    };
    return d;
}

std::map<AssetType, AssetDecoder>& Decoders() {
    // Built inside the function so that a registration made while other static objects are being
    // initialised still finds the built-in entries in place and can replace one.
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

// The pointer refers into the map, whose nodes do not move, so it survives registrations for other
// types; registering the same type again changes the function it points to.
const AssetDecoder* FindAssetDecoder(AssetType type) {
    auto& decoders = Decoders();
    auto it = decoders.find(type);
    return it == decoders.end() ? nullptr : &it->second;
}

}  // namespace prelude
