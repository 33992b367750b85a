#pragma once
#include <string>

#include "engine/json/JsonWriter.h"

namespace prelude {

// What a record's Save hands back: its members, and the name it goes under in the parent.
struct JsonNamedObject {
    std::string name;
    Json value = Json::object();
};

}  // namespace prelude
