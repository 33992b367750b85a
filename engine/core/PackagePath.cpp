/*
 * Turns a path named by a package into one under the package root, or an Error saying why not. The
 * text is checked first, without touching the disk; then both root and target are resolved through
 * symlinks and compared part by part.
 */
#include "engine/core/PackagePath.h"

#include <algorithm>

namespace prelude {
namespace {

std::filesystem::path RealPath(const std::filesystem::path& path, std::error_code& ec) {
    auto real = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).lexically_normal();
    // A trailing slash leaves an empty last part, which would match nothing in the comparison
    // below; taking the parent turns "/data/pkg/" into "/data/pkg".
    return real.has_filename() ? real : real.parent_path();
}

}  // namespace

PackagePath ResolveInPackage(const std::filesystem::path& root, std::string_view relative) {
    auto refuse = [&](const std::string& why) { return Error{root.string(), std::string(relative), why}; };
    if (relative.empty()) return refuse("the path is empty");
    if (relative.front() == '/') return refuse("an absolute path; paths in a package are relative to it");
    if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos)
        return refuse("holds a backslash or a NUL");
    std::filesystem::path lexical(relative);
    // Whole parts are compared, so "a..b" passes while "a/../b" is refused even though it would
    // stay inside.
    for (auto& part : lexical)
        if (part == "..") return refuse("leads out of the package through \"..\"");
    std::error_code ec;
    auto realRoot = RealPath(root, ec);
    // Skipped when the root failed, as a second call would overwrite its error.
    auto real = ec ? realRoot : RealPath(root / lexical, ec);
    if (ec) return refuse("cannot be resolved: " + ec.message());
    // Every part of the root must match: with root /data/pkg, /data/pkg2/x stops at "pkg2", where
    // a plain string prefix would accept it.
    if (std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end()).first != realRoot.end())
        return refuse("a symlink that leads out of the package, to " + real.string());
    // The joined path is returned as written, not with its symlinks resolved.
    return root / lexical;
}

}  // namespace prelude
