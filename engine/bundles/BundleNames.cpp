/*
 * Small stateless helpers that normalise, check and split the names used for bundles and assets.
 */
#include "engine/bundles/BundleNames.h"

#include <algorithm>

namespace prelude {

std::string ToLowerAscii(std::string_view text) {
    std::string s(text);
    // Bytes outside A to Z stay as they are, UTF-8 sequences included, so the result keeps its
    // length and does not depend on the locale.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

bool IsSafeBundleName(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    return name != ".";
}

std::optional<std::vector<std::string>> SplitAssetKey(std::string_view key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty pieces are kept and counted: "1//x" yields "1", "" and "x" and is accepted, while
    // "1/x" yields two and is not.
    for (std::size_t slash; (slash = key.find('/', start)) != std::string_view::npos; start = slash + 1) parts.emplace_back(key.substr(start, slash - start));
    parts.emplace_back(key.substr(start));
    if (parts.size() != 3) return std::nullopt;
    return parts;
}

}  // namespace prelude
