#pragma once
// The JSON facilities in one include: the reader tree (JsonValue), the writer model
// (Json and its helpers) and their errors.
#include "engine/json/JsonError.h"
#include "engine/json/JsonReader.h"
#include "engine/json/JsonWriter.h"
