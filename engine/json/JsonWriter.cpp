#include "engine/json/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "engine/json/JsonParseSupport.h"

namespace prelude {

Json NewJsonObject() { return Json::object(); }
Json NewJsonArray() { return Json::array(); }

void AppendMember(Json& object, std::string_view name, Json value) {
    if (object.is_null()) object = Json::object();
    if (!object.is_object()) throw JsonTypeError(std::string("cannot add a member to a ") + object.type_name());
    object[std::string(name)] = std::move(value);
}

void AppendElement(Json& array, Json value) {
    if (array.is_null()) array = Json::array();
    if (!array.is_array()) throw JsonTypeError(std::string("cannot add an element to a ") + array.type_name());
    array.push_back(std::move(value));
}

bool HasMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return false;
    for (const auto& member : object.items())
        if (member.key() == name) return true;
    return false;
}

Json JsonFloat(float value) {
    if (!std::isfinite(value)) return nullptr;
    // The shortest digits that identify the float, read back as a double, print the same way.
    char buffer[32];
    auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = 0;
    std::from_chars(buffer, printed.ptr, widened);
    return widened;
}

std::string WriteJson(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string JsonExcerpt(const Json& value) {
    constexpr std::size_t kLongest = 60;
    std::string text = WriteJson(value);
    if (text.size() <= kLongest) return text;
    // Cut at a character boundary, not inside one.
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

namespace {

// Builds an ordered_json from the strict parser's events. nlohmann's own builder would do,
// but it raises a different exception type for some errors (number overflow) and knows no
// depth limit; this one reports everything the way the reader does.
class OrderedBuilder {
public:
    using Events = nlohmann::json;

    Json root;
    std::size_t errorOffset = 0;
    std::string errorReason;
    bool tooDeep = false;

    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(Events::number_integer_t value) { return Add(value); }
    bool number_unsigned(Events::number_unsigned_t value) { return Add(value); }
    bool number_float(Events::number_float_t value, const std::string&) { return Add(value); }
    bool string(std::string& value) { return Add(std::move(value)); }
    bool binary(Events::binary_t&) { return false; }  // never produced by the text parser
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool key(std::string& name) {
        pendingKey_ = std::move(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        errorOffset = position == 0 ? 0 : position - 1;
        errorReason = json_detail::ParserReason(error.what());
        return false;
    }

private:
    Json* Place(Json&& value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[pendingKey_];
        slot = std::move(value);
        return &slot;
    }
    bool Add(Json&& value) {
        Place(std::move(value));
        return true;
    }
    bool Open(Json&& container) {
        if (open_.size() >= static_cast<std::size_t>(JsonValue::MaxDepth)) {
            tooDeep = true;
            return false;
        }
        // Pointers stay valid: a parent only grows once this child is closed.
        open_.push_back(Place(std::move(container)));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    std::vector<Json*> open_;
    std::string pendingKey_;
};

}  // namespace

Json ParseOrderedJson(std::string_view text, std::string_view origin) {
    OrderedBuilder builder;
    json_detail::SaxParse(text, builder, JsonValue::MaxDepth, origin);
    return std::move(builder.root);
}

JsonValue ToReader(const Json& value) { return JsonValue::Parse(WriteJson(value)); }

}  // namespace prelude
