// Fuzz target for the JSON reader, single quotes included. Beyond not crashing, every document
// it accepts must print as JSON that parses back to the same tree, and the writer's parser must
// agree with the reader on what is valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/json/Json.h"

namespace {

void Walk(const prelude::JsonValue& value) {
    (void)value.Text();
    if (value.IsNumber()) (void)value.AsDouble();
    for (const auto& element : value.Elements()) Walk(element);
    for (const auto& member : value.Members()) {
        if (value.Find(member.name) != &member.value) std::abort();
        Walk(member.value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool readerAccepts = false;
    try {
        prelude::JsonValue value = prelude::JsonValue::Parse(text);
        readerAccepts = true;
        Walk(value);
        if (!(prelude::JsonValue::Parse(value.ToJson()) == value)) std::abort();
    } catch (const prelude::JsonParseError& error) {
        if (error.offset() > size) std::abort();
    }
    bool writerAccepts = false;
    try {
        (void)prelude::WriteJson(prelude::ParseOrderedJson(text));
        writerAccepts = true;
    } catch (const prelude::JsonParseError&) {
    }
    if (readerAccepts != writerAccepts) std::abort();
    return 0;
}
