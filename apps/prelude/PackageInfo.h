#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/base/Result.h"

namespace prelude {

// What package.json says: the product, its version, the scene the engine loads first, and the
// decoded-image budget when the game needs more than the engine's default.
struct PackageInfo {
    std::string productName = "Prelude";
    std::string version = "0.0.0";
    std::string bootScene;
    std::optional<std::size_t> decodedImageBudget;  // bytes
};

// Fails, naming package.json and the member, when the file is missing, not JSON, has a member of
// the wrong kind, or names a boot scene outside the package.
Result<PackageInfo> ReadPackageInfo(const std::filesystem::path& package);

}  // namespace prelude
