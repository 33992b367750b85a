#pragma once
#include <optional>
#include <string>

#include "engine/core/FrameTask.h"
#include "engine/net/HttpRequest.h"
#include "framework/launcher/VersionAnswer.h"

namespace prelude {

class ScenePreLoading;

// The conversation with the version server that the version check and the store-review check
// share (ScenePreLoading::PostToVersionServer sends and waits): one form POST polled at the end of
// each frame with a 30-second limit in summed game time, the dialogs for a timeout, a transport
// error, an unreadable answer and a rejection.
class VersionServerExchange {
public:
    static constexpr double kTimeoutSeconds = 30;
    // Answers beyond this are cut off and offered for a retry: a real answer is a few hundred bytes.
    static constexpr std::size_t kMaxAnswerBytes = 1 << 20;
    // The retry-or-quit message for an answer that cannot be used.
    static constexpr const char* kUnreadableAnswerId = "CM_SERVER_ANSWER_ERROR";

    // The dialog content for a transport error text, by the first phrase it contains; the text
    // itself when none matches; none for an empty reply, which ends the road without a dialog.
    static std::optional<std::string> ErrorContent(const std::string& errorText, const std::string& url);

    // The request the conversation sends: the form, and the answer size limit.
    static HttpRequestOptions Request(std::string url, const HttpFields& form);
    // What follows a request that ended without an answer: the timeout's or the error's dialog
    // (none for an empty reply).
    static void ShowFailure(ScenePreLoading& launcher, const HttpRequest& request, bool timedOut);

    // Rejection: the error code's text, and a button that quits, or for "9735" with a store page,
    // opens the page and then quits.
    static void ShowRejection(ScenePreLoading& launcher, const VersionAnswer& answer);
    // An answer that cannot be used: retry or quit.
    static void ShowUnreadable(ScenePreLoading& launcher, const VersionAnswer& answer);
};

}  // namespace prelude
