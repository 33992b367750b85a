#include "framework/data/TJsonHelper.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/compress/Compression.h"
#include "engine/json/JsonWriter.h"
#include "engine/text/Trim.h"
#include "framework/data/JsonNamedObject.h"

namespace prelude {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes an optional '+' or '-' off the front of `text`; true for '-'.
bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

// Error messages quote the offending text, but never a whole document.
std::string Quote(std::string_view text) {
    constexpr std::size_t limit = 64;
    if (text.size() <= limit) return "\"" + std::string(text) + "\"";
    return "\"" + std::string(text.substr(0, limit)) + "...\"";
}

// Being noreturn lets the parsers end a branch with this call and no dummy return value. Callers
// pass the untrimmed text, so the message shows what the document held.
[[noreturn]] void FormatFailure(std::string_view key, std::string_view text, const char* what) {
    throw JsonFormatError("member '" + std::string(key) + "': " + Quote(text) + " is not " + what);
}

[[noreturn]] void OverflowFailure(std::string_view key, std::string_view text, const char* type) {
    throw JsonOverflowError("member '" + std::string(key) + "': " + Quote(text) + " does not fit in " + type);
}

// Accepts the two words in any case, which the "True" and "False" that TextOf produces rely on.
// Numbers such as 1 or 0 are not taken as booleans and raise.
bool ParseBool(std::string_view raw, std::string_view key) {
    auto text = Trim(raw);
    auto is = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        // Only the text is lowered, so `word` has to be given in lower case.
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    if (is("true")) return true;
    if (is("false")) return false;
    FormatFailure(key, raw, "true or false");
}

// An optional sign and decimal digits, with surrounding white space; nothing else.
template <class T>
T ParseInteger(std::string_view raw, std::string_view key, const char* type) {
    auto text = Trim(raw);
    bool negative = TakeSign(text);
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) FormatFailure(key, raw, "a whole number");
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec == std::errc::result_out_of_range) OverflowFailure(key, raw, type);
    if (negative) {
        if (magnitude == 0) return T{0};
        if constexpr (std::is_unsigned_v<T>) {
            OverflowFailure(key, raw, type);
        } else {
            constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
            if (magnitude > limit) OverflowFailure(key, raw, type);
            return static_cast<T>(0 - magnitude);
        }
    }
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) OverflowFailure(key, raw, type);
    return static_cast<T>(magnitude);
}

// Decimal notation: optional sign, digits with an optional decimal point, optional exponent.
template <class T>
T ParseReal(std::string_view raw, std::string_view key, const char* type) {
    auto text = Trim(raw);
    bool negative = TakeSign(text);
    std::size_t i = 0, intDigits = 0, fracDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++intDigits;
    std::size_t point = i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++fracDigits;
    }
    std::size_t mantissaEnd = i;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        std::size_t digits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        if (digits == 0) FormatFailure(key, raw, "a number");
        if (negativeExponent) exponent = -exponent;
    }
    if (intDigits + fracDigits == 0 || i != text.size()) FormatFailure(key, raw, "a number");

    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small: the position of the first significant digit tells which.
        std::int64_t magnitude = 0;
        bool found = false;
        for (std::size_t k = 0; k < mantissaEnd && !found; ++k) {
            if (k == point) continue;
            if (text[k] != '0') {
                found = true;
                magnitude = k < point ? std::int64_t(point - k) : -std::int64_t(k - point - 1);
            }
        }
        if (found && magnitude + exponent > 0) OverflowFailure(key, raw, type);
        value = T{0};
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        FormatFailure(key, raw, "a number");
    }
    return negative ? -value : value;
}

// Treats a null member like an absent one, so the scalar getters fall back to their default for
// both. Readers that tell the two apart call Find themselves.
const JsonValue* Present(const JsonValue& jsonData, std::string_view key) {
    const JsonValue* member = jsonData.Find(key);
    return member && !member->IsNull() ? member : nullptr;
}

// Once the first component of a vector or colour is there, every other one must be.
float VectorPart(const JsonValue& jsonData, const std::string& name) {
    // Null raises here instead of giving a default, unlike in the scalar getters, so a vector is
    // never filled partly from the document and partly from elsewhere.
    const JsonValue* member = jsonData.Find(name);
    if (!member) throw JsonTypeError("member '" + name + "' is missing");
    if (member->IsNull()) throw JsonFormatError("member '" + name + "' is null");
    return ParseReal<float>(TJsonHelper::TextOf(*member), name, "a float");
}

std::string Suffixed(std::string_view key, const char* suffix) { return std::string(key) + suffix; }

