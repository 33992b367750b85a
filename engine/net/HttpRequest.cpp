#include "engine/net/HttpRequest.h"

#include "engine/core/World.h"
#include "engine/net/HttpErrors.h"
#include "engine/net/NetworkThread.h"

namespace prelude {
namespace {

// The accessors return references, so a handle without state needs objects that outlive the call.
const std::string kNoText;
const std::optional<std::string> kNoError;

bool Unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
           c == '~';
}

std::string Encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned, or a byte above 127 could give a negative index into `hex`. The
    // two UTF-8 bytes C3 A9 become "%C3%A9", and a space becomes "%20", not "+".
    for (unsigned char c : text) {
        if (Unreserved(c)) out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string HttpRequest::EncodeForm(const HttpFields& form) {
    std::string out;
    for (auto& [name, value] : form) {
        // Even an empty first field leaves "=" in `out`, so this test is false only for the first
        // field.
        if (!out.empty()) out += '&';
        out += Encode(name) + "=" + Encode(value);
    }
    return out;
}

HttpRequest HttpRequest::Send(HttpRequestOptions spec) {
    auto state = std::make_shared<HttpRequestState>();
    state->spec = std::move(spec);
    if (World::HasCurrent()) NetworkThread::AttachTo(World::Current());
    NetworkThread::Start(state);
    return HttpRequest(std::move(state));
}

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequestOptions spec;
    spec.url = std::move(url);
    return Send(std::move(spec));
}

HttpRequest HttpRequest::PostForm(std::string url, const HttpFields& form) {
    return Post(std::move(url), EncodeForm(form), {{"Content-Type", "application/x-www-form-urlencoded"}});
}

HttpRequest HttpRequest::Post(std::string url, std::string body, HttpFields headers) {
    HttpRequestOptions spec;
    spec.method = "POST";
    spec.url = std::move(url);
    spec.body = std::move(body);
    spec.headers = std::move(headers);
    return Send(std::move(spec));
}

bool HttpRequest::isDone() const { return state_ && state_->op.isDone(); }
const std::optional<std::string>& HttpRequest::error() const { return state_ ? state_->error : kNoError; }
long HttpRequest::responseCode() const { return state_ ? state_->status : 0; }
const std::string& HttpRequest::text() const { return state_ ? state_->body : kNoText; }
std::vector<std::uint8_t> HttpRequest::bytes() const { return {text().begin(), text().end()}; }
const std::string& HttpRequest::url() const { return state_ ? state_->spec.url : kNoText; }

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    // Without this test a self-move would dispose the very request it is meant to keep.
    if (this != &other) {
        Dispose();
        state_ = std::move(other.state_);
    }
    return *this;
}

void HttpRequest::Dispose() {
    if (!state_) return;
    if (!state_->op.isDone()) {
        NetworkThread::Cancel(state_);
        // The error is set before Complete, so whoever finds the operation done also finds the
        // reason. A result that still arrives later is dropped by DeliverFinished, which skips
        // finished operations.
        state_->error = HttpErrors::kDisposed;
        state_->op.Complete(HttpErrors::kDisposed);
    }
    // Runs for finished requests too: after Dispose their text is empty, while status and error
    // remain.
    state_->body.clear();
    state_->body.shrink_to_fit();
}

AsyncOperation::Awaiter HttpRequest::operator co_await() const {
    // Awaiting a handle without state uses this one operation, which is already complete.
    static const AsyncOperation none = [] {
        AsyncOperation op;
        op.Complete();
        return op;
    }();
    return state_ ? state_->op.operator co_await() : none.operator co_await();
}

}  // namespace prelude
