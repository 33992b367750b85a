/*
 * Turns curl result codes and HTTP statuses into the error texts a request reports. Transport
 * covers transfers that curl ended with a code, Status those that brought an answer, and
 * StandardReason fills in when the server gave no phrase. The results depend on the arguments
 * alone.
 */
#include "engine/net/HttpErrors.h"

#include <cerrno>
#include <curl/curl.h>

namespace prelude {

std::string HttpErrors::Transport(int curlCode, long osErrno, const std::string& curlDetail) {
    std::string detail = curlDetail.empty() ? curl_easy_strerror(static_cast<CURLcode>(curlCode)) : curlDetail;
    switch (curlCode) {
        case CURLE_COULDNT_CONNECT:
            // Both phrases: peers that look for either one find it.
            if (osErrno == ECONNREFUSED) return std::string(kCannotConnect) + " (" + kRefused + ")";
            return std::string(kCannotConnect) + " (" + detail + ")";
        case CURLE_COULDNT_RESOLVE_HOST:
            return std::string(kCannotResolve) + " (" + detail + ")";
        case CURLE_OPERATION_TIMEDOUT:
            return std::string(kTimedOut) + " (" + detail + ")";
        case CURLE_GOT_NOTHING:
            return kEmptyReply;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            // curl uses these two codes for many causes, and the system error singles out a
            // connection the peer dropped. EPIPE is that event met while writing.
            if (osErrno == ECONNRESET || osErrno == EPIPE) return kReset;
            return detail;
        // curl gives this code when a body callback accepts fewer bytes than it was offered.
        case CURLE_WRITE_ERROR:
            return kTooLarge;
        default:
            return detail;
    }
}

std::string HttpErrors::StandardReason(long code) {
    switch (code) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 413: return "Payload Too Large";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        // Codes outside the list keep only their class: 418 gives "Client Error", 599 "Server
        // Error".
        default: return code < 500 ? "Client Error" : "Server Error";
    }
}

std::string HttpErrors::Status(long code, const std::string& reasonPhrase) {
    // The prefix is fixed, so an HTTP/2 answer, which carries no phrase, still reads "HTTP/1.1 404
    // Not Found".
    return "HTTP/1.1 " + std::to_string(code) + " " + (reasonPhrase.empty() ? StandardReason(code) : reasonPhrase);
}

}  // namespace prelude
