#pragma once
#include <string_view>

namespace prelude {

// `text` without the white space (space, tab, line feed, vertical tab, form feed, carriage
// return) at either end.
std::string_view Trim(std::string_view text);

}  // namespace prelude
