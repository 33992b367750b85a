#pragma once
// The JSON model by name only, for headers that pass documents around without looking inside;
// engine/json/JsonWriter.h has the whole of it.
#include <nlohmann/json_fwd.hpp>

namespace prelude {

// The writer's object model: nlohmann's ordered_json, whose objects keep members in the order
// they were added. Appending a name that is already there replaces that member in its place.
using Json = nlohmann::ordered_json;

}  // namespace prelude
