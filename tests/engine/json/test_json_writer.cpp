/*
 * Builds, writes and parses ordered Json values and compares the exact text that comes out, so
 * member order and number formatting are part of the contract. Two tests hold this code to the
 * JsonValue reader: floats must survive being written and read back through it, and malformed text
 * must fail at the same offset in both parsers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/json/Json.h"

namespace prelude {
namespace {

TEST(JsonWriter, MembersStayInTheOrderTheyWereAdded) {
    Json object = NewJsonObject();
    AppendMember(object, "zeta", 1);
    AppendMember(object, "alpha", "two");
    AppendMember(object, "mid", true);
    AppendMember(object, "alpha", 2.5);  // replaces in place
    Json list;
    AppendElement(list, 3);
    AppendElement(list, "x");
    AppendMember(object, "list", list);
    EXPECT_EQ(WriteJson(object), R"({"zeta":1,"alpha":2.5,"mid":true,"list":[3,"x"]})");
}

TEST(JsonWriter, AppendingToTheWrongKindRaises) {
    // A default-constructed Json has no kind yet: the first append makes it an object, while a
    // value that is already an array or object raises.
    Json fresh;
    AppendMember(fresh, "a", 1);
    EXPECT_TRUE(fresh.is_object());
    Json array = NewJsonArray();
    EXPECT_THROW(AppendMember(array, "a", 1), JsonTypeError);
    Json object = NewJsonObject();
    EXPECT_THROW(AppendElement(object, 1), JsonTypeError);
}

TEST(JsonWriter, HasMemberIsAnOrdinalMatch) {
    Json object = NewJsonObject();
    AppendMember(object, "Name", 1);
    EXPECT_TRUE(HasMember(object, "Name"));
    EXPECT_FALSE(HasMember(object, "name"));
    EXPECT_FALSE(HasMember(object, "Nam"));
    // Asking a value that is not an object answers false instead of raising.
    EXPECT_FALSE(HasMember(NewJsonArray(), "Name"));
}

TEST(JsonWriter, FloatsPrintShortAndReadBackExactly) {
    // The values stress rounding and range: 1/3 has no finite binary form, 3.4028235e38 is the
    // largest float, and 16777217 (2^24 + 1) is already rounded to 16777216 by the literal.
    for (float value : {0.1f, 1.0f / 3.0f, -2.5f, 1e-20f, 3.4028235e38f, 16777217.0f}) {
        SCOPED_TRACE(value);
        Json object = NewJsonObject();
        AppendMember(object, "v", JsonFloat(value));
        JsonValue back = ToReader(object);
        EXPECT_EQ(static_cast<float>(back.At("v").AsDouble()), value);
    }
    // Widened to double, 0.1f is about 0.100000001490116, so this short text needs digits chosen
    // at float precision.
    EXPECT_EQ(WriteJson(JsonFloat(0.1f)), "0.1");
    // JSON has no literal for NaN or the infinities.
    EXPECT_EQ(WriteJson(JsonFloat(std::numeric_limits<float>::quiet_NaN())), "null");
    EXPECT_EQ(WriteJson(JsonFloat(-std::numeric_limits<float>::infinity())), "null");
}

TEST(JsonWriter, InvalidUtf8IsReplacedNotFatal) {
    Json object = NewJsonObject();
    AppendMember(object, "s", std::string("ok\xff"));
    EXPECT_EQ(WriteJson(object), "{\"s\":\"ok\xef\xbf\xbd\"}");
}

TEST(JsonWriter, ParserAcceptsSingleQuotesAndKeepsOrder) {
    Json parsed = ParseOrderedJson("{'b':'it\\'s', 'a':[1,'two']}");
    EXPECT_EQ(WriteJson(parsed), R"({"b":"it's","a":[1,"two"]})");
    EXPECT_TRUE(ParseOrderedJson("{}").is_object());
}

TEST(JsonWriter, ParserErrorsMatchTheReaders) {
    // In order: a misspelt literal, an unclosed array, an unclosed object, a number too large for
    // a double, and nesting one level past the reader's limit.
    for (std::string text : {std::string(R"({'say "x"': tru})"), std::string("[1,"), std::string("{'a':1"), std::string("[1e400]"),
                             std::string(JsonValue::MaxDepth + 1, '[')}) {
        SCOPED_TRACE(text.substr(0, 20));
        std::size_t readerOffset = 0;
        try {
            JsonValue::Parse(text);
        } catch (const JsonParseError& error) {
            readerOffset = error.offset();
        }
        try {
            ParseOrderedJson(text);
            ADD_FAILURE() << "parsed";
        } catch (const JsonParseError& error) {
            EXPECT_EQ(error.offset(), readerOffset) << error.what();
        }
    }
}

}  // namespace
TEST(JsonWriter, ExcerptsForMessagesStayShort) {
    EXPECT_EQ(JsonExcerpt(ParseOrderedJson("[1, \"a\"]")), "[1,\"a\"]");
    std::string deep = std::string(400, '[') + std::string(400, ']');
    EXPECT_EQ(JsonExcerpt(ParseOrderedJson(deep)), std::string(60, '[') + "...");
    // Sixty bytes end inside the third byte of a CJK character: the cut goes before it.
    std::string wide = "\"" + std::string(57, 'x') + "\xe4\xb8\xad\"";
    // The opening quote and 57 letters make 58 bytes, and the character would fill bytes 59 to 61,
    // so 58 are kept.
    EXPECT_EQ(JsonExcerpt(ParseOrderedJson(wide)), "\"" + std::string(57, 'x') + "...");
}

}  // namespace prelude
