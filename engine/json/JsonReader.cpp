#include "engine/json/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <numeric>

#include "engine/json/JsonParseSupport.h"

namespace prelude {

const char* JsonKindName(JsonKind kind) {
    // There is no default case, so a compiler can warn when a new kind is left out.
    switch (kind) {
        case JsonKind::Null: return "null";
        case JsonKind::Boolean: return "boolean";
        case JsonKind::Integer: return "integer";
        case JsonKind::Long: return "long";
        case JsonKind::Real: return "real";
        case JsonKind::String: return "string";
        case JsonKind::Array: return "array";
        case JsonKind::Object: return "object";
    }
    return "unknown";
}

namespace {

// Small objects are searched in order; past this many members a sorted index pays for itself.
constexpr std::size_t kIndexedObjectSize = 8;

template <class T>
std::string DigitsOf(T value) {
    // The longest 64-bit values take 20 characters, so the conversion cannot run out of room and
    // its error code needs no check.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Quotes, backslashes and control bytes are escaped; all other bytes, UTF-8 sequences included,
// pass through as they are.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xf];
                    out += hex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Recurses once per nesting level, so the parser's depth limit also bounds the stack used here.
void AppendJson(std::string& out, const JsonValue& value) {
    switch (value.Kind()) {
        case JsonKind::String: AppendQuoted(out, value.Text()); break;
        case JsonKind::Array: {
            out += '[';
            bool first = true;
            for (const JsonValue& element : value.Elements()) {
                if (!first) out += ',';
                first = false;
                AppendJson(out, element);
            }
            out += ']';
            break;
        }
        case JsonKind::Object: {
            out += '{';
            bool first = true;
            for (const JsonMember& member : value.Members()) {
                if (!first) out += ',';
                first = false;
                AppendQuoted(out, member.name);
                out += ':';
                AppendJson(out, member.value);
            }
            out += '}';
            break;
        }
        // The text form of null, booleans and numbers is already valid JSON.
        default: out += value.Text(); break;
    }
}

}  // namespace

// Turns the strict parser's events into a JsonValue tree.
class JsonTreeBuilder {
public:
    using Events = nlohmann::json;

    JsonValue root;
    // Counts bytes of the text given to the strict parser; SaxParse maps it back to the caller's
    // text.
    std::size_t errorOffset = 0;
    std::string errorReason;
    // Set when Open stops the parse. No parse_error event follows in that case, so SaxParse finds
    // the position itself.
    bool tooDeep = false;

    bool null() { return Add(Scalar(JsonKind::Null, "null")); }
    bool boolean(bool value) { return Add(Scalar(JsonKind::Boolean, value ? "true" : "false")); }
    bool number_integer(Events::number_integer_t value) { return Add(Whole(value, DigitsOf(value))); }
    bool number_unsigned(Events::number_unsigned_t value) {
        JsonValue v = Whole(static_cast<std::int64_t>(value), DigitsOf(value));
        if (value > static_cast<std::uint64_t>(INT64_MAX)) {
            v.kind_ = JsonKind::Long;
            v.unsignedValue_ = true;
        }
        return Add(std::move(v));
    }
    bool number_float(Events::number_float_t value, const std::string& literal) {
        JsonValue v = Scalar(JsonKind::Real, literal);
        v.real_ = value;
        return Add(std::move(v));
    }
    bool string(std::string& value) { return Add(Scalar(JsonKind::String, std::move(value))); }
    bool binary(Events::binary_t&) { return false; }  // never produced by the text parser
    bool start_object(std::size_t) { return Open(JsonKind::Object); }
    bool key(std::string& name) {
        pendingKey_ = std::move(name);
        return true;
    }
    bool end_object() {
        open_.back()->FinishObject();
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return Open(JsonKind::Array); }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        // position counts the bytes read, the offending one included.
        errorOffset = position == 0 ? 0 : position - 1;
        errorReason = json_detail::ParserReason(error.what());
        return false;
    }

private:
    static JsonValue Scalar(JsonKind kind, std::string text) {
        JsonValue v;
        v.kind_ = kind;
        v.text_ = std::move(text);
        return v;
    }
    // The kind depends on the value alone: 2147483647 is an Integer, 2147483648 a Long.
    static JsonValue Whole(std::int64_t value, std::string text) {
        bool fits32 = value >= INT32_MIN && value <= INT32_MAX;
        JsonValue v = Scalar(fits32 ? JsonKind::Integer : JsonKind::Long, std::move(text));
        v.int_ = value;
        return v;
    }

    // Returning true tells the parser to go on.
    bool Add(JsonValue&& value) {
        Place(std::move(value));
        return true;
    }

    // Stores the value as the root or in the innermost open container and returns its address in
    // the tree, which Open needs in order to fill it later.
    JsonValue* Place(JsonValue&& value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        JsonValue& parent = *open_.back();
        if (parent.kind_ == JsonKind::Array) {
            parent.elements_.push_back(std::move(value));
            return &parent.elements_.back();
        }
        parent.members_.push_back({std::move(pendingKey_), std::move(value)});
        return &parent.members_.back().value;
    }
    bool Open(JsonKind kind) {
        // Checked before anything is placed: with 512 containers open, the next bracket is the
        // 513th level, the one SaxParse looks for when it reports the error.
        if (open_.size() >= static_cast<std::size_t>(JsonValue::MaxDepth)) {
            tooDeep = true;
            return false;
        }
        JsonValue v;
        v.kind_ = kind;
        // A fresh value carries the text "null", which a container must not show.
        v.text_.clear();
        // Pointers stay valid: a parent's vector only grows once this child is closed.
        open_.push_back(Place(std::move(v)));
        return true;
    }

