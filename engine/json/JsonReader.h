#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/JsonError.h"

namespace prelude {

// Integer holds numbers that fit in 32 bits, Long the other whole numbers, Real anything with a
// fraction or an exponent (and whole numbers too big for 64 bits).
enum class JsonKind : std::uint8_t { Null, Boolean, Integer, Long, Real, String, Array, Object };

const char* JsonKindName(JsonKind kind);

struct JsonMember;

// One node of a parsed document. Trees are read-only once parsed.
//
// Every scalar keeps a text form, which is what typed readers convert from: a string's own
// characters, a number's literal exactly as written ("1.50" stays "1.50"), "true", "false",
// "null". Arrays and objects have no text form; ToJson() gives their JSON text.
//
// Objects keep their members in document order. When a name occurs twice the later value
// replaces the earlier one in the earlier one's place, as assigning to a map would.
class JsonValue {
public:
    JsonValue() = default;

    // Accepts strict JSON plus single-quoted strings. Throws JsonParseError, whose position
    // points into `text` and whose message starts with `origin` (the file) when given.
    // Nesting deeper than MaxDepth arrays and objects is refused while parsing, so that hostile
    // input cannot exhaust the stack of the code that later walks, copies or frees the tree.
    // Every JSON document the engine reads goes through this limit (ParseOrderedJson too).
    static JsonValue Parse(std::string_view text, std::string_view origin = {});
    static constexpr int MaxDepth = 512;

    JsonKind Kind() const { return kind_; }
    bool IsNull() const { return kind_ == JsonKind::Null; }
    bool IsBoolean() const { return kind_ == JsonKind::Boolean; }
    bool IsNumber() const { return kind_ == JsonKind::Integer || kind_ == JsonKind::Long || kind_ == JsonKind::Real; }
    bool IsString() const { return kind_ == JsonKind::String; }
    bool IsArray() const { return kind_ == JsonKind::Array; }
    bool IsObject() const { return kind_ == JsonKind::Object; }

    // Text form of a scalar; empty for arrays and objects.
    std::string_view Text() const { return text_; }
    // Compact JSON text of this node; parsing it gives an equal tree.
    std::string ToJson() const;

    // Typed views of scalars as the parser saw them; JsonTypeError on another kind.
    bool AsBool() const;
    std::int64_t AsInt64() const;  // Integer or Long that fits in 64 signed bits
    double AsDouble() const;       // any number
    const std::string& AsString() const;

    // Elements of an array or members of an object; 0 for scalars.
    std::size_t Size() const;
    std::span<const JsonValue> Elements() const { return elements_; }  // empty unless an array
    std::span<const JsonMember> Members() const;                       // empty unless an object

    // The member `name`, or nullptr when absent or when this is not an object.
    const JsonValue* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // Checked access; JsonTypeError when the member or element is not there.
    const JsonValue& At(std::string_view name) const;
    const JsonValue& At(std::size_t index) const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    friend class JsonTreeBuilder;
    void FinishObject();

    JsonKind kind_ = JsonKind::Null;
    bool unsignedValue_ = false;  // int_ holds a uint64 above the signed range
    std::int64_t int_ = 0;
    double real_ = 0;
    std::string text_ = "null";
    std::vector<JsonValue> elements_;
    std::vector<JsonMember> members_;
    std::vector<std::uint32_t> index_;  // member positions sorted by name, for large objects
};

struct JsonMember {
    std::string name;
    JsonValue value;
    friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

inline std::span<const JsonMember> JsonValue::Members() const { return members_; }

}  // namespace prelude