// UTF-8 to UTF-16 code units; bytes that are not UTF-8 become U+FFFD, as the text would show them.
std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Read as unsigned because char may be signed, and bytes from 0x80 up would then compare as
    // negative.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = byte(i);
        // The replacement character and a step of one byte stand unless a whole sequence proves
        // valid. After a bad lead the scan therefore resumes at the very next byte: E2 41 gives
        // U+FFFD and then "A".
        char32_t cp = 0xFFFD;
        std::size_t length = 1;
        // The high bits of the lead byte tell how many continuation bytes follow. -1 marks a byte
        // that cannot start a sequence, such as a stray continuation byte.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra == 0) {
            cp = lead;
        } else if (extra > 0) {
            // Keeps the payload bits of the lead: five for a two-byte sequence, four for three
            // bytes, three for four bytes.
            char32_t value = lead & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; ok && k <= extra; ++k) {
                // The bounds test comes first, so a sequence cut off by the end of the text is
                // rejected without reading past it.
                if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) ok = false;
                else value = (value << 6) | (byte(i + k) & 0x3F);
            }
            static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
            // Turns down encodings longer than needed, values above the Unicode range and
            // surrogates. C0 80, for one, decodes to 0, which is below the two-byte minimum of
            // 0x80.
            if (ok && value >= minimum[extra] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                cp = value;
                length = std::size_t(extra) + 1;
            }
        }
        // Code points above 0xFFFF take two units. U+1F600 leaves 0xF600, whose upper ten bits
        // give D83D and lower ten DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += length;
    }
    return out;
}

// Writes one code point in one to four bytes, with the length chosen by its size: U+20AC becomes
// E2 82 AC. Nothing is checked here; FromUtf16Le replaces lone surrogates before calling.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// UTF-16LE bytes to UTF-8; a lone surrogate or a dangling odd byte becomes U+FFFD.
std::string FromUtf16Le(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    // Rounds down, so an odd last byte is left out of the loop and handled after it.
    std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t k) { return char16_t(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
    for (std::size_t i = 0; i < units; ++i) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // Undoes the split into a pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(unit(i + 1)) - 0xDC00));
            // The second half of the pair is used up; without this step it would be read again as
            // a lone surrogate.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    if (bytes.size() % 2) AppendUtf8(out, 0xFFFD);
    return out;
}

Json KeyframeJson(const Keyframe& k) {
    Json object = Json::object();
    object["inTangent"] = JsonFloat(k.inTangent);
    object["outTangent"] = JsonFloat(k.outTangent);
    object["tangentMode"] = k.tangentMode;
    object["time"] = JsonFloat(k.time);
    object["value"] = JsonFloat(k.value);
    return object;
}

}  // namespace

// The common text form that the scalar getters parse. Null gives an empty string, which the number
// and boolean parsers reject, so callers that allow null test for it first. Arrays and objects
// come back as JSON text.
std::string TJsonHelper::TextOf(const JsonValue& value) {
    switch (value.Kind()) {
        case JsonKind::Null: return {};
        case JsonKind::Boolean: return value.AsBool() ? "True" : "False";
        case JsonKind::String: return value.AsString();
        case JsonKind::Integer:
        case JsonKind::Long:
        case JsonKind::Real: return std::string(value.Text());
        case JsonKind::Array:
        case JsonKind::Object: return value.ToJson();
    }
    return {};
}

// `key` serves only to name the member in error messages; the value is already at hand. A null
// value raises, as its text is empty.
std::int32_t TJsonHelper::ToInt32(const JsonValue& value, std::string_view key) {
    return ParseInteger<std::int32_t>(TextOf(value), key, "a 32-bit integer");
}

bool TJsonHelper::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal takes the length of the second
    // range for granted.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// ---- scalars ----

bool TJsonHelper::GetBool(const JsonValue& jsonData, std::string_view key, bool defaultValue) {
    // The default covers an absent or null member only. A member that is there but does not parse
    // raises, and the other scalar getters keep the same rule.
    const JsonValue* member = Present(jsonData, key);
    return member ? ParseBool(TextOf(*member), key) : defaultValue;
}

std::int32_t TJsonHelper::GetInt(const JsonValue& jsonData, std::string_view key, std::int32_t defaultValue) {
    const JsonValue* member = Present(jsonData, key);
    // Whole numbers written with a fraction or exponent, such as 1.0 or 1e3, are refused as not
    // whole.
    return member ? ParseInteger<std::int32_t>(TextOf(*member), key, "a 32-bit integer") : defaultValue;
}

