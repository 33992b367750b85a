#pragma once
#include <string>
#include <string_view>

namespace prelude {

// Malformed sequences (stray continuation bytes, overlong forms, surrogates, truncated ends)
// become U+FFFD each, so broken text still shows where it breaks instead of vanishing.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace prelude
