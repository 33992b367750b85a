#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace prelude {

// Where a path that the package names leads. The package is outside input, so every path it
// names (its boot scene, resources, fonts, tables) must stay inside it.
struct PackagePath {
    std::filesystem::path file;  // root/relative, when allowed
    std::string error;           // why not, naming the path; empty when allowed
    explicit operator bool() const { return error.empty(); }
};

// Resolves `relative` ('/'-separated, as documents write it) against `root`. Refused: an empty or
// absolute path, a ".." part, a backslash, and a path whose real location, symlinks followed,
// lies outside the real root. A path to nothing is allowed; the caller finds the file missing.
PackagePath ResolveInPackage(const std::filesystem::path& root, std::string_view relative);

}  // namespace prelude