std::uint32_t TJsonHelper::GetUint(const JsonValue& jsonData, std::string_view key, std::uint32_t defaultValue) {
    const JsonValue* member = Present(jsonData, key);
    // A negative number raises an overflow error instead of wrapping round to a large value.
    return member ? ParseInteger<std::uint32_t>(TextOf(*member), key, "an unsigned 32-bit integer") : defaultValue;
}

std::int64_t TJsonHelper::GetLong(const JsonValue& jsonData, std::string_view key, std::int64_t defaultValue) {
    const JsonValue* member = Present(jsonData, key);
    return member ? ParseInteger<std::int64_t>(TextOf(*member), key, "a 64-bit integer") : defaultValue;
}

float TJsonHelper::GetFloat(const JsonValue& jsonData, std::string_view key, float defaultValue) {
    const JsonValue* member = Present(jsonData, key);
    // With float limits, 1e60 raises while 1e-60 reads as 0.
    return member ? ParseReal<float>(TextOf(*member), key, "a float") : defaultValue;
}

double TJsonHelper::GetDouble(const JsonValue& jsonData, std::string_view key, double defaultValue) {
    const JsonValue* member = Present(jsonData, key);
    return member ? ParseReal<double>(TextOf(*member), key, "a double") : defaultValue;
}

std::string TJsonHelper::GetString(const JsonValue& jsonData, std::string_view key, std::string defaultValue) {
    const JsonValue* member = Present(jsonData, key);
    // Members of other kinds are accepted as well: true reads as "True", and an object as its JSON
    // text.
    return member ? TextOf(*member) : std::move(defaultValue);
}

bool TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, bool& value, bool defaultValue) {
    // The read finishes before the assignment, so `value` keeps its old content when it raises.
    // The overloads below work the same way.
    return value = GetBool(jsonData, key, defaultValue);
}
std::int32_t TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, std::int32_t& value, std::int32_t defaultValue) {
    return value = GetInt(jsonData, key, defaultValue);
}
std::int64_t TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, std::int64_t& value, std::int64_t defaultValue) {
    return value = GetLong(jsonData, key, defaultValue);
}
float TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, float& value, float defaultValue) {
    return value = GetFloat(jsonData, key, defaultValue);
}
double TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, double& value, double defaultValue) {
    return value = GetDouble(jsonData, key, defaultValue);
}

std::optional<std::string> TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, std::optional<std::string>& value,
                                            std::optional<std::string> defaultValue) {
    const JsonValue* member = jsonData.Find(key);
    // Three outcomes are kept apart: an absent member gives the default, an explicit null gives no
    // string, and everything else gives its text. An explicit null can thus override a default
    // that holds a string.
    if (!member) value = std::move(defaultValue);
    else if (member->IsNull()) value = std::nullopt;
    else value = TextOf(*member);
    return value;
}

// ---- vectors, colours, rectangles, curves ----

Vec2 TJsonHelper::GetVector2(const JsonValue& jsonData, std::string_view key, Vec2 defaultValue) {
    std::string x = Suffixed(key, "_x");
    // The first component alone decides whether the vector is there. With "pos_x" missing, a
    // "pos_y" in the document is ignored and the default is returned; with "pos_x" present, a
    // missing "pos_y" raises.
    if (!jsonData.Find(x)) return defaultValue;
    return {VectorPart(jsonData, x), VectorPart(jsonData, Suffixed(key, "_y"))};
}

Vec3 TJsonHelper::GetVector3(const JsonValue& jsonData, std::string_view key, Vec3 defaultValue) {
    std::string x = Suffixed(key, "_x");
    // Same rule as for two components: the default replaces the vector as a whole, never a single
    // part of it.
    if (!jsonData.Find(x)) return defaultValue;
    Vec3 v;
    v.x = VectorPart(jsonData, x);
    v.y = VectorPart(jsonData, Suffixed(key, "_y"));
    v.z = VectorPart(jsonData, Suffixed(key, "_z"));
    return v;
}

Color TJsonHelper::GetColor(const JsonValue& jsonData, std::string_view key, Color defaultValue) {
    std::string r = Suffixed(key, "_r");
    if (!jsonData.Find(r)) return defaultValue;
    Color c;
    c.r = VectorPart(jsonData, r);
    c.g = VectorPart(jsonData, Suffixed(key, "_g"));
    c.b = VectorPart(jsonData, Suffixed(key, "_b"));
    // Alpha is required like the other three once the red component is there; it does not default
    // to opaque.
    c.a = VectorPart(jsonData, Suffixed(key, "_a"));
    return c;
}

