#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/json/JsonReader.h"

namespace prelude {

// The writer's object model: nlohmann's ordered_json, whose objects keep members in the order
// they were added. Appending a name that is already there replaces that member in its place.
using OrderedJson = nlohmann::ordered_json;

OrderedJson NewJsonObject();
OrderedJson NewJsonArray();

// Appends (or replaces) member `name` of `object`; a null node becomes an empty object first.
// JsonTypeError when `object` is some other kind.
void AppendMember(OrderedJson& object, std::string_view name, OrderedJson value);
// Appends an unnamed element; a null node becomes an empty array first.
void AppendElement(OrderedJson& array, OrderedJson value);
// Ordinal match on member names; false for anything that is not an object.
bool HasMember(const OrderedJson& object, std::string_view name);

// A number that prints as the float's shortest text (0.1f writes 0.1, not 0.10000000149011612)
// and still reads back as the same float. JSON has no NaN or infinity: those write null.
OrderedJson JsonFloat(float value);

// JSON text; compact for a negative indent. Bytes that are not UTF-8 are written as U+FFFD
// rather than failing, since strings may come from outside.
std::string WriteJson(const OrderedJson& value, int indent = -1);

// The writer's parser: same syntax as JsonValue::Parse (single quotes, depth limit, errors as
// JsonParseError) but producing a writable ordered_json.
OrderedJson ParseOrderedJson(std::string_view text);

// A reader tree holding what the writer holds, for code that builds with one model and reads
// with the other.
JsonValue ToReader(const OrderedJson& value);

}  // namespace prelude
