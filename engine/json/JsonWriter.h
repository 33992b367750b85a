#pragma once
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/json/JsonFwd.h"
#include "engine/json/JsonReader.h"

namespace prelude {

Json NewJsonObject();
Json NewJsonArray();

// Appends (or replaces) member `name` of `object`; a null node becomes an empty object first.
// JsonTypeError when `object` is some other kind.
void AppendMember(Json& object, std::string_view name, Json value);
// Appends an unnamed element; a null node becomes an empty array first.
void AppendElement(Json& array, Json value);
// Ordinal match on member names; false for anything that is not an object.
bool HasMember(const Json& object, std::string_view name);

// A number that prints as the float's shortest text (0.1f writes 0.1, not 0.10000000149011612)
// and still reads back as the same float. JSON has no NaN or infinity: those write null.
Json JsonFloat(float value);

// The whole number `j` holds when it fits in I (a whole-valued real such as 2.0 or 1e3 counts);
// none for fractions, numbers out of I's range (1e300, 2^40 for 32 bits) and non-numbers.
template <class I>
std::optional<I> WholeNumber(const Json& j) {
    static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>);
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        return std::in_range<I>(v) ? std::optional<I>(static_cast<I>(v)) : std::nullopt;
    }
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        return std::in_range<I>(v) ? std::optional<I>(static_cast<I>(v)) : std::nullopt;
    }
    if (!j.is_number_float()) return std::nullopt;
    double d = j.get<double>();
    // 2^digits is exact in a double, unlike the largest value of a 64-bit I.
    bool fits = d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<I>::min()) &&
                d < std::ldexp(1.0, std::numeric_limits<I>::digits);
    return fits ? std::optional<I>(static_cast<I>(d)) : std::nullopt;
}

// The number `j` holds when it stays finite as an F; none for 1e300 as a float and non-numbers.
template <class F>
std::optional<F> FiniteNumber(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    double v = j.get<double>();
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<F>::max()))) return std::nullopt;
    return static_cast<F>(v);
}

// A value as it appears in a message: its compact text, cut short when long, so that an error
// about a huge or deeply nested value stays one readable line.
std::string JsonExcerpt(const Json& value);

// JSON text; compact for a negative indent. Bytes that are not UTF-8 are written as U+FFFD
// rather than failing, since strings may come from outside.
std::string WriteJson(const Json& value, int indent = -1);

// The writer's parser: same syntax as JsonValue::Parse (single quotes, depth limit, errors as
// JsonParseError naming `origin`) but producing a writable ordered_json.
Json ParseOrderedJson(std::string_view text, std::string_view origin = {});

// A reader tree holding what the writer holds, for code that builds with one model and reads
// with the other.
JsonValue ToReader(const Json& value);

}  // namespace prelude
