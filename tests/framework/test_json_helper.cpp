/*
 * Fixes how TJsonHelper converts between JSON and C++ values: scalars, vectors, colours,
 * rectangles, curves, lists, enumerations, records that save themselves, and packed text. Round
 * trips build a Json object with Set, turn it into a JsonValue with ToReader and read it back with
 * Get; unusual input is parsed from literal text instead. The scalar getters give the caller's
 * default for a missing member, but raise a format or overflow error for one that is present and
 * cannot be converted. Lists, curves and enumerations read by name have more lenient rules of
 * their own, covered in their own tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/compress/Compression.h"
#include "engine/json/JsonWriter.h"
#include "framework/data/JsonNamedObject.h"
#include "framework/data/TJsonHelper.h"

using namespace prelude;

namespace {

// The values skip 2, so a member's number differs from its place in the name table: Fire is the
// second entry but has the number 3.
enum class Element { Water = 1, Fire = 3 };
// The parameter has no name because only its type counts: it selects this overload for Element.
// The table supplies the names that the by-name reads and writes use.
constexpr auto EnumMembers(Element) {
    return std::to_array<EnumMember<Element>>({{Element::Water, "Water"}, {Element::Fire, "Fire"}});
}

// A sample record with one field of each kind: text, a vector that spreads over several members,
// and a list. Load and Save must use the same keys, or the round trip in
// RecordsSaveAndLoadThemselves loses a field.
struct Stage : IJsonSerialized {
    std::string name;
    Vec3 pos;
    std::vector<std::int32_t> waves;
    // Assigns each field whether or not its member is present, so nothing survives from an earlier
    // load: a missing name becomes empty and missing waves become an empty list.
    void Load(const JsonValue& json) override {
        name = TJsonHelper::GetString(json, "name", "");
        pos = TJsonHelper::GetVector3(json, "pos", {});
        TJsonHelper::Get(json, "waves", waves);
    }
    // The key travels with the value, which lets the caller place the record under that name. The
    // position ends up as pos_x, pos_y and pos_z beside name and waves.
    JsonNamedObject Save(const std::string& key) const override {
        JsonNamedObject saved{key};
        TJsonHelper::Set(saved.value, "name", name);
        TJsonHelper::Set(saved.value, "pos", pos);
        TJsonHelper::Set(saved.value, "waves", std::span<const std::int32_t>(waves));
        return saved;
    }
};

JsonValue Parse(std::string_view text) { return JsonValue::Parse(text); }

// Gives the names in the object's own iteration order, so comparing the result also checks the
// order in which members are written.
std::vector<std::string> MemberNames(const Json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    return names;
}

// Shared input for the scalar tests, with the same value as text and as a number where both forms
// matter. The limits are chosen to sit on an edge: 3000000000 is above the int maximum of
// 2147483647 but fits an unsigned int, and overLong is maxLong plus one.
const JsonValue kScalars = Parse(R"({
    "s42": "42", "n42": 42, "s45": "4.5", "n45": 4.5, "spaced": " -7 ", "plus": "+5", "word": "abc",
    "exp": "1e3", "big": 3000000000, "neg": "-1", "maxLong": "9223372036854775807",
    "overLong": "9223372036854775808", "minLong": "-9223372036854775808", "hugeF": "1e39", "tiny": "1e-50",
    "sTRUE": "TRUE", "bTrue": true, "n1": 1, "sFalse": " false ", "null": null, "single": 'quoted', "obj": {"a": 1}
})");

}  // namespace

// Every scalar getter reads the member's text with the type's ordinary parsing rules.
TEST(TJsonHelper, ScalarReadsConvertTheMemberText) {
    struct Row {
        const char* what;
        // Holds the call back until the loop runs it, so an error is raised inside the try block
        // there and not while the table is being built.
        std::function<std::string()> read;
        std::string expected;  // the value printed, or "format" / "overflow" for the error raised
    };
    const JsonValue& j = kScalars;
    // std::to_string prints a bool as 1 or 0 and a float with six decimals, so 4.5f becomes
    // "4.500000". Expected floats go through the same lambda to match that form.
    auto s = [](auto v) { return std::to_string(v); };
    std::vector<Row> rows = {
        {"int from string digits", [&] { return s(TJsonHelper::GetInt(j, "s42", 0)); }, "42"},
        {"int from number", [&] { return s(TJsonHelper::GetInt(j, "n42", 0)); }, "42"},
        {"int from string fraction", [&] { return s(TJsonHelper::GetInt(j, "s45", 0)); }, "format"},
        {"int from number fraction", [&] { return s(TJsonHelper::GetInt(j, "n45", 0)); }, "format"},
        {"int with spaces and sign", [&] { return s(TJsonHelper::GetInt(j, "spaced", 0)); }, "-7"},
        {"int with plus", [&] { return s(TJsonHelper::GetInt(j, "plus", 0)); }, "5"},
        {"int from word", [&] { return s(TJsonHelper::GetInt(j, "word", 0)); }, "format"},
        {"int from exponent", [&] { return s(TJsonHelper::GetInt(j, "exp", 0)); }, "format"},
        {"int too big", [&] { return s(TJsonHelper::GetInt(j, "big", 0)); }, "overflow"},
        {"int missing", [&] { return s(TJsonHelper::GetInt(j, "absent", 7)); }, "7"},
        {"int null", [&] { return s(TJsonHelper::GetInt(j, "null", 7)); }, "7"},
        {"int from object", [&] { return s(TJsonHelper::GetInt(j, "obj", 0)); }, "format"},
        {"uint fits above int", [&] { return s(TJsonHelper::GetUint(j, "big", 0)); }, "3000000000"},
        {"uint negative", [&] { return s(TJsonHelper::GetUint(j, "neg", 0)); }, "overflow"},
        {"long max", [&] { return s(TJsonHelper::GetLong(j, "maxLong", 0)); }, "9223372036854775807"},
        {"long min", [&] { return s(TJsonHelper::GetLong(j, "minLong", 0)); }, "-9223372036854775808"},
        {"long one past max", [&] { return s(TJsonHelper::GetLong(j, "overLong", 0)); }, "overflow"},
        {"bool TRUE", [&] { return s(TJsonHelper::GetBool(j, "sTRUE", false)); }, "1"},
        {"bool literal", [&] { return s(TJsonHelper::GetBool(j, "bTrue", false)); }, "1"},
        {"bool spaced", [&] { return s(TJsonHelper::GetBool(j, "sFalse", true)); }, "0"},
        {"bool from 1", [&] { return s(TJsonHelper::GetBool(j, "n1", false)); }, "format"},
        {"bool null", [&] { return s(TJsonHelper::GetBool(j, "null", true)); }, "1"},
        {"float from string", [&] { return s(TJsonHelper::GetFloat(j, "s45", 0)); }, s(4.5f)},
        {"float from exponent", [&] { return s(TJsonHelper::GetFloat(j, "exp", 0)); }, s(1000.0f)},
        {"float too big", [&] { return s(TJsonHelper::GetFloat(j, "hugeF", 0)); }, "overflow"},
        {"float too small is zero", [&] { return s(TJsonHelper::GetFloat(j, "tiny", 1)); }, s(0.0f)},
        {"float from word", [&] { return s(TJsonHelper::GetFloat(j, "word", 0)); }, "format"},
        {"double fits what float does not", [&] { return s(TJsonHelper::GetDouble(j, "hugeF", 0)); }, s(1e39)},
        {"string of a number keeps its digits", [] { return TJsonHelper::GetString(kScalars, "n45", ""); }, "4.5"},
        {"string of a boolean", [] { return TJsonHelper::GetString(kScalars, "bTrue", ""); }, "True"},
        {"string null gives the default", [] { return TJsonHelper::GetString(kScalars, "null", "dflt"); }, "dflt"},
        {"single-quoted string", [] { return TJsonHelper::GetString(kScalars, "single", ""); }, "quoted"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string got;
        // Turns the two expected errors into words that can be compared like values. An exception
        // of another type is not caught here and fails the test.
        try {
            got = row.read();
        } catch (const JsonFormatError&) {
            got = "format";
        } catch (const JsonOverflowError&) {
            got = "overflow";
        }
        EXPECT_EQ(got, row.expected);
    }
}

TEST(TJsonHelper, OutParameterFormsStoreWhatTheyReturn) {
    // Starts with a value so that storing none is visible. A null member and an absent one differ
    // in this form: null stores none, absent gives the default.
    std::optional<std::string> text = "old";
    EXPECT_EQ(TJsonHelper::Get(kScalars, "null", text, "dflt"), std::nullopt) << "null is none here, not the default";
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(TJsonHelper::Get(kScalars, "absent", text, "dflt"), "dflt");
    EXPECT_EQ(TJsonHelper::Get(kScalars, "absent", text, std::nullopt), std::nullopt);
    EXPECT_EQ(TJsonHelper::Get(kScalars, "n42", text, "dflt"), "42");

    std::int32_t i = 0;
    EXPECT_EQ(TJsonHelper::Get(kScalars, "s42", i, 1), 42);
    EXPECT_EQ(i, 42);
    std::int64_t l = 0;
    // The default is stored in the target as well as returned, so a caller may use either.
    EXPECT_EQ(TJsonHelper::Get(kScalars, "absent", l, -5), -5);
    EXPECT_EQ(l, -5);
    bool b = false;
    EXPECT_TRUE(TJsonHelper::Get(kScalars, "sTRUE", b, false));
    EXPECT_TRUE(b);
    double d = 0;
    // The default stands in for a missing member, not for a present one that cannot be read.
    EXPECT_THROW(TJsonHelper::Get(kScalars, "word", d, 1.0), JsonFormatError);
}

TEST(TJsonHelper, VectorsAndColoursAreSuffixedSiblings) {
    Json out = NewJsonObject();
    // A vector gets no member called "pos"; its components are written as separate members beside
    // the others, in the order x, y, z.
    TJsonHelper::Set(out, "pos", Vec3{1, 2.5f, -3});
    TJsonHelper::Set(out, "uv", Vec2{0.1f, 0.2f});
    TJsonHelper::Set(out, "envColor", Color{0.5f, 0.25f, 1, 0});
    EXPECT_EQ(MemberNames(out), (std::vector<std::string>{"pos_x", "pos_y", "pos_z", "uv_x", "uv_y", "envColor_r", "envColor_g",
                                                          "envColor_b", "envColor_a"}));
    // The float keeps its short form. Widened to double before printing, 0.1f would come out as
    // 0.10000000149011612.
    EXPECT_EQ(WriteJson(out["uv_x"]), "0.1");

    JsonValue in = ToReader(out);
    EXPECT_EQ(TJsonHelper::GetVector3(in, "pos", {}), (Vec3{1, 2.5f, -3}));
    EXPECT_EQ(TJsonHelper::GetVector2(in, "uv", {}), (Vec2{0.1f, 0.2f}));
    EXPECT_EQ(TJsonHelper::GetColor(in, "envColor", {}), (Color{0.5f, 0.25f, 1, 0}));
    Vec3 v;
    EXPECT_EQ(TJsonHelper::Get(in, "missing", v, Vec3{9, 9, 9}), (Vec3{9, 9, 9}));
    EXPECT_EQ(v, (Vec3{9, 9, 9}));

    // Only the first component decides whether the value is there.
    EXPECT_EQ(TJsonHelper::GetVector3(Parse(R"({"pos_y": 1, "pos_z": 2})"), "pos", {4, 5, 6}), (Vec3{4, 5, 6}));
    // c_r is missing, so the default is returned although the other three components are there.
    EXPECT_EQ(TJsonHelper::GetColor(Parse(R"({"c_g": 1, "c_b": 1, "c_a": 1})"), "c", {}), Color{});
    // Once the first component is found the others are required: an absent one raises an error,
    // and so does a word or a null, with no fallback to the default.
    EXPECT_THROW(TJsonHelper::GetVector3(Parse(R"({"pos_x": 1, "pos_y": 2})"), "pos", {}), JsonError);
    EXPECT_THROW(TJsonHelper::GetVector2(Parse(R"({"p_x": 1, "p_y": "north"})"), "p", {}), JsonFormatError);
    EXPECT_THROW(TJsonHelper::GetVector2(Parse(R"({"p_x": 1, "p_y": null})"), "p", {}), JsonFormatError);
}

TEST(TJsonHelper, RectanglesAreTheirMinAndMaxCorners) {
    Json out = NewJsonObject();
    // Rect holds a position and a size, but the corners are what is written: 1 + 3 = 4 and 2 + 4 =
    // 6 for the maximum. Reading subtracts the minimum again to recover the size 3 by 4.
    TJsonHelper::Set(out, "area", Rect{1, 2, 3, 4});
    EXPECT_EQ(WriteJson(out), R"({"area_min_x":1.0,"area_min_y":2.0,"area_max_x":4.0,"area_max_y":6.0})");
    Rect r;
    EXPECT_EQ(TJsonHelper::Get(ToReader(out), "area", r, {}), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(r, (Rect{1, 2, 3, 4}));

    // Each corner falls back on its own: the max corner of {10, 20, 5, 5} is (15, 25).
    auto partial = Parse(R"({"area_min_x": 1, "area_min_y": 2})");
    // The minimum (1, 2) comes from the text and the maximum (15, 25) from the default, so the
    // size is 15 - 1 = 14 by 25 - 2 = 23. It is not the default's size of 5 by 5.
    EXPECT_EQ(TJsonHelper::Get(partial, "area", r, Rect{10, 20, 5, 5}), (Rect{1, 2, 14, 23}));
}

TEST(TJsonHelper, CurvesAreArraysOfKeyframes) {
    AnimationCurve curve{{{0, 1, 0.5f, -0.5f, 0}, {1.5f, 2, 0, 0, 34}}};
    Json out = NewJsonObject();
    TJsonHelper::Set(out, "fade", curve);
    ASSERT_TRUE(out["fade"].is_array());
    // The members of a keyframe are written in alphabetical order, unlike the fields of the C++
    // initialiser, which begins with the time.
    EXPECT_EQ(MemberNames(out["fade"][0]), (std::vector<std::string>{"inTangent", "outTangent", "tangentMode", "time", "value"}));

    std::optional<AnimationCurve> read;
    EXPECT_EQ(TJsonHelper::Get(ToReader(out), "fade", read, std::nullopt), curve);
    EXPECT_EQ(read, curve);

    // Not empty on purpose, so that getting the default can be told apart from getting a curve
    // without keys.
    AnimationCurve fallback{{{9, 9, 9, 9, 9}}};
    // An empty array, a missing member and a value that is no array all count as having no curve,
    // and none of them raises an error.
    for (const char* text : {R"({"fade": []})", R"({})", R"({"fade": 3})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TJsonHelper::Get(Parse(text), "fade", read, fallback), fallback) << "not an empty curve";
        EXPECT_EQ(TJsonHelper::Get(Parse(text), "fade", read, std::nullopt), std::nullopt);
    }
    // Members a keyframe lacks read as 0.
    EXPECT_EQ(TJsonHelper::Get(Parse(R"({"fade": [{"time": "2"}]})"), "fade", read, std::nullopt),
              (AnimationCurve{{{2, 0, 0, 0, 0}}}));
}

TEST(TJsonHelper, ListsAreAlwaysFreshAndNeverNone) {
    auto j = Parse(R"({"names": ["a", 1, true, null], "speeds": ["1.5", 2], "ids": [1, "2", " -3 "], "bad": [1, "x"],
                        "notList": "1,2"})");
    // Starts with an old entry to show that a read replaces the contents and does not append.
    // Elements convert like scalars: 1 becomes "1", true becomes "True" and null becomes an empty
    // string.
    std::vector<std::string> names = {"stale"};
    TJsonHelper::Get(j, "names", names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "1", "True", ""}));
    // A member that is not a list empties the target without an error, even though its text looks
    // like one.
    TJsonHelper::Get(j, "notList", names);
    EXPECT_TRUE(names.empty());

    std::vector<float> speeds = {9};
    TJsonHelper::Get(j, "speeds", speeds);
    EXPECT_EQ(speeds, (std::vector<float>{1.5f, 2}));
    TJsonHelper::Get(j, "absent", speeds);
    EXPECT_TRUE(speeds.empty());

    const std::vector<std::int32_t> fallback = {7, 8};
    std::vector<std::int32_t> ids;
    TJsonHelper::Get(j, "ids", ids, fallback);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, -3}));
    TJsonHelper::Get(j, "absent", ids, fallback);
    EXPECT_EQ(ids, fallback);
    // The target holds {7, 8} here. Clearing it before copying the default would lose both
    // numbers, so the order of those steps matters inside Get.
    TJsonHelper::Get(j, "absent", ids, ids);  // the default may be the target itself
    EXPECT_EQ(ids, fallback);
    TJsonHelper::Get(j, "notList", ids);
    EXPECT_TRUE(ids.empty());
    // A single element that cannot be converted raises an error for the whole list; it is not
    // skipped.
    EXPECT_THROW(TJsonHelper::Get(j, "bad", ids), JsonFormatError);

    Json out = NewJsonObject();
    TJsonHelper::Set(out, "names", std::vector<std::string>{"x", "y"});
    TJsonHelper::Set(out, "ids", std::vector<std::int32_t>{3, 4});
    EXPECT_EQ(WriteJson(out), R"({"names":["x","y"],"ids":[3,4]})");
}

TEST(TJsonHelper, EnumerationsByNameAndByNumber) {
    auto j = Parse(R"({"three": "3", "fire": "Fire", "lower": "fire", "upper": "FIRE", "num": 3})");
    Element e = Element::Water;
    // GetEnumString looks up names only and gives the default when none matches, without raising
    // an error.
    EXPECT_EQ(TJsonHelper::GetEnumString(j, "three", Element::Water), Element::Water) << "numeric text is no name";
    // GetEnum works by number, whether the member is a JSON number or digits in a string, and
    // stores the result in the target.
    EXPECT_EQ(TJsonHelper::GetEnum(j, "three", e, Element::Water), Element::Fire);
    EXPECT_EQ(e, Element::Fire);
    EXPECT_EQ(TJsonHelper::GetEnum(j, "num", e, Element::Water), Element::Fire);
    EXPECT_EQ(TJsonHelper::GetEnum(j, "absent", e, Element::Water), Element::Water);
    // The reverse of the lookup by name: a name is not a number, so this raises an error and does
    // not fall back to the default.
    EXPECT_THROW(TJsonHelper::GetEnum(j, "fire", e, Element::Water), JsonFormatError);
    EXPECT_EQ(TJsonHelper::GetEnumString(j, "fire", e, Element::Water), Element::Fire);
    EXPECT_EQ(TJsonHelper::GetEnumString(j, "lower", Element::Water), Element::Water) << "names match case-sensitively";
    // Compares with the member's name in upper case, so "FIRE" finds Fire.
    EXPECT_EQ(TJsonHelper::GetEnumStringUpper(j, "upper", e, Element::Water), Element::Fire);

    e = Element::Water;
    EXPECT_TRUE(TJsonHelper::ConvertEnum(Parse(R"("Fire")"), e));
    EXPECT_EQ(e, Element::Fire);
    // A failed conversion returns false and leaves the target alone, which is why it still holds
    // Fire after both attempts.
    EXPECT_FALSE(TJsonHelper::ConvertEnum(Parse(R"("Ice")"), e));
    EXPECT_FALSE(TJsonHelper::ConvertEnum(Parse("1"), e)) << "only a string names a member";
    EXPECT_EQ(e, Element::Fire);

    Json out = NewJsonObject();
    TJsonHelper::SetEnumStringUpper(out, "element", Element::Fire);
    // 9 has no entry in the name table, so its digits are written as a string.
    TJsonHelper::SetEnumStringUpper(out, "unnamed", static_cast<Element>(9));
    EXPECT_EQ(WriteJson(out), R"({"element":"FIRE","unnamed":"9"})");
    try {
        // An int compiles as the template argument and is refused only when the call runs, so the
        // test has to catch the exception.
        TJsonHelper::SetEnumStringUpper(out, "n", 3);
        ADD_FAILURE() << "an int is not an enumeration";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "T must be an enumerated type");
    }
}

TEST(TJsonHelper, RecordsSaveAndLoadThemselves) {
    Stage stage;
    stage.name = "cave";
    stage.pos = {1, 2, 3};
    stage.waves = {4, 5};
    Json out = NewJsonObject();
    TJsonHelper::Set(out, "stage", stage);
    EXPECT_TRUE(TJsonHelper::ContainsKey(out, "stage"));
    EXPECT_FALSE(TJsonHelper::ContainsKey(out, "Stage")) << "ordinal comparison";

    JsonValue in = ToReader(out);
    // The form that takes a key returns an empty result for an absent member, so it must be
    // checked before use. The form further down takes the record's own value and returns the
    // record directly.
    auto loaded = TJsonHelper::Get<Stage>(in, "stage");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "cave");
    EXPECT_EQ(loaded->pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(loaded->waves, (std::vector<std::int32_t>{4, 5}));
    EXPECT_FALSE(TJsonHelper::Get<Stage>(in, "absent"));
    EXPECT_EQ(TJsonHelper::Get<Stage>(in.At("stage")).name, "cave");
}

TEST(TJsonHelper, VectorText) {
    EXPECT_EQ(TJsonHelper::GetVector3("(1, 2.5, -3)"), (Vec3{1, 2.5f, -3}));
    // Components after the third are ignored, whereas fewer than three raise an error.
    EXPECT_EQ(TJsonHelper::GetVector3("(1,2,3,4)"), (Vec3{1, 2, 3}));
    for (const char* bad : {"(1, 2)", "", "(", "(a, b, c)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TJsonHelper::GetVector3(std::string_view(bad)), JsonFormatError);
    }
}

TEST(TJsonHelper, PackedTextRoundTripsAsUtf16) {
    // Mixes one-unit characters with an emoji that needs a surrogate pair in UTF-16, so the
    // conversion is tested beyond the 16-bit range.
    const std::string text = R"({"zh":"简体中文","ko":"한국어","emoji":"🎮","ascii":"A"})";
    std::vector<std::uint8_t> packed;
    // Returns the number of packed bytes, which equals the size the vector is left with.
    std::int32_t count = TJsonHelper::JsonToZip(text, packed, 9);
    EXPECT_EQ(count, static_cast<std::int32_t>(packed.size()));
    EXPECT_EQ(TJsonHelper::ZipToJson(std::span<const std::uint8_t>(packed.data(), static_cast<std::size_t>(count))), text);

    // Unpacks without the text conversion to look at the encoding itself: '{' is followed by a
    // zero byte because the low byte comes first.
    std::vector<std::uint8_t> raw = DecompressBuffer(packed);
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw[0], '{');
    EXPECT_EQ(raw[1], 0) << "UTF-16LE without a byte-order mark";

    // The same vector is packed again for each level, so earlier contents must be replaced for the
    // text to come back unchanged.
    for (int level : {-5, 0, 42}) {
        TJsonHelper::JsonToZip(text, packed, level);
        EXPECT_EQ(TJsonHelper::ZipToJson(packed), text) << "level " << level << " is clamped";
    }
    // The byte 0xFF never occurs in UTF-8. It is replaced by U+FFFD, which reads back as the three
    // bytes EF BF BD.
    TJsonHelper::JsonToZip("bad \xff byte", packed, 9);
    EXPECT_EQ(TJsonHelper::ZipToJson(packed), "bad \xEF\xBF\xBD byte");

    auto asset = std::make_shared<TextAsset>();
    // The asset's text member carries the packed bytes as they are, not readable text. A null
    // asset gives an empty string and no error.
    asset->text.assign(packed.begin(), packed.end());
    EXPECT_EQ(TJsonHelper::ZipToJson(asset), "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(TJsonHelper::ZipToJson(std::shared_ptr<TextAsset>()), "");
    std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5};
    EXPECT_THROW(TJsonHelper::ZipToJson(garbage), CompressionError);
}

TEST(TJsonHelper, IsValidateJsonWantsAnObject) {
    struct Row {
        const char* text;
        bool valid;
    };
    // The whole text must be exactly one object. Other kinds of value, a cut-off object and a
    // second object after the first are refused with false, while single quotes and surrounding
    // spaces are accepted.
    for (const Row& row : std::vector<Row>{{"{}", true},
                                           {"{'a': 1}", true},
                                           {" {\"a\": [1, 2]} ", true},
                                           {"[]", false},
                                           {"\"text\"", false},
                                           {"42", false},
                                           {"{\"a\":", false},
                                           {"", false},
                                           {"{} {}", false}}) {
        EXPECT_EQ(TJsonHelper::IsValidateJSON(row.text), row.valid) << row.text;
    }
}
