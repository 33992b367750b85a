/*
 * Reads the JSON text that comes from the SDK into records, and logs payment records. Member
 * values are first turned into text by sdk_text::Of, and numbers and flags are then parsed
 * strictly from that text, raising SdkFormatError that names the member. The three readers treat
 * bad input differently: the login result answers none for text that is not JSON, while the two
 * beans let the parse error through but accept absent or empty input and keep their defaults.
 */
#include "framework/sdk/ZefSDKRecords.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "engine/core/Log.h"
#include "engine/json/JsonWriter.h"
#include "engine/text/Trim.h"

namespace prelude {

namespace sdk_text {
namespace {

// Trims the text and drops one leading plus, which std::from_chars does not accept, so " +42 "
// gives 42. The error quotes the text as it came, before trimming.
template <class T>
T ParseWhole(std::string_view text, std::string_view member, const char* what) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The end check refuses trailing characters: "12a" stops at the "a" and "12.0" at the point.
    // ec catches text without digits and overflow, such as 2147483648 read as 32 bits.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw SdkFormatError("member \"" + std::string(member) + "\": '" + std::string(text) + "' is not " + what);
    return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

// Nested arrays and objects are written back as JSON, so a structured member can still be kept in
// a string field.
std::string Of(const JsonValue& value) {
    if (value.IsArray() || value.IsObject()) return value.ToJson();
    return std::string(value.Text());
}

std::int32_t ParseInt(std::string_view text, std::string_view member) {
    return ParseWhole<std::int32_t>(text, member, "a 32-bit whole number");
}

std::int64_t ParseLong(std::string_view text, std::string_view member) {
    return ParseWhole<std::int64_t>(text, member, "a 64-bit whole number");
}

// " TRUE " is accepted, since case and surrounding blanks are ignored; "1", "0" and empty text
// raise.
bool ParseBool(std::string_view text, std::string_view member) {
    std::string_view t = Trim(text);
    if (EqualsIgnoringCase(t, "true")) return true;
    if (EqualsIgnoringCase(t, "false")) return false;
    throw SdkFormatError("member \"" + std::string(member) + "\": '" + std::string(text) + "' is not True or False");
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace sdk_text

namespace {

// A string member: its text, or none for JSON null.
SdkString StringMember(const JsonValue& value) {
    // Null has to be caught before Of, whose plain string result cannot express "none".
    if (value.IsNull()) return std::nullopt;
    return sdk_text::Of(value);
}

std::string Text(const SdkString& s) { return s.value_or(""); }

}  // namespace

// Gives none for absent input or text that is not JSON, but raises SdkFormatError for JSON of
// another shape or a malformed number or flag. Callers therefore have both outcomes to handle.
std::optional<ZefSDKLoginResult> ZefSDKLoginResult::parseSDKLoginResult(const SdkString& jsonData) {
    // The payload carries the login token, so only the marker is logged.
    Log::Error("CCCB:");
    if (!jsonData) return std::nullopt;
    JsonValue json;
    // The try covers the parse alone, so format errors raised further down still reach the caller.
    try {
        json = JsonValue::Parse(*jsonData);
    } catch (const JsonParseError&) {
        return std::nullopt;
    }
    if (!json.IsObject()) throw SdkFormatError("the login result is JSON but not an object");

    ZefSDKLoginResult result;
    // Driven by the members present: one that is missing leaves the record's default in place, and
    // an unknown name is ignored.
    for (const auto& [name, value] : json.Members()) {
        if (name == "success") result.isSuc = sdk_text::ParseBool(sdk_text::Of(value), name);
        else if (name == "is_adult") result.isAdult = sdk_text::ParseBool(sdk_text::Of(value), name);
        else if (name == "user_id") result.userID = sdk_text::ParseInt(sdk_text::Of(value), name);
        else if (name == "timestamp") result.timestamp = sdk_text::ParseLong(sdk_text::Of(value), name);
        else if (name == "sdk_user_id") result.sdkUserID = StringMember(value);
        else if (name == "user_name") result.userName = StringMember(value);
        else if (name == "token") result.token = StringMember(value);
        else if (name == "extend") result.extend = StringMember(value);
        else if (name == "error_msg") result.errorMsg = StringMember(value);
    }
    return result;
}

// Absent or empty input is logged and leaves the members at their defaults; other unusable input
// raises, so no half-filled object results.
ZefSDKParamsBean::ZefSDKParamsBean(const SdkString& param) {
    static constexpr const char* kPrefix = "[ZefSDKParamsBean] ";
    if (!param || param->empty()) {
        Log::Error(kPrefix);
        Log::Error("[ZefSDKParamsBean] 参数错误");
        return;
    }
    JsonValue json;
    try {
        json = JsonValue::Parse(*param);
    } catch (const JsonParseError&) {
        // Unparsed text cannot have its app key cut out, so none of it is logged.
        Log::Error(std::string(kPrefix) + "(not JSON, " + std::to_string(param->size()) + " bytes)");
        throw;
    }
    if (!json.IsObject()) {
        Log::Error(std::string(kPrefix) + json.ToJson());
        throw SdkFormatError("the SDK parameters are JSON but not an object");
    }
    {
        // A second parse gives a copy whose app key can be erased for the log, while json keeps it
        // for the field table below.
        Json shown = ParseOrderedJson(*param);
        shown.erase("appKey");
        Log::Error(kPrefix + WriteJson(shown));
    }

    // Pairs a JSON name with a pointer to the member it fills, so one table serves both the
    // reading and the logging loop.
    struct StringField {
        const char* name;
        std::string ZefSDKParamsBean::*field;
    };
    // Row order is also the log order. A new row is read and logged automatically, so a value that
    // must stay out of the log needs its own skip in the second loop, as appKey has.
    static const StringField kFields[] = {
        {"appId", &ZefSDKParamsBean::appId},
        {"appKey", &ZefSDKParamsBean::appKey},
        {"channelId", &ZefSDKParamsBean::channelId},
        {"channelName", &ZefSDKParamsBean::channelName},
        {"subChannelId", &ZefSDKParamsBean::subChannelId},
        {"subChannelName", &ZefSDKParamsBean::subChannelName},
        {"deviceId", &ZefSDKParamsBean::deviceId},
        {"commonData", &ZefSDKParamsBean::commonData},
        {"sdkExtension", &ZefSDKParamsBean::sdkExtension},
        {"sdkVersionCode", &ZefSDKParamsBean::sdkVersionCode},
        {"sdkVersion", &ZefSDKParamsBean::sdkVersion},
        {"channelSdkVersion", &ZefSDKParamsBean::channelSdkVersion},
        {"idfa", &ZefSDKParamsBean::idfa},
        {"imei", &ZefSDKParamsBean::imei},
        {"packageVersion", &ZefSDKParamsBean::packageVersion},
        {"packageName", &ZefSDKParamsBean::packageName},
        {"networkType", &ZefSDKParamsBean::networkType},
        {"osVersion", &ZefSDKParamsBean::osVersion},
    };
    for (const auto& f : kFields) {
        const JsonValue* value = json.Find(f.name);
        // A missing member and a JSON null both end up as an empty string.
        this->*f.field = value && !value->IsNull() ? sdk_text::Of(*value) : std::string();
    }
    const JsonValue* emulator = json.Find("isEmulator");
    // Absence means false, but a member that is present has to read as true or false, or the
    // constructor raises.
    bool isEm = emulator ? sdk_text::ParseBool(sdk_text::Of(*emulator), "isEmulator") : false;
    isEmulator = isEm ? 1 : 0;
    Log::Error(std::string("end isEm:") + sdk_text::BoolText(isEm));

    for (const auto& f : kFields) {
        if (f.field == &ZefSDKParamsBean::appKey) continue;
        // isEmulator is not a string and has no row, so it is logged just ahead of the osVersion
        // row.
        if (f.field == &ZefSDKParamsBean::osVersion) Log::Error("isEmulator: " + std::to_string(isEmulator));
        Log::Error(std::string(f.name) + ": " + this->*f.field);
    }
}

// Stricter than ZefSDKParamsBean: once there is text, all five members have to be present, and the
// first one missing in reading order is named in the error.
ZefUserBean::ZefUserBean(const SdkString& param) {
    if (!param || param->empty()) {
        Log::Error("[ZefUserBean] 参数错误");
        return;
    }
    JsonValue json = JsonValue::Parse(*param);
    if (!json.IsObject()) throw SdkFormatError("the user is JSON but not an object");
    // The returned reference points into json, which outlives each use here.
    auto member = [&](const char* name) -> const JsonValue& {
        const JsonValue* value = json.Find(name);
        if (!value) throw SdkFormatError(std::string("the user has no member \"") + name + "\"");
        return *value;
    };
    userId = sdk_text::Of(member("userID"));
    uid = sdk_text::ParseLong(sdk_text::Of(member("uid")), "uid");
    userName = sdk_text::Of(member("userName"));
    token = sdk_text::Of(member("token"));
    extension = sdk_text::Of(member("extension"));
}

void ZefSDKPayParams2::printPayParamsForDebug() const {
    auto number = [](auto v) { return std::to_string(v); };
    char price[32];
    // std::to_chars writes the shortest text that reads back as the same value, 0.1 rather than
    // 0.100000 as std::to_string would give. It adds no terminator, hence the string built from
    // the range up to end.
    auto end = std::to_chars(price, price + sizeof price, this->price).ptr;
    Log::Error("cpOrderId:" + Text(cpOrderId));
    Log::Error("orderId:" + Text(orderId));
    Log::Error("roleId:" + Text(roleId));
    Log::Error("roleName:" + Text(roleName));
    Log::Error("roleLevel:" + number(roleLevel));
    Log::Error("vip:" + Text(vip));
    Log::Error("coinNum:" + number(coinNum));
    Log::Error("serverId:" + Text(serverId));
    Log::Error("serverName:" + Text(serverName));
    Log::Error("productId:" + Text(productId));
    Log::Error("productName:" + Text(productName));
    Log::Error("productDesc:" + Text(productDesc));
    Log::Error("price:" + std::string(price, end));
    Log::Error("amount:" + number(amount));
    Log::Error("productExt:" + Text(productExt));
}

}  // namespace prelude
