#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace prelude {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

// What a request asks of the network thread.
struct HttpRequestOptions {
    std::string method = "GET";
    std::string url;
    std::string body;
    HttpFields headers;
    // Called on the network thread with each piece of the answer's body as it arrives, in order
    // (to hash a download while it comes in, say); the request is done only after the last call.
    // It must touch nothing the main thread uses meanwhile.
    std::function<void(std::string_view piece)> onBody;
    // Wall-clock limits in seconds; 0 leaves the transfer unlimited (the caller times it, in
    // game time, if it wants to).
    double timeoutSeconds = 0;
    // An answer longer than this fails with "Answer too large", as soon as its length says so or
    // its bytes pass it (nothing beyond it is kept); 0: no limit.
    std::size_t maxBytes = 0;
    // The stall limit, in wall-clock time whatever the game's clock: a transfer that moves fewer
    // than `stallBytesPerSecond` bytes a second for `stallSeconds` on end (a server that sends its
    // headers and then nothing, or trickles), or takes that long to connect, fails with
    // "Timed out (...)". 0 seconds: none.
    double stallSeconds = kDefaultStallSeconds;
    long stallBytesPerSecond = kDefaultStallBytesPerSecond;

    static constexpr double kDefaultStallSeconds = 15;
    static constexpr long kDefaultStallBytesPerSecond = 100;
};

struct HttpRequestState;

// One HTTP transfer on the engine's network thread (http://, https:// or file://). It finishes
// at a fixed point of a frame (with the messages from other threads), never in the middle of
// a component's code; a frame task polls `isDone()` or awaits the request.
//
// A finished request has either no error, or an error text from the vocabulary in
// engine/net/README.md (transport failures, and statuses of 400 and more as "HTTP/1.1 <code>
// <reason>"); the status and the answer's bytes are kept either way.
//
// One owner: a request that goes out of scope (a boot task that ends while it waits) is disposed.
class HttpRequest {
public:
    HttpRequest() = default;  // none
    HttpRequest(HttpRequest&&) noexcept = default;
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest() { Dispose(); }

    static HttpRequest Send(HttpRequestOptions spec);
    static HttpRequest Get(std::string url);
    // A POST of URL-encoded form fields, in the given order.
    static HttpRequest PostForm(std::string url, const HttpFields& form);
    static HttpRequest Post(std::string url, std::string body, HttpFields headers);

    explicit operator bool() const { return state_ != nullptr; }
    bool isDone() const;
    // None while running and after a successful transfer.
    const std::optional<std::string>& error() const;
    // 0 before the answer's status line and for file:// addresses.
    long responseCode() const;
    const std::string& text() const;  // the answer's bytes, as received
    std::vector<std::uint8_t> bytes() const;
    const std::string& url() const;

    // Stops a running transfer and lets its memory go; the request reads as done with the
    // error "Request disposed". Safe to call more than once.
    void Dispose();

    AsyncOperation::Awaiter operator co_await() const;

    // "a=1&b=x%20y": names and values percent-encoded as in an HTML form.
    static std::string EncodeForm(const HttpFields& form);

private:
    explicit HttpRequest(std::shared_ptr<HttpRequestState> state) : state_(std::move(state)) {}
    std::shared_ptr<HttpRequestState> state_;
};

}  // namespace prelude
