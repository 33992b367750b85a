#pragma once
#include <string>

namespace prelude {

// The error texts of HttpRequest, one vocabulary whatever the transport reports (the list, with
// the fault behind each text, is in engine/net/README.md).
struct HttpErrors {
    static constexpr const char* kCannotConnect = "Cannot connect to destination host";
    static constexpr const char* kRefused = "Connection refused";
    static constexpr const char* kReset = "Connection was reset";
    static constexpr const char* kEmptyReply = "Empty reply from server";
    static constexpr const char* kTimedOut = "Timed out";
    static constexpr const char* kCannotResolve = "Cannot resolve destination host";
    static constexpr const char* kTooLarge = "Answer too large";
    static constexpr const char* kDisposed = "Request disposed";

    // The text for a transfer that curl ended with `curlCode`; `osErrno` is the system error
    // behind it (0 when none), `curlDetail` curl's own message (may be empty).
    static std::string Transport(int curlCode, long osErrno, const std::string& curlDetail);
    // "HTTP/1.1 404 Not Found": the reason phrase the server sent, or the standard one when it
    // sent none.
    static std::string Status(long code, const std::string& reasonPhrase);
    static std::string StandardReason(long code);
};

}  // namespace prelude
