#pragma once
#include <algorithm>
#include <array>
#include <cctype>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "engine/json/JsonError.h"
#include "engine/json/JsonFwd.h"
#include "engine/json/JsonReader.h"

namespace prelude {

// Axis-aligned rectangle: its min corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    static Rect MinMaxRect(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    std::int32_t tangentMode = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// Keyframes in the order they were given.
struct AnimationCurve {
    std::vector<Keyframe> keys;
    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;
};

// Member text that does not read as the type asked for (a fraction read as an int, a word read
// as a number, 1 read as a bool).
class JsonFormatError : public JsonError {
public:
    using JsonError::JsonError;
};

// Member text that is a well-formed number but does not fit the type asked for.
class JsonOverflowError : public JsonError {
public:
    using JsonError::JsonError;
};

// What a record's Save hands back (framework/data/JsonNamedObject.h), named here only so that
// records can declare Save without the JSON library.
struct JsonNamedObject;

// A record that reads itself from a parsed object and writes itself as one.
class IJsonSerialized {
public:
    virtual ~IJsonSerialized() = default;
    virtual void Load(const JsonValue& json) = 0;
    virtual JsonNamedObject Save(const std::string& name) const = 0;
};

// C++ enumerations carry no member names, so an enumeration read or written by name lists its
// members with a function that argument-dependent lookup finds beside it (a hidden friend for
// an enumeration nested in a class):
//   enum class Element { Water = 1, Fire = 3 };
//   constexpr auto EnumMembers(Element) {
//       return std::to_array<EnumMember<Element>>({{Element::Water, "Water"}, {Element::Fire, "Fire"}});
//   }
template <class E>
struct EnumMember {
    E value;
    std::string_view name;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumMembers(E{}); };

// Typed reads from a parsed object (JsonValue) and typed writes into an object being built
// (Json). A missing member reads as the caller's default; text that does not convert
// raises JsonFormatError or JsonOverflowError to the caller.
class TJsonHelper {
public:
    // ---- scalars: store in `value` and return it ----
    static bool Get(const JsonValue& jsonData, std::string_view key, bool& value, bool defaultValue);
    static std::int32_t Get(const JsonValue& jsonData, std::string_view key, std::int32_t& value, std::int32_t defaultValue);
    static std::int64_t Get(const JsonValue& jsonData, std::string_view key, std::int64_t& value, std::int64_t defaultValue);
    static float Get(const JsonValue& jsonData, std::string_view key, float& value, float defaultValue);
    static double Get(const JsonValue& jsonData, std::string_view key, double& value, double defaultValue);
    // Unlike GetString, a member that is JSON null reads as none, not as the default.
    static std::optional<std::string> Get(const JsonValue& jsonData, std::string_view key, std::optional<std::string>& value,
                                          std::optional<std::string> defaultValue);
    static Vec2 Get(const JsonValue& jsonData, std::string_view key, Vec2& value, Vec2 defaultValue);
    static Vec3 Get(const JsonValue& jsonData, std::string_view key, Vec3& value, Vec3 defaultValue);
    static Color Get(const JsonValue& jsonData, std::string_view key, Color& value, Color defaultValue);
    static std::optional<AnimationCurve> Get(const JsonValue& jsonData, std::string_view key, std::optional<AnimationCurve>& value,
                                             std::optional<AnimationCurve> defaultValue);
    static Rect Get(const JsonValue& jsonData, std::string_view key, Rect& value, Rect defaultValue);

    // ---- scalars: return the value ----
    static bool GetBool(const JsonValue& jsonData, std::string_view key, bool defaultValue);
    static std::int32_t GetInt(const JsonValue& jsonData, std::string_view key, std::int32_t defaultValue);
    static std::uint32_t GetUint(const JsonValue& jsonData, std::string_view key, std::uint32_t defaultValue);
    static std::int64_t GetLong(const JsonValue& jsonData, std::string_view key, std::int64_t defaultValue);
    static float GetFloat(const JsonValue& jsonData, std::string_view key, float defaultValue);
    static double GetDouble(const JsonValue& jsonData, std::string_view key, double defaultValue);
    static std::string GetString(const JsonValue& jsonData, std::string_view key, std::string defaultValue);
    static Vec2 GetVector2(const JsonValue& jsonData, std::string_view key, Vec2 defaultValue);
    static Vec3 GetVector3(const JsonValue& jsonData, std::string_view key, Vec3 defaultValue);
    static Color GetColor(const JsonValue& jsonData, std::string_view key, Color defaultValue);

    // ---- lists: always a fresh list, never a shared default ----
    static void Get(const JsonValue& jsonData, std::string_view key, std::vector<std::string>& list);
    static void Get(const JsonValue& jsonData, std::string_view key, std::vector<float>& list);
    // Serves both the int array and the list of ints: the elements when `key` is an array,
    // otherwise a copy of `defaultValues` (empty when none is given).
    static void Get(const JsonValue& jsonData, std::string_view key, std::vector<std::int32_t>& values,
                    std::span<const std::int32_t> defaultValues = {});

    // ---- records ----
    template <class T>
        requires std::derived_from<T, IJsonSerialized> && std::default_initializable<T>
    static T Get(const JsonValue& jsonData) {
        T record;
        record.Load(jsonData);
        return record;
    }
    // None when `key` is absent.
    template <class T>
        requires std::derived_from<T, IJsonSerialized> && std::default_initializable<T>
    static std::optional<T> Get(const JsonValue& jsonData, std::string_view key) {
        const JsonValue* member = jsonData.Find(key);
        if (!member) return std::nullopt;
        std::optional<T> record(std::in_place);
        record->Load(*member);
        return record;
    }

