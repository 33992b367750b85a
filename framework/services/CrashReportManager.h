#pragma once
#include <string>

#include "framework/data/Singleton.h"

namespace prelude {

// Starts the crash-reporting client early in the boot, so that a crash from the first seconds
// on leaves a report in the data folder ("CrashReports").
class CrashReportManager : public Singleton<CrashReportManager> {
public:
    std::string androidAppId;  // from the build settings, when the component is created
    std::string iOSAppId;      // kept empty; no iPhone build

    static constexpr const char* kReportFolder = "CrashReports";

    void Init();
    void SetDefaultInfo(const std::string& channel, const std::string& version, const std::string& user);

protected:
    void Awake() override;
};

}  // namespace prelude
