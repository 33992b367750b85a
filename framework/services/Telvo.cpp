/*
 * Builds analytics events as JSON and sends them without making the caller wait. SendEvent needs a
 * non-empty Token and a current world, settles DistinctID, then either merges the super and caller
 * properties into a tracking GET or packs chinaProperties and the time entries into a signed POST.
 * The request runs as a frame task on the shared runner, and its outcome reaches only the log. The
 * property lists, identity and host override are static state, so a change affects the events
 * built after it, not those already started.
 */
#include "framework/services/Telvo.h"

#include <ctime>
#include <random>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/crypto/Base64.h"
#include "engine/crypto/Crypto.h"
#include "engine/net/HttpRequest.h"
#include "framework/services/BuildSettings.h"
#include "framework/services/PersistentComponent.h"

namespace prelude {

std::string Telvo::Token;
std::string Telvo::DistinctID;
bool Telvo::EnableLogging = false;
TelvoProperties Telvo::SuperProperties;
TelvoProperties Telvo::chinaProperties;

namespace {

constexpr const char* kDistinctIdKey = "telvo_distinct_id";

// Runs the event requests; on a persistent object of its own so that a scene change does not
// cut them off. (Member routines: clang 14 cannot build free coroutines for the fuzz targets.)
class TelvoRunner : public Component {
public:
    // Both routines take their strings by value: the coroutine frame then owns them across
    // co_await, while a reference to SendEvent's temporaries would dangle after the first
    // suspension.
    FrameTask SendTracking(std::string url);
    FrameTask SendReport(std::string url, std::string body, std::string loggedBody);
};
Ref<TelvoRunner> runner;
std::string hostOverride;

// Covers the file-local runner and host override as well as the public members; a new static added
// to the client needs its line here too, or it keeps its old value through a reset.
StaticReset reset([] {
    Telvo::Token.clear();
    Telvo::DistinctID.clear();
    Telvo::EnableLogging = false;
    Telvo::SuperProperties.clear();
    Telvo::chinaProperties.clear();
    runner = nullptr;
    hostOverride.clear();
});

TelvoRunner* Runner() { return PersistentComponent(runner, "Telvo"); }

// Two random 64-bit halves are printed as 8-4-4-4-12 hex digits. The masks make the third group
// start with 4 and the fourth with 8, 9, a or b. The buffer holds 32 digits, 4 hyphens and the
// closing zero, 37 in all.
std::string NewGuid() {
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::uint64_t hi = random(), lo = random();
    hi = (hi & ~0xF000ULL) | 0x4000ULL;                          // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32), static_cast<unsigned>((hi >> 16) & 0xFFFF),
                  static_cast<unsigned>(hi & 0xFFFF), static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return text;
}

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Works in place and descends through objects and arrays, so callers that still need the token
// must pass a copy, as WithoutToken does.
void Strip(Json& json) {
    if (json.is_object()) {
        json.erase("token");
        for (auto& [key, value] : json.items()) Strip(value);
    } else if (json.is_array()) {
        for (auto& value : json) Strip(value);
    }
}

// Blank or empty text gives "". For two spaces, "0" and a newline, the first and last kept
// positions are both 2, so the length is 2 - 2 + 1 = 1.
std::string Trimmed(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace

FrameTask TelvoRunner::SendTracking(std::string url) {
    HttpRequest request = HttpRequest::Get(url);
    co_await request;
    // Three outcomes are told apart: a failed request, a reply of "0", which counts as a refusal
    // even with white space around it, and any other reply, which is logged only when
    // EnableLogging is on.
    if (request.error()) {
        Log::Warning("Error sending telvo event: " + *request.error());
    } else if (Trimmed(request.text()) == "0") {
        Log::Warning("Error on telvo processing event: " + request.text());
    } else if (Telvo::EnableLogging) {
        Log::Info("Telvo processed event: " + request.text());
    }
}

FrameTask TelvoRunner::SendReport(std::string url, std::string body, std::string loggedBody) {
    HttpRequest request = HttpRequest::Post(url, body, {{"content-type", "application/json"}});
    co_await request;
    // Code 0 together with an error means no HTTP reply came, so the URL is logged here and the
    // branch below logs the body too. An error that has a status, such as 500, logs only the body.
    if (request.error() && request.responseCode() == 0) Log::Error("Error sending telvo event: " + url + " " + *request.error());
    if (request.responseCode() == 200) {
        if (Telvo::EnableLogging) Log::Info("Telvo processed event: " + loggedBody);
        else Log::Info(std::string(request.isDone() ? "True " : "False ") + request.text());
    } else {
        Log::Error("Error on telvo processing event: " + loggedBody);
    }
}

void Telvo::SetHostOverride(std::string host) { hostOverride = std::move(host); }

// A linear search keeps the list in insertion order and its keys unique, which matters for
// SuperProperties because a Base event refuses repeated keys.
void Telvo::Set(TelvoProperties& properties, const std::string& key, Json value) {
    for (auto& entry : properties)
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    properties.emplace_back(key, std::move(value));
}

TelvoProperties Telvo::TimeEntries(std::int64_t unixMilliseconds) {
    std::time_t seconds = static_cast<std::time_t>(unixMilliseconds / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0. In log_ymd, month 3 and day 7 add 307 to the
    // year times 10000; log_ym adds just the 3 to the year times 100.
    int year = local.tm_year + 1900, month = local.tm_mon + 1;
    return {{"log_time", static_cast<std::int32_t>(unixMilliseconds / 1000)},
            {"log_ymd", year * 10000 + month * 100 + local.tm_mday},
            {"log_ym", year * 100 + month},
            {"hour", local.tm_hour},
            {"minute", local.tm_min},
            {"event_time", unixMilliseconds}};
}

std::string Telvo::ReportSignature(const std::string& eventName, const std::string& gameTag, std::int64_t timestamp,
                                   const std::string& secret) {
    // The parts are joined without separators, so their order is part of the format: event A, tag
    // B, timestamp 5 and secret S hash the text AB5S.
    return Md5Hex(eventName + gameTag + std::to_string(timestamp) + secret);
}

std::string Telvo::WithoutToken(const Json& body) {
    Json copy = body;
    Strip(copy);
    return copy.dump();
}

void Telvo::SendEvent(const std::string& eventName, const TelvoProperties* properties, TelvoType panelType) {
    if (Token.empty()) {
        Log::Error("Attempted to send an event without setting the Telvo.Token variable.");
        return;
    }
    if (!World::HasCurrent()) return;
    World& world = World::Current();
    // A DistinctID that is already set wins. Otherwise the stored one is used, and a new GUID is
    // made and stored only when there is none, so later runs find the same identity.
    if (DistinctID.empty()) {
        DistinctID = world.preferences().GetString(kDistinctIdKey, "");
        if (DistinctID.empty()) {
            DistinctID = NewGuid();
            world.preferences().SetString(kDistinctIdKey, DistinctID);
        }
    }
    const BuildSettings& settings = BuildSettings::Current();

    if (panelType == TelvoType::Base) {
        Json map = Json::object();
        // Keys are checked across the fixed entries, SuperProperties and the caller's properties
        // together, so a caller's key may not match a super property either. The throw comes
        // before any request has started.
        auto add = [&](const std::string& key, const Json& value) {
            if (map.contains(key)) throw TelvoError("Telvo event \"" + eventName + "\": the property \"" + key + "\" is given twice");
            map[key] = value;
        };
        add("distinct_id", DistinctID);
        add("token", Token);
        for (auto& [key, value] : SuperProperties) add(key, value);
        if (properties)
            for (auto& [key, value] : *properties) add(key, value);
        Json event = {{"event", eventName}, {"properties", map}};
        std::string json = event.dump();
        if (EnableLogging) Log::Info("Sending telvo event: " + WithoutToken(event));
        std::string host = hostOverride.empty() ? settings.analyticsTrackHost : hostOverride;
        TelvoRunner* sender = Runner();
        sender->StartTask(sender->SendTracking(host + "/track/?data=" + ToBase64(json)), "Telvo");
        return;
    }

    Json map = Json::object();
    for (auto& [key, value] : chinaProperties)
        if (key != "screen_length" && key != "screen_width") map[key] = value;
    // Written after chinaProperties, so a time entry replaces a property of the same name.
    for (auto& [key, value] : TimeEntries(NowMilliseconds())) map[key] = value;
    if (EnableLogging) Log::Warning("Sending telvo event: " + WithoutToken(map));

    // One reading serves both the "timestamp" member and the signature, which have to agree. It is
    // taken separately from the reading behind event_time, so the two may differ slightly.
    std::int64_t timestamp = NowMilliseconds();
    Json body = {{"event", eventName},
                        {"game_tag", settings.gameTag},
                        {"data", Json::array({map})},
                        {"timestamp", timestamp},
                        {"signature", ReportSignature(eventName, settings.gameTag, timestamp, settings.reportSigningSecret)}};
    std::string host = hostOverride.empty() ? settings.analyticsReportHost : hostOverride;
    TelvoRunner* sender = Runner();
    sender->StartTask(sender->SendReport(host + "/data/report/" + settings.gameTag, body.dump(), WithoutToken(body)), "Telvo");
}

}  // namespace prelude
