#pragma once
#include <filesystem>
#include <string_view>

#include "engine/base/Result.h"

namespace prelude {

// Where a path that the package names leads: root/relative, when allowed. The package is outside
// input, so every path it names (its boot scene, resources, fonts, tables) must stay inside it.
using PackagePath = Result<std::filesystem::path>;

// Resolves `relative` ('/'-separated, as documents write it) against `root`. Refused, with an
// Error naming the root and the path: an empty or absolute path, a ".." part, a backslash, and a
// path whose real location, symlinks followed, lies outside the real root. A path to nothing is
// allowed; the caller finds the file missing.
PackagePath ResolveInPackage(const std::filesystem::path& root, std::string_view relative);

}  // namespace prelude
