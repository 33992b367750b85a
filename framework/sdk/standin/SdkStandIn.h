#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/java/JavaObject.h"
#include "engine/json/JsonReader.h"

namespace prelude {

class World;

// The Java side of the publisher SDK as a desktop plays it: the SDK's methods on the activity,
// answering as a configuration says, with its callbacks sent to "(zefsdk_callback)" after delays
// of game time. README.md beside this file describes the configuration.
struct SdkStandInConfig {
    // What an operation answers ("success", "fail", "timeout", "never"; which ones depend on the
    // operation) and after how many seconds of game time.
    struct Answer {
        std::string answer = "success";
        double delay = 0;
    };
    struct Guarded {
        bool supported = true;
        Answer reply;
    };
    struct Scripted {
        double at = 0;  // seconds of game time after installation
        std::string method;
        std::string argument;
    };

    Answer init{"success", 0.5};
    Answer login{"success", 0.5};
    JsonValue user;  // the login result's members: an object, or null for none
    Guarded logout, switchLogin, submitExtraData;
    Guarded exit, accountCenter;  // supported or not; nothing to answer
    Answer pay{"success", 1.0};
    bool debug = false;
    std::map<std::string, JavaValue> values;  // the getters' answers
    std::set<std::string> missingMethods;
    std::map<std::string, std::string> throwingMethods;  // method -> "exception.Class: message"
    std::vector<Scripted> script;
};

// A configuration that cannot be used; the message names the file and the member.
class SdkStandInConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Members left out keep the defaults above; an unknown member is an error, so that a misspelt
// one does not silently keep its default.
SdkStandInConfig ParseSdkStandInConfig(std::string_view text, const std::string& origin);
SdkStandInConfig LoadSdkStandInConfig(const std::filesystem::path& file);

// Installs the phone's Java side if it is not there yet, then the SDK on its activity, replacing
// an SDK installed before. The file form throws SdkStandInConfigError for a file that is
// missing or wrong; the world form reads the package's "sdk.json", or keeps the defaults when
// the package has none.
void InstallSdkStandIn(World& world, const SdkStandInConfig& config);
void InstallSdkStandIn(World& world, const std::filesystem::path& configFile);
void InstallSdkStandIn(World& world);

}  // namespace prelude
