/*
 * Checks Base64 in both directions against fixed pairs whose last group holds one, two or three
 * bytes, and that malformed text decodes to nullopt.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/crypto/Base64.h"

namespace prelude {
namespace {

TEST(Base64, RoundTripsEveryPaddingLength) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},  // '+' and '/' and a NUL byte survive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToBase64(c.bytes), c.text);
        EXPECT_EQ(FromBase64(c.text), c.bytes);
    }
    EXPECT_EQ(ToBase64(""), "");
}

TEST(Base64, RefusesTextThatIsNotWholeGroups) {
    // Length alone doesn't decide: "Zm 9" has four characters and is refused for its space.
    for (std::string text : {"", "Zg=", "Zm9vY", "Zm9v!A==", "Zm 9"}) EXPECT_EQ(FromBase64(text), std::nullopt) << text;
}

}  // namespace
}  // namespace prelude
