#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace prelude {

// The standard alphabet ('+' and '/'), padded with '=' to whole groups of four.
std::string ToBase64(std::string_view bytes);
// None for text that is not whole padded groups of that alphabet.
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace prelude
