#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/JsonWriter.h"

namespace prelude {

// Properties of an analytics event, in insertion order.
using TelvoProperties = std::vector<std::pair<std::string, Json>>;

enum class TelvoType : std::int32_t { Base = 0, LogP1 = 1 };

// A Base event whose properties name a key twice.
class TelvoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The analytics event client: an event goes to the tracking service (Base: a GET with the event's
// JSON in Base64) or to the makers' report endpoint (LogP1: a signed JSON POST), each as a frame
// task on a hidden persistent object. Hosts, token, game tag and signing secret come from the
// build settings; a body written to the log never shows the value of "token".
class Telvo {
public:
    static std::string Token;
    static std::string DistinctID;
    static bool EnableLogging;
    static TelvoProperties SuperProperties;
    static TelvoProperties chinaProperties;

    // Sends both channels to this address instead of the build settings' hosts (QA and tests
    // pointing the client at a dev server); "" goes back to the build settings.
    static void SetHostOverride(std::string host);

    static void SendEvent(const std::string& eventName) { SendEvent(eventName, nullptr, TelvoType::Base); }
    // TelvoError for a Base event whose properties repeat a key; nothing else reaches the caller.
    static void SendEvent(const std::string& eventName, const TelvoProperties* properties, TelvoType panelType);

    // Adds `key`, or replaces its value where it is.
    static void Set(TelvoProperties& properties, const std::string& key, Json value);

    // The report's time entries for this moment (Unix milliseconds): log_time, log_ymd, log_ym,
    // hour and minute in local time, event_time.
    static TelvoProperties TimeEntries(std::int64_t unixMilliseconds);
    // MD5, lower-case hex, of event name + game tag + timestamp + secret.
    static std::string ReportSignature(const std::string& eventName, const std::string& gameTag, std::int64_t timestamp,
                                       const std::string& secret);
    // The JSON text of `body` with every member named "token" left out, at any depth.
    static std::string WithoutToken(const Json& body);
};

}  // namespace prelude
