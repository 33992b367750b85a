#pragma once
#include <string>

namespace prelude {

// Sends the crash reports that earlier runs stored, once at start-up: each file as it is, byte for
// byte (POST, text/plain), to the build settings' crash-report host + "/crash/" + the application
// id. A report the service accepted (status 200) is deleted; any other outcome keeps it for the
// next start. The uploads run one after another on a persistent object of their own and never hold
// up the boot road.
class CrashReportUpload {
public:
    static void Start();
    // Uploads go to this address instead of the build settings' host; "" goes back to it.
    static void SetHostOverride(std::string host);
};

}  // namespace prelude
