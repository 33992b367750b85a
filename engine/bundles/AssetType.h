#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/Result.h"
#include "engine/core/Resources.h"

namespace prelude {

// What an asset of a bundle decodes to. The names are what a bundle's header writes.
enum class AssetType { Text, Bytes, Json, Texture, Font, Audio, Template, Scene, Material, Manifest };

const char* AssetTypeName(AssetType type);
std::optional<AssetType> ParseAssetType(std::string_view name);

// Turns an asset's bytes into a resource; fails with the reason when they do not decode.
using AssetDecoder = std::function<Result<std::shared_ptr<Resource>>(std::span<const std::uint8_t> bytes, const std::string& name)>;

// Decoders by type. The engine provides text, bytes, JSON, textures, audio clips (decoded),
// templates, scenes (as their document text) and materials; the layer that owns fonts
// registers theirs. A later registration for a type replaces the earlier one.
void RegisterAssetDecoder(AssetType type, AssetDecoder decoder);
const AssetDecoder* FindAssetDecoder(AssetType type);

}  // namespace prelude
