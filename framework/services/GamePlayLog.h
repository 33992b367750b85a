#pragma once
#include <cstdint>

namespace prelude {

// The analytics facade the launcher, the loading screen and the game module call at each moment
// worth recording. The moments declared here are ones this build does not report: the calls take
// their arguments and return at once, so callers keep one call site per moment whether or not a
// later build reports it, and none of them can fail or hold the caller up.
class GamePlayLog {
public:
    static bool isInit;

    // Starts the analytics sender; once per process.
    static void Init();
    // Attaches the logged-in SDK user to every later report.
    static void InitSDKUsername();
    // Reports the application opening (after the version check).
    static void AppOpen();

    // The player quits the application.
    static void LogOut();
    // A lobby loading screen closes; `loadingStartTime` is when it opened, in server ticks.
    static void Mainscr(std::int64_t loadingStartTime);
};

}  // namespace prelude
