#include "engine/bundles/BundleNames.h"

#include <algorithm>

namespace prelude {

std::string ToLowerAscii(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

bool IsSafeBundleName(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    return name != ".";
}

}  // namespace prelude
