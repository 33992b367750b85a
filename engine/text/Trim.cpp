/*
 * Narrows the view to the text between the outer white space, copying nothing; all-blank input
 * gives an empty view.
 */
#include "engine/text/Trim.h"

namespace prelude {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\v\f\r";
    auto begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

}  // namespace prelude
