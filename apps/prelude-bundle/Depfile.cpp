/*
 * Formats one dependency rule, passing the target and the inputs through the same escaping so that
 * equal paths are always spelled alike.
 */
#include "apps/prelude-bundle/Depfile.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace prelude::bundletool {

namespace fs = std::filesystem;

namespace {

std::string Escaped(const fs::path& path) {
    std::string out;
    for (char c : fs::absolute(path).lexically_normal().string()) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

Result<void> WriteDepfile(const fs::path& depfile, const fs::path& target, const std::vector<fs::path>& inputs) {
    std::error_code ec;
    if (depfile.has_parent_path()) fs::create_directories(depfile.parent_path(), ec);
    auto partial = depfile;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << Escaped(target) << ":";
        for (auto& input : inputs) out << " \\\n  " << Escaped(input);
        out << "\n";
        // Catches a failed write before the rename, so the earlier file survives.
        if (!out.flush()) return Error{depfile.string(), "", "cannot be written"};
    }
    fs::rename(partial, depfile, ec);
    if (ec) return Error{depfile.string(), "", ec.message()};
    return {};
}

}  // namespace prelude::bundletool
