// The boot road's conversations with the version server: the version check, the server-status
// gate it feeds, and the store-review check.
#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "engine/net/Reachability.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/launcher/VersionServerExchange.h"
#include "framework/net/CommonCode.h"
#include "framework/net/TNetworkData.h"
#include "framework/services/GamePlayLog.h"
#include "framework/services/TelvoSender.h"
#include "framework/ui/TUILoading.h"
#include "framework/ui/TUILoadingEffect.h"

namespace prelude {
namespace {

// The flag picks between the setting's two addresses: true for the version check, false for the
// version server itself.
std::string VersionServerAddress(bool checkUrl) {
    TNetworkSetting* setting = TNetworkData::networkSetting();
    if (!setting) return {};  // the request then fails, and the road offers a retry
    return checkUrl ? setting->versionCheckURL() : setting->versionServerURL();
}

// The details are merged over the two fixed fields, so a detail named "event" or "stage" would
// replace them. A server status event becomes event "boot", stage "server-status", server_status
// "maintenance".
void Stage(World& world, const char* stage, Json details = Json::object()) {
    Json event = {{"event", "boot"}, {"stage", stage}};
    event.update(details);
    world.events().Emit(std::move(event));
}

}  // namespace

// The outcome is told through the request alone: after the await, a caller tests it and returns at
// once if it is empty, since the failure has been shown already.
FrameTask ScenePreLoading::PostToVersionServer(std::string url, HttpFields form, HttpRequest& request) {
    request = HttpRequest::Send(VersionServerExchange::Request(std::move(url), form));
    double elapsed = 0;
    while (!request.isDone()) {
        co_await WaitForEndOfFrame{};
        // Asked again after the wait, so that an answer arriving in the very frame that passes the
        // time limit still counts as an answer.
        if (request.isDone()) break;
        elapsed += world().time().deltaTime;
        if (elapsed > VersionServerExchange::kTimeoutSeconds) break;
    }
    if (request.isDone() && !request.error()) co_return;
    // The last argument is true when the time ran out and false when the request finished with an
    // error. The request is handed over before the next line empties it.
    VersionServerExchange::ShowFailure(*this, request, !request.isDone());
    request = HttpRequest();
}

FrameTask ScenePreLoading::CheckVersion(BootRun& run) {
    // The road counts as ended until the answer has been accepted and stored, so the early returns
    // below need not set the flag.
    run.ended = true;
    Stage(world(), "version-check");
    if (TUILoading* loading = TUILoading::current())
        loading->UpdateDownloadStatus(CommonCode::IosCheck() ? "UI_UPDATE_CHCEK_FILE" : "UI_UPDATE_GET_SERVER_INFO");

    // Tested before anything is sent, so a device without a network gets its own message at once
    // instead of waiting for a request to fail.
    if (Reachability::internetReachability() == NetworkReachability::NotReachable) {
        CreateRetryPopup("UI_UPDATE_NOTREACHABLE");
        co_return;
    }

    std::string url = VersionServerAddress(true);
    Log::Error("=========== checkUpdateURL = " + url);
    run.serverStatus.clear();
    run.notice.reset();
    HttpFields form;  // built apart: GCC 12 cannot keep a braced list alive across a suspension
    form.emplace_back("os", "android");
    form.emplace_back("req_cli_ver", world().application().version);
    HttpRequest request;
    co_await PostToVersionServer(url, std::move(form), request);
    // The dialog for this failure is already showing; ended is still true, so BootSequence stops.
    if (!request) co_return;

    Log::Info(request.text());
    VersionAnswer answer = VersionAnswer::Read(request.text());
    request.Dispose();
    if (answer.kind == VersionAnswer::Kind::Rejected) {
        VersionServerExchange::ShowRejection(*this, answer);
        co_return;
    }
    // An accepted answer without the address list is turned into an unreadable one, so it takes
    // the branch below. This has to come before that branch, and it is what lets the list be
    // dereferenced further down.
    if (answer.kind == VersionAnswer::Kind::Accepted && !answer.adrsList()) {
        answer.kind = VersionAnswer::Kind::Unreadable;
        answer.problem = "the accepted answer has no \"adrs_list\" object";
    }
    if (answer.kind == VersionAnswer::Kind::Unreadable) {
        VersionServerExchange::ShowUnreadable(*this, answer);
        co_return;
    }

    run.serverStatus = answer.serverStatus;
    run.notice = answer.notice;
    GameData_Main::contentsOpenVersion = answer.contentsOpenVersion;
    TelvoSender::ChangePublicIP(answer.publicIp);
    Log::Info("notice:" + answer.notice.value_or(""));
    // The addresses must be stored before cdnURL() is read for the patch, or the patch would not
    // get the server this answer names.
    TNetworkData::SetVersionCheckAddresses(*answer.adrsList());
    // The patch flow takes these; a forced content server wins over the answer's.
    run.downloadURL = TNetworkData::cdnURL();
    run.resourcesVersion = answer.resourcesVersion;
    GamePlayLog::AppOpen();
    run.ended = false;
    Json details = Json::object();
    details["server_status"] = run.serverStatus;
    details["download_url"] = run.downloadURL;
    details["resources_version"] = run.resourcesVersion;
    Stage(world(), "version-accepted", std::move(details));
}

// Acts on the status that CheckVersion stored; it asks the server nothing. As BootSequence calls
// it after the patch, a client under maintenance is still brought up to date before it is stopped.
FrameTask ScenePreLoading::ServerStatusGate(BootRun& run) {
    Json details = Json::object();
    details["server_status"] = run.serverStatus;
    Stage(world(), "server-status", std::move(details));
    // Only this exact text closes the gate; an empty or different status lets the road go on.
    if (run.serverStatus != "maintenance") {
        Stage(world(), "server-status-passed");
        co_return;
    }
    run.ended = true;
    if (TUILoadingEffect::CheckInstance())
        if (TUILoadingEffect* effect = TUILoadingEffect::current(); effect && effect->uiRotationLoadingIcon)
            effect->uiRotationLoadingIcon->Show(false);
    if (TUILoading* loading = TUILoading::current()) loading->SetDefaultTexture();
    // The server's notice takes the place of the text id, and without one UI_MAINTENANCE is used.
    // The single button quits, so this dialog offers no retry.
    CreatePopup(run.notice.value_or("UI_MAINTENANCE"), CommonDialogType::Confirm,
                [self = Ref<ScenePreLoading>(this)] {
                    if (self) self->QuitApplication();
                },
                nullptr);
}

// ShowSplash waits for isReciveIosCheckState, and of the outcomes here only an accepted, readable
// answer sets it. A failed request, a rejection or an unreadable answer leaves it as it was.
FrameTask ScenePreLoading::IosCheckState() {
    std::string url = VersionServerAddress(false) + "/ios_check";
    Log::Error("增加等待3s");
    co_await WaitForSeconds{3};
    HttpFields form;
    form.emplace_back("ios_check", "ios_check");
    form.emplace_back("os", "ios");
    form.emplace_back("req_cli_ver", "1.0.1");
    HttpRequest request;
    co_await PostToVersionServer(url, std::move(form), request);
    if (!request) co_return;
    Log::Error("[ios_check]:" + request.text());
    VersionAnswer answer = VersionAnswer::Read(request.text());
    request.Dispose();
    switch (answer.kind) {
        case VersionAnswer::Kind::Rejected: VersionServerExchange::ShowRejection(*this, answer); break;
        case VersionAnswer::Kind::Unreadable: VersionServerExchange::ShowUnreadable(*this, answer); break;
        case VersionAnswer::Kind::Accepted: {
            std::int32_t hide = 0;
            try {
                // A missing "hide" counts as 0. A value that raises a JsonError turns the answer
                // into an unreadable one and leaves before the flag is set.
                hide = TJsonHelper::GetInt(answer.addData, "hide", 0);
            } catch (const JsonError& e) {
                answer.kind = VersionAnswer::Kind::Unreadable;
                answer.problem = e.what();
                VersionServerExchange::ShowUnreadable(*this, answer);
                co_return;
            }
            // 0 switches the check off and 1 switches it on; another number, such as 2, keeps the
            // present setting but still counts as an answer.
            if (hide == 0) CommonCode::set_IosCheck(false);
            else if (hide == 1) CommonCode::set_IosCheck(true);
            isReciveIosCheckState = true;
            break;
        }
    }
}

}  // namespace prelude
