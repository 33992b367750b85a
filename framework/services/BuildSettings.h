#pragma once
#include <string>
#include <string_view>

namespace prelude {

// The values that identify the game's outside accounts, made at build time into the package's
// settings document "Settings/BuildSettings" (tools/make_build_settings.cmake). None of them is
// written in the code, and none is ever logged: messages name the setting, never its value.
struct BuildSettings {
    std::string crashAppId;             // crash-reporting application id, 10 hex digits
    std::string analyticsToken;         // event-tracking project token, 32 hex digits
    std::string analyticsTrackHost;     // event-tracking service address
    std::string analyticsReportHost;    // report endpoint address
    std::string crashReportHost;        // crash-report upload address
    std::string reportSigningSecret;    // shared with the report endpoint, 32 characters
    std::string gameTag;                // short lower-case identifier of the game
    std::string platformTag;            // lower-case word naming the platform
    std::string moduleVerificationKey;  // Ed25519 public key of the game-logic module, 64 hex digits

    // Loaded from the current package's resources on first use and kept. A package without the
    // document, or with one that does not parse, gives empty values and one error log.
    static const BuildSettings& Current();

    // Reads a settings document; JsonError when it is not a JSON object. Members that are
    // missing read as empty, and values of the wrong form are logged by name and left empty.
    static BuildSettings Parse(std::string_view jsonText);

    static constexpr const char* kResourcePath = "Settings/BuildSettings";
};

}  // namespace prelude