Vec2 TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, Vec2& value, Vec2 defaultValue) {
    return value = GetVector2(jsonData, key, defaultValue);
}
Vec3 TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, Vec3& value, Vec3 defaultValue) {
    return value = GetVector3(jsonData, key, defaultValue);
}
Color TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, Color& value, Color defaultValue) {
    return value = GetColor(jsonData, key, defaultValue);
}

Rect TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, Rect& value, Rect defaultValue) {
    // The corners are read separately, each with its own default, so a document may give just one
    // of them. For the key "area" the members are "area_min_x", "area_min_y", "area_max_x" and
    // "area_max_y".
    Vec2 min = GetVector2(jsonData, Suffixed(key, "_min"), defaultValue.min());
    Vec2 max = GetVector2(jsonData, Suffixed(key, "_max"), defaultValue.max());
    return value = Rect::MinMaxRect(min, max);
}

std::optional<AnimationCurve> TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, std::optional<AnimationCurve>& value,
                                               std::optional<AnimationCurve> defaultValue) {
    const JsonValue* member = jsonData.Find(key);
    // An empty array counts as no curve and gives the default, as do null and a member of another
    // kind.
    if (!member || !member->IsArray() || member->Size() == 0) return value = std::move(defaultValue);
    // Built apart from `value`, so a keyframe that does not parse raises with the caller's curve
    // unchanged.
    AnimationCurve curve;
    curve.keys.reserve(member->Size());
    for (const JsonValue& element : member->Elements()) {
        prelude::Keyframe k;
        // Members missing from a keyframe count as 0, so a partial keyframe is accepted.
        k.inTangent = GetFloat(element, "inTangent", 0);
        k.outTangent = GetFloat(element, "outTangent", 0);
        k.tangentMode = GetInt(element, "tangentMode", 0);
        k.time = GetFloat(element, "time", 0);
        k.value = GetFloat(element, "value", 0);
        curve.keys.push_back(k);
    }
    return value = std::move(curve);
}

// ---- lists ----

void TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, std::vector<std::string>& list) {
    // The list is always replaced, never appended to: a member that is missing or not an array
    // leaves it empty. Null elements become empty strings.
    std::vector<std::string> fresh;
    if (const JsonValue* member = jsonData.Find(key); member && member->IsArray())
        for (const JsonValue& element : member->Elements()) fresh.push_back(TextOf(element));
    list = std::move(fresh);
}

void TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, std::vector<float>& list) {
    std::vector<float> fresh;
    // A null element raises here, since its empty text is not a number. The error names the list's
    // key but not the position of the element.
    if (const JsonValue* member = jsonData.Find(key); member && member->IsArray())
        for (const JsonValue& element : member->Elements()) fresh.push_back(ParseReal<float>(TextOf(element), key, "a float"));
    list = std::move(fresh);
}

void TJsonHelper::Get(const JsonValue& jsonData, std::string_view key, std::vector<std::int32_t>& values,
                      std::span<const std::int32_t> defaultValues) {
    std::vector<std::int32_t> fresh;
    // The defaults stand in for a missing member or one that is not an array; an empty array in
    // the document is respected and gives an empty list.
    if (const JsonValue* member = jsonData.Find(key); member && member->IsArray()) {
        fresh.reserve(member->Size());
        for (const JsonValue& element : member->Elements()) fresh.push_back(ToInt32(element, key));
    } else {
        fresh.assign(defaultValues.begin(), defaultValues.end());
    }
    // Assigned last, so a bad element leaves `values` as it was, and `defaultValues` may even view
    // the vector being replaced.
    values = std::move(fresh);
}

// ---- writes ----

