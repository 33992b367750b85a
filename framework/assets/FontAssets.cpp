/*
 * Registers a decoder that reads a font asset's bytes as a JSON descriptor and opens the font file
 * it names, with each step that fails ending in an Error result.
 */
#include "framework/assets/FontAssets.h"

#include "engine/bundles/AssetType.h"
#include "engine/json/Json.h"
#include "toolkit/text/Font.h"

namespace prelude {

void RegisterFontAssetDecoder() {
    RegisterAssetDecoder(AssetType::Font, [](std::span<const std::uint8_t> bytes, const std::string&) -> Result<std::shared_ptr<Resource>> {
        Json json;
        try {
            json = ParseOrderedJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const JsonError& e) {
            return Error{"", "", e.what()};
        }
        // A missing face passes and becomes 0 below, but 1.5 or "1" is refused here, so json.value
        // meets an integer or nothing.
        if (!json.is_object() || !json.contains("file") || !json["file"].is_string() || (json.contains("face") && !json["face"].is_number_integer()))
            return Error{"", "", R"(a font asset must be {"file": "path of a font file", "face": 0})"};
        std::filesystem::path file = json["file"].get<std::string>();
        // A relative path is refused because its meaning would depend on the working directory.
        if (!file.is_absolute() || !Font::IsSystemFontPath(file)) return Error{file.string(), "", "not in a system font folder"};
        auto font = Font::Open(file, json.value("face", 0));
        if (!font) return font.error();
        return std::shared_ptr<Resource>(std::move(*font));
    });
}

}  // namespace prelude
