/*
 * Checks Trim against pairs of text and expected result, from empty and all-blank text to inner
 * white space, which stays.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "engine/text/Trim.h"

namespace prelude {
namespace {

// The NUL case passes its length, 3, since a view made from the bare literal would end at the
// first NUL.
TEST(Trim, DropsWhiteSpaceAtBothEndsOnly) {
    // text, trimmed
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"\r\n{\"a\": 1}\n", "{\"a\": 1}"},
        {"a b", "a b"},
        {"\va \t b\f", "a \t b"},
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},  // NUL is not white space
    };
    for (auto [text, trimmed] : cases) EXPECT_EQ(Trim(text), trimmed) << "'" << text << "'";
}

}  // namespace
}  // namespace prelude