    // ---- enumerations ----
    // By number: the member's text read as an int and taken as the enumeration's value.
    template <class E>
        requires std::is_enum_v<E>
    static E GetEnum(const JsonValue& jsonData, std::string_view key, E& value, E defaultValue) {
        const JsonValue* member = jsonData.Find(key);
        value = member ? static_cast<E>(ToInt32(*member, key)) : defaultValue;
        return value;
    }
    // By exact, case-sensitive member name; anything else (numeric text too) gives the default.
    template <NamedEnum E>
    static E GetEnumString(const JsonValue& jsonData, std::string_view key, E defaultValue) {
        const JsonValue* member = jsonData.Find(key);
        if (!member || member->IsNull()) return defaultValue;
        return EnumFromName<E>(TextOf(*member), false).value_or(defaultValue);
    }
    template <NamedEnum E>
    static E GetEnumString(const JsonValue& jsonData, std::string_view key, E& value, E defaultValue) {
        value = GetEnumString<E>(jsonData, key, defaultValue);
        return value;
    }
    // Reads what SetEnumStringUpper writes: the member name in any letter case.
    template <NamedEnum E>
    static E GetEnumStringUpper(const JsonValue& jsonData, std::string_view key, E& value, E defaultValue) {
        const JsonValue* member = jsonData.Find(key);
        value = defaultValue;
        if (member && !member->IsNull()) value = EnumFromName<E>(TextOf(*member), true).value_or(defaultValue);
        return value;
    }
    // From the node itself, which must be a string naming a member exactly; `value` is left
    // alone otherwise.
    template <NamedEnum E>
    static bool ConvertEnum(const JsonValue& jsonData, E& value) {
        if (!jsonData.IsString()) return false;
        auto found = EnumFromName<E>(jsonData.AsString(), false);
        if (!found) return false;
        value = *found;
        return true;
    }

    // ---- writes: append member `key` to the object `jsonData` ----
    static void Set(Json& jsonData, std::string_view key, bool value);
    static void Set(Json& jsonData, std::string_view key, std::int32_t value);
    static void Set(Json& jsonData, std::string_view key, std::int64_t value);
    static void Set(Json& jsonData, std::string_view key, float value);
    static void Set(Json& jsonData, std::string_view key, double value);
    static void Set(Json& jsonData, std::string_view key, std::string_view value);
    // Without it a string literal would take the bool overload.
    static void Set(Json& jsonData, std::string_view key, const char* value) { Set(jsonData, key, std::string_view(value)); }
    static void Set(Json& jsonData, std::string_view key, Vec2 value);
    static void Set(Json& jsonData, std::string_view key, Vec3 value);
    static void Set(Json& jsonData, std::string_view key, Color value);
    static void Set(Json& jsonData, std::string_view key, const AnimationCurve& value);
    static void Set(Json& jsonData, std::string_view key, std::span<const std::string> value);
    static void Set(Json& jsonData, std::string_view key, std::span<const std::int32_t> value);
    static void Set(Json& jsonData, std::string_view key, Rect value);
    // The record's own Save(key), under the name it hands back.
    static void Set(Json& jsonData, std::string_view key, const IJsonSerialized& instance);

    // The enumeration member's name in upper case (its number when the value has no name).
    template <class T>
    static void SetEnumStringUpper(Json& jsonData, std::string_view key, T value) {
        if constexpr (!std::is_enum_v<T>) {
            throw std::invalid_argument("T must be an enumerated type");
        } else {
            static_assert(NamedEnum<T>, "list the enumeration's members with EnumMembers to write it by name");
            std::string name;
            if (auto found = EnumName(value)) name = std::string(*found);
            else name = std::to_string(static_cast<std::underlying_type_t<T>>(value));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            Set(jsonData, key, std::string_view(name));
        }
    }

    // ---- other operations ----
    static bool ContainsKey(const Json& jsonData, std::string_view key);
    // "(1, 2.5, -3)" as a 3-vector prints itself; pieces after the third are ignored.
    static Vec3 GetVector3(std::string_view rString);
    // The text as UTF-16LE, packed at `compressLevel` (clamped to 0..10); returns the byte count.
    static std::int32_t JsonToZip(std::string_view jsonText, std::vector<std::uint8_t>& compressed, std::int32_t compressLevel);
    // CompressionError for bytes that are not an intact packed buffer.
    static std::string ZipToJson(std::span<const std::uint8_t> zipBytes);
    static std::string ZipToJson(const std::shared_ptr<TextAsset>& textAsset);
    // True only for text that parses and whose top-level value is an object; never raises.
    static bool IsValidateJSON(std::string_view json);

    // The text form that every typed read converts from: a string's characters, a number's
    // digits as written, "True"/"False" for a boolean.
    static std::string TextOf(const JsonValue& value);

private:
    static std::int32_t ToInt32(const JsonValue& value, std::string_view key);

    template <NamedEnum E>
    static std::optional<std::string_view> EnumName(E value) {
        for (const auto& member : EnumMembers(E{}))
            if (member.value == value) return member.name;
        return std::nullopt;
    }
    template <NamedEnum E>
    static std::optional<E> EnumFromName(std::string_view text, bool ignoreCase) {
        for (const auto& member : EnumMembers(E{}))
            if (ignoreCase ? EqualsIgnoreCase(member.name, text) : member.name == text) return member.value;
        return std::nullopt;
    }
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
};

}  // namespace prelude
