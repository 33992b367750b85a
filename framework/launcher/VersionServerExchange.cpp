/*
 * Builds the form POST for the version server and turns the ways the exchange can go wrong into
 * dialogs on the launcher. ShowFailure sorts requests that ended without an answer: a timeout, an
 * answer over the size limit, or a transport error whose text ErrorContent maps to dialog content.
 * ShowRejection and ShowUnreadable take a VersionAnswer instead. The functions share no mutable
 * state, and the button callbacks made here hold a Ref to the launcher that they test before
 * quitting through it.
 */
#include "framework/launcher/VersionServerExchange.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/net/HttpErrors.h"
#include "engine/net/OpenUrl.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/localization/TTable.h"

namespace prelude {
namespace {

struct ErrorRow {
    const char* phrase;
    const char* content;
};
// Order matters, as the first phrase found anywhere in the text wins. "Timed out on port 4040"
// also contains "404", but its earlier row gives CM_SERVER_CONNECT_ERROR.
constexpr std::array<ErrorRow, 6> kErrorTable = {{
    {"Connection refused", "CM_SERVER_CONNECT_ERROR"},
    {"Cannot connect to destination host", "CM_SERVER_CONNECT_ERROR"},
    {"Timed out", "CM_SERVER_CONNECT_ERROR"},
    {"Connection was reset", "CM_SERVER_RECV_ERROR"},
    {"500 Internal Server Error", "CM_INTERNAL_ERROR"},
    {"404", "CM_WRONG_APPROACH_ERROR"},
}};
constexpr const char* kEmptyReply = "Empty reply from server";

// Dialog buttons outlive nothing: a launcher destroyed under its dialog makes them do nothing.
CommonDialogCallback Quit(ScenePreLoading& launcher) {
    return [self = Ref<ScenePreLoading>(&launcher)] {
        if (self) self->QuitApplication();
    };
}

}  // namespace

std::optional<std::string> VersionServerExchange::ErrorContent(const std::string& errorText, const std::string& url) {
    for (const ErrorRow& row : kErrorTable) {
        if (errorText.find(row.phrase) == std::string::npos) continue;
        // The string_view makes this compare characters; two plain char pointers would compare
        // addresses.
        if (std::string_view(row.phrase) == "404") Log::Info(std::string("CM_WRONG_APPROACH_ERROR : ") + url);
        return row.content;
    }
    if (errorText.find(kEmptyReply) != std::string::npos) return std::nullopt;
    Log::Info(errorText + " : " + url);
    return errorText;
}

HttpRequestOptions VersionServerExchange::Request(std::string url, const HttpFields& form) {
    HttpRequestOptions spec;
    spec.method = "POST";
    spec.url = std::move(url);
    spec.body = HttpRequest::EncodeForm(form);
    spec.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    spec.maxBytes = kMaxAnswerBytes;
    // The exchange has its own limit for an answer that does not come; a stall must not cut it short.
    spec.stallSeconds = kTimeoutSeconds;
    return spec;
}

void VersionServerExchange::ShowFailure(ScenePreLoading& launcher, const HttpRequest& request, bool timedOut) {
    // Tested before the error text: an empty error matches no phrase and would come back from
    // ErrorContent as empty dialog content.
    if (timedOut) {
        launcher.CreateRetryPopup("CM_SERVER_CONNECT_ERROR");
        return;
    }
    const std::string error = request.error().value_or("");
    if (error.starts_with(HttpErrors::kTooLarge)) {
        // Cut off by the size limit: an answer came, but not one that can be used.
        VersionAnswer unreadable;
        unreadable.problem = error;
        ShowUnreadable(launcher, unreadable);
        return;
    }
    if (auto content = ErrorContent(error, request.url())) launcher.CreateRetryPopup(*content);
}

void VersionServerExchange::ShowRejection(ScenePreLoading& launcher, const VersionAnswer& answer) {
    CommonDialogCallback button = Quit(launcher);
    // A missing or empty store page leaves the plain quit button in place.
    if (answer.errorCode == kStoreUpdateErrorCode && answer.marketUrl && !answer.marketUrl->empty())
        button = [self = Ref<ScenePreLoading>(&launcher), url = *answer.marketUrl] {
            OpenUrl::Open(url);
            if (self) self->QuitApplication();
        };
    launcher.CreatePopup(TTable::StringFind(answer.errorCode), CommonDialogType::Confirm, std::move(button), nullptr);
}

void VersionServerExchange::ShowUnreadable(ScenePreLoading& launcher, const VersionAnswer& answer) {
    Log::Error("The version server's answer cannot be used: " + answer.problem);
    launcher.CreateRetryPopup(kUnreadableAnswerId);
}

}  // namespace prelude
