#include "framework/services/CrashReportManager.h"

#include "engine/crash/CrashReporter.h"
#include "framework/services/BuildSettings.h"

namespace prelude {

void CrashReportManager::Awake() { androidAppId = BuildSettings::Current().crashAppId; }

void CrashReportManager::Init() {
    CrashReporter::SetDebugMode(true);
    if (!CrashReporter::Init(androidAppId, world().application().persistentDataPath / kReportFolder)) return;
    if (androidAppId.empty()) Log::Warning("CrashReportManager: the build settings give no application id; reports will carry none");
    CrashReporter::EnableExceptionHandler();
    // The engine log's most severe level is where caught exceptions and launcher failures are
    // written; it plays the part of the exception level here.
    CrashReporter::SetAttachedLogLevel(LogLevel::Error);
}

void CrashReportManager::SetDefaultInfo(const std::string& channel, const std::string& version, const std::string& user) {
    CrashReporter::SetDefaultInfo(channel, version, user);
}

}  // namespace prelude
