/*
 * Collects the crash reports left in the data folder and posts them one at a time from a frame
 * task. Start() gathers the file list and the target address, then hands both to the uploader
 * component and returns without waiting. The files themselves are the queue: deleting one marks it
 * as done, and one that stays is found again by a later Start().
 */
#include "framework/services/CrashReportUpload.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/crash/CrashReport.h"
#include "engine/net/HttpRequest.h"
#include "engine/core/Component.h"
#include "framework/services/BuildSettings.h"
#include "framework/services/CrashReportManager.h"
#include "framework/services/PersistentComponent.h"

namespace prelude {
namespace {

// (A member routine: clang 14 cannot build free coroutines for the fuzz targets.)
class CrashReportUploader : public Component {
public:
    // Both parameters are taken by value because the coroutine outlives the Start() call that
    // supplies them; references would dangle after the first suspension.
    FrameTask UploadAll(std::vector<std::filesystem::path> files, std::string url);
};

std::string hostOverride;
Ref<CrashReportUploader> uploader;
StaticReset reset([] {
    hostOverride.clear();
    uploader = nullptr;
});

}  // namespace

FrameTask CrashReportUploader::UploadAll(std::vector<std::filesystem::path> files, std::string url) {
    for (const auto& file : files) {
        auto bytes = ReadTextFile(file);
        // One unreadable file is skipped without stopping the rest of the list.
        if (!bytes) {
            Log::Warning("CrashReportUpload: cannot read " + file.string() + "; it stays for the next start");
            continue;
        }
        HttpRequest request = HttpRequest::Post(url, std::move(*bytes), {{"Content-Type", "text/plain; charset=utf-8"}});
        // The task is suspended until this request finishes, which keeps at most one report in
        // flight per task.
        co_await request;
        // Both conditions must hold before the only stored copy is deleted.
        if (request.responseCode() == 200 && !request.error()) {
            std::error_code ec;
            // The error_code form keeps a failed deletion from throwing out of the task and
            // dropping the remaining files. A report that cannot be deleted will be sent again at
            // a later start.
            std::filesystem::remove(file, ec);
            if (ec) Log::Warning("CrashReportUpload: sent " + file.string() + " but cannot delete it: " + ec.message());
            else Log::Info("CrashReportUpload: sent and deleted " + file.filename().string());
        } else {
            Log::Warning("CrashReportUpload: " + file.filename().string() + " not accepted (" +
                         request.error().value_or("status " + std::to_string(request.responseCode())) + "); it stays for the next start");
        }
    }
}

void CrashReportUpload::SetHostOverride(std::string host) { hostOverride = std::move(host); }

void CrashReportUpload::Start() {
    World& world = World::Current();
    auto files = StoredCrashReports(world.application().persistentDataPath / CrashReportManager::kReportFolder);
    // With nothing to send, neither the settings are consulted nor the uploader object created.
    if (files.empty()) return;
    const BuildSettings& settings = BuildSettings::Current();
    std::string host = hostOverride.empty() ? settings.crashReportHost : hostOverride;
    if (host.empty()) {
        Log::Warning("CrashReportUpload: the build settings name no crashReportHost; " + std::to_string(files.size()) +
                     " report(s) stay for a later start");
        return;
    }
    // The task runs on an object that survives scene changes, so loading another scene does not
    // cut the uploads short.
    CrashReportUploader* sender = PersistentComponent(uploader, "CrashReportUpload");
    sender->StartTask(sender->UploadAll(std::move(files), host + "/crash/" + settings.crashAppId), "CrashReportUpload");
}

}  // namespace prelude
