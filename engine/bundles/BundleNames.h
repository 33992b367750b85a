#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prelude {

// ASCII lower case: bundle names and asset keys are compared this way.
std::string ToLowerAscii(std::string_view text);

// Whether a name that came from outside (a snapshot, a manifest, a download) may become a file
// name in the bundle folder: not empty, no path separators, not "." or "..", no ".." inside,
// no control characters, not absolute, no drive prefix.
bool IsSafeBundleName(std::string_view name);

// An asset key "version/bundle/asset" cut at its slashes; none unless it has exactly three pieces.
std::optional<std::vector<std::string>> SplitAssetKey(std::string_view key);

}  // namespace prelude
