#include <gtest/gtest.h>

#include <string_view>

#include "engine/text/Trim.h"

namespace prelude {
namespace {

TEST(Trim, DropsWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string_view text, trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"\r\n{\"a\": 1}\n", "{\"a\": 1}"},
        {"a b", "a b"},
        {"\va \t b\f", "a \t b"},
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},  // NUL is not white space
    };
    for (const auto& c : cases) EXPECT_EQ(Trim(c.text), c.trimmed) << "'" << c.text << "'";
}

}  // namespace
}  // namespace prelude
