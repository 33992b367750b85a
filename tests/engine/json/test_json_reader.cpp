/*
 * Feeds JSON text to the reader and checks the kinds, source text, typed values and error
 * positions that come back. Besides standard JSON the reader takes single-quoted strings, which it
 * rewrites before parsing, so several tests make sure that the rewriting changes neither the
 * values nor the reported positions. Later tests cover member order, checked access, writing back
 * to JSON, and the number helpers used with ParseOrderedJson. Most tests run a table of cases,
 * with SCOPED_TRACE naming the input that failed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/Json.h"

namespace prelude {
namespace {

// textForm is what Text() must return: the contents of a string without its quotes, and for other
// scalars the characters as they were written.
struct ScalarCase {
    std::string text;
    JsonKind kind;
    std::string textForm;
};

TEST(JsonReader, ScalarsKeepKindAndTextForm) {
    // The kind of a number follows from its spelling and size. Whole numbers that fit 32 signed
    // bits are Integer, and larger ones are Long up to 2^64 - 1. A fraction, an exponent or still
    // more digits makes a Real, which keeps its text, so 1.50 does not shrink to 1.5.
    const std::vector<ScalarCase> cases = {
        {R"("abc")", JsonKind::String, "abc"},
        {R"('abc')", JsonKind::String, "abc"},
        {R"("")", JsonKind::String, ""},
        {"42", JsonKind::Integer, "42"},
        {"-2147483648", JsonKind::Integer, "-2147483648"},
        {"2147483647", JsonKind::Integer, "2147483647"},
        {"2147483648", JsonKind::Long, "2147483648"},
        {"-2147483649", JsonKind::Long, "-2147483649"},
        {"18446744073709551615", JsonKind::Long, "18446744073709551615"},
        {"1.50", JsonKind::Real, "1.50"},
        {"1e5", JsonKind::Real, "1e5"},
        {"-0.0", JsonKind::Real, "-0.0"},
        {"123456789012345678901234", JsonKind::Real, "123456789012345678901234"},
        {"true", JsonKind::Boolean, "true"},
        {"false", JsonKind::Boolean, "false"},
        {"null", JsonKind::Null, "null"},
        {" \t\n 7 \r\n", JsonKind::Integer, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JsonValue value = JsonValue::Parse(c.text);
        EXPECT_EQ(value.Kind(), c.kind);
        EXPECT_EQ(value.Text(), c.textForm);
    }
}

TEST(JsonReader, TypedViewsFollowTheParsedNumber) {
    EXPECT_EQ(JsonValue::Parse("-9223372036854775808").AsInt64(), INT64_MIN);
    EXPECT_DOUBLE_EQ(JsonValue::Parse("2.5e-3").AsDouble(), 0.0025);
    EXPECT_DOUBLE_EQ(JsonValue::Parse("12").AsDouble(), 12.0);
    // No double holds 2^64 - 1, so the parsed value and the literal here both round to 2^64.
    EXPECT_DOUBLE_EQ(JsonValue::Parse("18446744073709551615").AsDouble(), 18446744073709551615.0);
    EXPECT_TRUE(JsonValue::Parse("true").AsBool());
    EXPECT_EQ(JsonValue::Parse("'x'").AsString(), "x");

    // Long also covers values above the signed range, so a number of that kind can still be
    // refused by AsInt64.
    EXPECT_THROW(JsonValue::Parse("18446744073709551615").AsInt64(), JsonTypeError);
    // The typed views do not convert: 1.0 is a Real even though it is whole, and a string of
    // digits stays a string.
    EXPECT_THROW(JsonValue::Parse("1.0").AsInt64(), JsonTypeError);
    EXPECT_THROW(JsonValue::Parse("\"12\"").AsInt64(), JsonTypeError);
    EXPECT_THROW(JsonValue::Parse("1").AsBool(), JsonTypeError);
    EXPECT_THROW(JsonValue::Parse("null").AsString(), JsonTypeError);
}

TEST(JsonReader, SingleQuotedStringsReadLikeDoubleQuotedOnes) {
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {R"({'k':'it\'s'})", "it's"},
        {R"({'k':'say "hi"'})", "say \"hi\""},
        {R"({'k':'back\\slash'})", "back\\slash"},
        {R"({'k':'ends in backslash\\'})", "ends in backslash\\"},
        {R"({'k':'tab\tnew\nline'})", "tab\tnew\nline"},
        {R"({'k':'\u00e9\u4e2d'})", "\xc3\xa9\xe4\xb8\xad"},
        {R"({'k':'\"already escaped\"'})", "\"already escaped\""},
        {R"({"k":"don't touch"})", "don't touch"},
        {R"({"k":"a \" then 'quote'"})", "a \" then 'quote'"},
        {R"({'k':"mixed"})", "mixed"},
        {"{'k':'\xed\x95\x9c\xea\xb8\x80'}", "\xed\x95\x9c\xea\xb8\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonValue::Parse(c.text).At("k").Text(), c.expected);
    }
}

TEST(JsonReader, ServerListWithSingleQuotes) {
    JsonValue list = JsonValue::Parse(
        "[{'name':'dev','gatewayAddress':'http://10.0.0.1:7000','matchServerPVPURL':'10.0.0.1:9000'},"
        " {'name':'live','gatewayAddress':'http://a.example:7000','matchServerPVPURL':'a.example:9000'}]");
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.At(1).At("name").Text(), "live");
    // The value contains a colon of its own, which must not be taken for the separator between
    // name and value.
    EXPECT_EQ(list.At(0).At("matchServerPVPURL").Text(), "10.0.0.1:9000");
}

TEST(JsonReader, ErrorsPointIntoTheCallersText) {
    struct Case {
        std::string text;
        std::size_t offset, line, column;
    };
    const std::vector<Case> cases = {
        {R"({"a":})", 5, 1, 6},
        {"{\n  \"a\": x\n}", 9, 2, 8},
        // Rewriting adds a backslash before each embedded double quote and drops one from
        // each \' ; the position must still be that of the bad literal in the original.
        {R"({'say "x"': tru})", 15, 1, 16},
        {R"({'it\'s': tru})", 13, 1, 14},
        {R"({'open: 1})", 1, 1, 2},
        {"", 0, 1, 1},
        {"[1,2,]", 5, 1, 6},
        {"{\"a\":1} extra", 8, 1, 9},
        {"[1e400]", 5, 1, 6},  // no double holds it
        // The parser underneath takes a NUL byte for the end of the text.
        {std::string("{\"a\":1}\0junk", 12), 7, 1, 8},
        {std::string("{\"a\":\"x\0y\"}", 11), 7, 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            JsonValue::Parse(c.text);
            // Reached only when no exception was thrown; without it, text that parses by mistake
            // would pass unnoticed.
            ADD_FAILURE() << "parsed";
        } catch (const JsonParseError& error) {
            EXPECT_EQ(error.offset(), c.offset) << error.what();
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.column(), c.column);
            EXPECT_FALSE(error.reason().empty());
        }
    }
}

TEST(JsonReader, RefusesBrokenStringsWithoutCrashing) {
    // Invalid UTF-8, a raw control character, half a surrogate pair, an unknown escape, and
    // strings left open. Where the text stops right after a backslash, there is no escaped
    // character to step over, and the scan must not go past the end.
    for (std::string text : {std::string("\"\xff\xfe\""), std::string("\"a\x01z\""), std::string("\"\\ud800\""),
                             std::string("'\\q'"), std::string("'abc\\"), std::string("\"abc"),
                             std::string("['x', \"abc\\")}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JsonValue::Parse(text), JsonParseError);
    }
}

TEST(JsonReader, NestingIsLimited) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Exactly MaxDepth levels are still accepted.
    EXPECT_NO_THROW(JsonValue::Parse(nested(JsonValue::MaxDepth)));
    // Brackets inside strings do not count; the error names the bracket one level too deep.
    const std::string prefix = "{'pad':'[[[[','a':";
    // The first depth is just one level too many, since the surrounding object counts as well. The
    // second is far beyond the limit and must be refused at the same bracket.
    for (int depth : {JsonValue::MaxDepth, 100000}) {
        SCOPED_TRACE(depth);
        try {
            JsonValue::Parse(prefix + nested(depth) + "}");
            ADD_FAILURE() << "parsed";
        } catch (const JsonParseError& error) {
            EXPECT_NE(error.reason().find("nesting"), std::string::npos);
            // The object is level 1, so the bracket at index k opens level k + 2. Level MaxDepth +
            // 1 is reached at k = MaxDepth - 1, counted from the end of the prefix.
            EXPECT_EQ(error.offset(), prefix.size() + JsonValue::MaxDepth - 1);
        }
    }
}

TEST(JsonReader, ObjectsKeepDocumentOrderAndLaterDuplicatesReplace) {
    // One small object (searched in order) and one large enough to be indexed.
    for (int size : {3, 40}) {
        SCOPED_TRACE(size);
        std::string text = "{";
        // Names run downwards, so document order differs from sorted order. Size 3 gives m3, m2,
        // m1, followed by a second m2 and a second m3.
        for (int i = size; i > 0; --i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        text += "\"m2\":\"again\",\"m" + std::to_string(size) + "\":\"last\"}";
        JsonValue object = JsonValue::Parse(text);

        ASSERT_EQ(object.Size(), static_cast<std::size_t>(size));
        auto members = object.Members();
        // A repeated name replaces the value but keeps its first place: m3 is still in front, now
        // holding "last", and the size does not grow.
        EXPECT_EQ(members.front().name, "m" + std::to_string(size));
        EXPECT_EQ(members.front().value.Text(), "last");
        EXPECT_EQ(members.back().name, "m1");
        EXPECT_EQ(object.At("m2").Text(), "again");
        for (int i = 3; i < size; ++i) EXPECT_EQ(object.At("m" + std::to_string(i)).AsInt64(), i);
        EXPECT_EQ(object.Find("m0"), nullptr);
        // Names are compared with their case, and Find answers a missing one with null where At
        // would throw.
        EXPECT_EQ(object.Find("M1"), nullptr);
    }
}

TEST(JsonReader, CheckedAccessRaisesTypeErrors) {
    JsonValue doc = JsonValue::Parse("{'list':[1,2],'name':'x'}");
    EXPECT_EQ(doc.At("list").At(1).AsInt64(), 2);
    EXPECT_THROW(doc.At("missing"), JsonTypeError);
    EXPECT_THROW(doc.At("list").At(2), JsonTypeError);
    // An index does not work on an object, nor a name on a string; At throws for the wrong kind
    // just as it does for a missing member.
    EXPECT_THROW(doc.At(0), JsonTypeError);
    EXPECT_THROW(doc.At("name").At("x"), JsonTypeError);
    // The unchecked calls answer for any kind: Find gives null on a string, Size gives 0, and Text
    // of an array is empty.
    EXPECT_EQ(doc.At("name").Find("x"), nullptr);
    EXPECT_EQ(doc.At("name").Size(), 0u);
    EXPECT_TRUE(doc.At("list").Text().empty());
}

TEST(JsonReader, ToJsonParsesBackToAnEqualTree) {
    JsonValue doc = JsonValue::Parse(
        R"({'s':'q\" b\\ \n\t\u0001 \u00e9', "n":[1.50, -7, 1e300, 9223372036854775808, true, null, {}, []],)"
        R"( "nested":{"a":{"b":[{"c":'d'}]}}})");
    std::string json = doc.ToJson();
    EXPECT_EQ(JsonValue::Parse(json), doc);
    // The number is written back as it was spelled, so the trailing zero survives.
    EXPECT_NE(json.find("1.50"), std::string::npos);
    EXPECT_NE(json.find("\\u0001"), std::string::npos);
    // Equality looks at the kind too: the number 1 and the string "1" have the same text but are
    // not equal.
    EXPECT_NE(JsonValue::Parse("{\"a\":1}"), JsonValue::Parse("{\"a\":\"1\"}"));
}


TEST(JsonReader, ErrorsNameTheFileTheyCameFrom) {
    // The unary plus turns each lambda into a plain function pointer. Both then have one type,
    // which the list in the loop needs.
    for (auto parse : {+[](std::string_view t, std::string_view o) { (void)JsonValue::Parse(t, o); },
                       +[](std::string_view t, std::string_view o) { (void)ParseOrderedJson(t, o); }}) {
        try {
            parse("{\"a\": [1,\n 2,]}", "pkg/scenes/boot.json");
            ADD_FAILURE() << "parsed";
        } catch (const JsonParseError& error) {
            EXPECT_EQ(error.origin(), "pkg/scenes/boot.json");
            // rfind from position 0 tests for a prefix. On the second line the bracket after the
            // stray comma is the fourth character, hence column 4.
            EXPECT_EQ(std::string(error.what()).rfind("pkg/scenes/boot.json: JSON parse error at line 2, column 4", 0), 0u) << error.what();
        }
    }
}

TEST(JsonReader, WholeNumbersAndFiniteNumbersFitTheirTypeOrAreNone) {
    struct Case {
        const char* text;
        std::optional<int> asInt;
        std::optional<std::uint8_t> asByte;
        std::optional<float> asFloat;
    };
    // A whole value counts however it is spelled, so 2.0 and 1e3 convert while 2.5 does not, and
    // the target's range decides the rest: 1000 fits an int but not a byte. For float only the
    // range matters: 2147483647 is accepted though it rounds, while 1e300 is too large.
    std::vector<Case> cases = {
        {"7", 7, 7, 7.0f},
        {"-1", -1, std::nullopt, -1.0f},
        {"2.0", 2, 2, 2.0f},
        {"1e3", 1000, std::nullopt, 1000.0f},
        {"2.5", std::nullopt, std::nullopt, 2.5f},
        {"2147483647", 2147483647, std::nullopt, 2147483647.0f},
        {"2147483648", std::nullopt, std::nullopt, 2147483648.0f},
        {"1099511627776", std::nullopt, std::nullopt, 1099511627776.0f},
        {"18446744073709551615", std::nullopt, std::nullopt, 18446744073709551615.0f},
        {"1e300", std::nullopt, std::nullopt, std::nullopt},
        {"\"5\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Json j = ParseOrderedJson(c.text);
        EXPECT_EQ(WholeNumber<int>(j), c.asInt);
        EXPECT_EQ(WholeNumber<std::uint8_t>(j), c.asByte);
        EXPECT_EQ(FiniteNumber<float>(j), c.asFloat);
    }
    // The largest 64-bit value has to come through exactly. By way of a double it would round up
    // to 2^63 and no longer fit.
    EXPECT_EQ(WholeNumber<std::int64_t>(ParseOrderedJson("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(WholeNumber<std::int64_t>(ParseOrderedJson("9.3e18")), std::nullopt) << "past 2^63, though a double";
}

}  // namespace
}  // namespace prelude