void TJsonHelper::Set(Json& jsonData, std::string_view key, bool value) { AppendMember(jsonData, key, value); }
void TJsonHelper::Set(Json& jsonData, std::string_view key, std::int32_t value) { AppendMember(jsonData, key, value); }
void TJsonHelper::Set(Json& jsonData, std::string_view key, std::int64_t value) { AppendMember(jsonData, key, value); }
void TJsonHelper::Set(Json& jsonData, std::string_view key, float value) { AppendMember(jsonData, key, JsonFloat(value)); }
void TJsonHelper::Set(Json& jsonData, std::string_view key, double value) {
    AppendMember(jsonData, key, std::isfinite(value) ? Json(value) : Json());
}
void TJsonHelper::Set(Json& jsonData, std::string_view key, std::string_view value) {
    AppendMember(jsonData, key, std::string(value));
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, Vec2 value) {
    Set(jsonData, Suffixed(key, "_x"), value.x);
    Set(jsonData, Suffixed(key, "_y"), value.y);
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, Vec3 value) {
    Set(jsonData, Suffixed(key, "_x"), value.x);
    Set(jsonData, Suffixed(key, "_y"), value.y);
    Set(jsonData, Suffixed(key, "_z"), value.z);
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, Color value) {
    Set(jsonData, Suffixed(key, "_r"), value.r);
    Set(jsonData, Suffixed(key, "_g"), value.g);
    Set(jsonData, Suffixed(key, "_b"), value.b);
    Set(jsonData, Suffixed(key, "_a"), value.a);
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, const AnimationCurve& value) {
    Json keys = Json::array();
    for (const auto& k : value.keys) keys.push_back(KeyframeJson(k));
    AppendMember(jsonData, key, std::move(keys));
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, std::span<const std::string> value) {
    Json array = Json::array();
    for (const auto& item : value) array.push_back(item);
    AppendMember(jsonData, key, std::move(array));
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, std::span<const std::int32_t> value) {
    Json array = Json::array();
    for (auto item : value) array.push_back(item);
    AppendMember(jsonData, key, std::move(array));
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, Rect value) {
    Set(jsonData, Suffixed(key, "_min"), value.min());
    Set(jsonData, Suffixed(key, "_max"), value.max());
}

void TJsonHelper::Set(Json& jsonData, std::string_view key, const IJsonSerialized& instance) {
    JsonNamedObject saved = instance.Save(std::string(key));
    AppendMember(jsonData, saved.name, std::move(saved.value));
}

// ---- other operations ----

bool TJsonHelper::ContainsKey(const Json& jsonData, std::string_view key) { return HasMember(jsonData, key); }

Vec3 TJsonHelper::GetVector3(std::string_view rString) {
    // Needs at least the two enclosing characters, which also keeps the subtraction below from
    // wrapping.
    if (rString.size() < 2) throw JsonFormatError(Quote(rString) + " is not a parenthesised vector");
    std::string_view inner = rString.substr(1, rString.size() - 2);
    std::vector<std::string_view> pieces;
    // Splits at each comma and ends with the piece after the last one, so "(1, 2.5, -3)" gives
    // "1", " 2.5" and " -3". The blanks may stay, because ParseReal trims them.
    for (std::size_t start = 0;;) {
        std::size_t comma = inner.find(',', start);
        pieces.push_back(inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Pieces after the third are ignored. An empty piece among the first three passes this count
    // but raises in ParseReal.
    if (pieces.size() < 3) throw JsonFormatError(Quote(rString) + " does not hold three numbers");
    return {ParseReal<float>(pieces[0], "x", "a float"), ParseReal<float>(pieces[1], "y", "a float"),
            ParseReal<float>(pieces[2], "z", "a float")};
}

// Packs the text as UTF-16LE, the form ZipToJson expects after unpacking, and returns the packed
// size in bytes. Bytes that are not valid UTF-8 are replaced on the way, so such text does not
// come back unchanged.
std::int32_t TJsonHelper::JsonToZip(std::string_view jsonText, std::vector<std::uint8_t>& compressed, std::int32_t compressLevel) {
    std::u16string units = ToUtf16(jsonText);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Low byte first whatever the byte order of the machine: "A" becomes 41 00.
        bytes.push_back(std::uint8_t(u & 0xFF));
        bytes.push_back(std::uint8_t(u >> 8));
    }
    std::vector<std::uint8_t> packed = CompressBuffer(bytes, compressLevel);
    // Tested before `compressed` is touched, so the caller's buffer is unchanged when this raises,
    // and the cast below cannot lose bits.
    if (packed.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("the packed text is larger than a 32-bit count");
    compressed = std::move(packed);
    return static_cast<std::int32_t>(compressed.size());
}

std::string TJsonHelper::ZipToJson(std::span<const std::uint8_t> zipBytes) { return FromUtf16Le(DecompressBuffer(zipBytes)); }

std::string TJsonHelper::ZipToJson(const std::shared_ptr<TextAsset>& textAsset) {
    // No asset gives an empty string, not an error.
    if (!textAsset) return {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(textAsset->text.data());
    // The asset's text is taken as raw bytes with its full size, because packed data may contain
    // zero bytes that would end a C string early.
    return ZipToJson(std::span<const std::uint8_t>(data, textAsset->text.size()));
}

bool TJsonHelper::IsValidateJSON(std::string_view json) {
    try {
        // True only for a text whose root is an object; a well-formed array or a bare number gives
        // false. Parse errors are turned into false below, while other exceptions pass through.
        return ParseOrderedJson(json).is_object();
    } catch (const JsonError&) {
        return false;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace prelude