    // Containers not yet closed, outermost first, as pointers into the tree under root.
    std::vector<JsonValue*> open_;
    std::string pendingKey_;
};

JsonValue JsonValue::Parse(std::string_view text, std::string_view origin) {
    JsonTreeBuilder builder;
    json_detail::SaxParse(text, builder, MaxDepth, origin);
    // The root is a member of the builder, so without the move the whole tree would be copied.
    return std::move(builder.root);
}

// Merges duplicate names, then builds the index. {"a":1,"b":2,"a":3} ends as a:3, b:2.
void JsonValue::FinishObject() {
    const std::size_t n = members_.size();
    if (n < 2) return;
    std::vector<bool> dropped(n, false);
    bool anyDropped = false;
    auto mergeInto = [&](std::size_t keep, std::size_t later) {
        // Only the value moves. The name of the dropped member stays intact, as later comparisons
        // may still read it.
        members_[keep].value = std::move(members_[later].value);
        dropped[later] = anyDropped = true;
    };

    if (n <= kIndexedObjectSize) {
        for (std::size_t i = 1; i < n; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (!dropped[j] && members_[j].name == members_[i].name) {
                    mergeInto(j, i);
                    break;
                }
    } else {
        // Equal names end up side by side, earliest first, so each run merges into its head.
        std::vector<std::uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        auto byName = [&](std::uint32_t a, std::uint32_t b) { return members_[a].name < members_[b].name; };
        // The sort must be stable: otherwise a later duplicate could become the head, and both the
        // kept place and the winning value would change.
        std::stable_sort(order.begin(), order.end(), byName);
        std::uint32_t head = order[0];
        for (std::size_t i = 1; i < n; ++i) {
            if (members_[order[i]].name == members_[head].name)
                mergeInto(head, order[i]);
            else
                head = order[i];
        }
    }

    if (anyDropped) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!dropped[i]) {
                // Moving a member onto itself could empty its strings and vectors.
                if (out != i) members_[out] = std::move(members_[i]);
                ++out;
            }
        members_.resize(out);
    }
    // The index holds positions, so it can only be built after compaction. Ten members with three
    // duplicates shrink to seven and get none.
    if (members_.size() > kIndexedObjectSize) {
        index_.resize(members_.size());
        std::iota(index_.begin(), index_.end(), 0u);
        // Names are unique by now, so a stable sort is not needed.
        std::sort(index_.begin(), index_.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return members_[a].name < members_[b].name; });
    }
}

std::string JsonValue::ToJson() const {
    std::string out;
    AppendJson(out, *this);
    return out;
}

bool JsonValue::AsBool() const {
    if (kind_ != JsonKind::Boolean) throw JsonTypeError(std::string("expected a boolean, found ") + JsonKindName(kind_));
    return text_ == "true";
}

std::int64_t JsonValue::AsInt64() const {
    if (kind_ != JsonKind::Integer && kind_ != JsonKind::Long)
        throw JsonTypeError(std::string("expected a whole number, found ") + JsonKindName(kind_));
    // Such a value is held wrapped in int_, so returning it would give a negative number.
    if (unsignedValue_) throw JsonTypeError("number " + text_ + " does not fit in 64 signed bits");
    return int_;
}

double JsonValue::AsDouble() const {
    if (kind_ == JsonKind::Real) return real_;
    // Casting back to unsigned undoes the wrap made while parsing: a stored -1 reads as
    // 18446744073709551615 before it becomes a double, which may round.
    if (kind_ == JsonKind::Integer || kind_ == JsonKind::Long)
        return unsignedValue_ ? static_cast<double>(static_cast<std::uint64_t>(int_)) : static_cast<double>(int_);
    throw JsonTypeError(std::string("expected a number, found ") + JsonKindName(kind_));
}

const std::string& JsonValue::AsString() const {
    if (kind_ != JsonKind::String) throw JsonTypeError(std::string("expected a string, found ") + JsonKindName(kind_));
    return text_;
}

std::size_t JsonValue::Size() const {
    return kind_ == JsonKind::Array ? elements_.size() : kind_ == JsonKind::Object ? members_.size() : 0;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
    // An empty index means a small object or no object at all; the latter has no members, so the
    // loop finds nothing.
    if (index_.empty()) {
        for (const JsonMember& member : members_)
            if (member.name == name) return &member.value;
        return nullptr;
    }
    // Must compare names in the same order FinishObject sorted them by.
    auto it = std::lower_bound(index_.begin(), index_.end(), name,
                               [&](std::uint32_t i, std::string_view n) { return members_[i].name < n; });
    // The search yields the first name not less than the wanted one, which may be a different
    // name.
    if (it == index_.end() || members_[*it].name != name) return nullptr;
    return &members_[*it].value;
}

const JsonValue& JsonValue::At(std::string_view name) const {
    // Tested first so that a wrong kind is not reported as a missing member.
    if (kind_ != JsonKind::Object) throw JsonTypeError(std::string("expected an object, found ") + JsonKindName(kind_));
    if (const JsonValue* value = Find(name)) return *value;
    throw JsonTypeError("no member \"" + std::string(name) + "\"");
}

const JsonValue& JsonValue::At(std::size_t index) const {
    if (kind_ != JsonKind::Array) throw JsonTypeError(std::string("expected an array, found ") + JsonKindName(kind_));
    if (index >= elements_.size())
        throw JsonTypeError("index " + std::to_string(index) + " is past the end of an array of " + std::to_string(elements_.size()));
    return elements_[index];
}

// Numbers compare by spelling, so 1.0 and 1.00 differ, and objects with the same members in
// another order are unequal.
bool operator==(const JsonValue& a, const JsonValue& b) {
    return a.kind_ == b.kind_ && a.text_ == b.text_ && a.elements_ == b.elements_ && a.members_ == b.members_;
}

}  // namespace prelude
