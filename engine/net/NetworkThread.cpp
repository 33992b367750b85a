#include "engine/net/NetworkThread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/net/HttpErrors.h"

namespace prelude {
namespace {

struct Result {
    std::optional<std::string> error;
    long status = 0;
    std::string body;
};

// A transfer as the network thread holds it.
struct Transfer {
    std::shared_ptr<HttpRequestState> request;
    HttpRequestOptions spec;  // a copy: the main thread never shares memory with a running transfer
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string reason;  // the status line's reason phrase
    bool tooLarge = false;
    bool sized = false;  // the body's room was taken from its declared length
    Result result;
};

// The most a declared length reserves for a body when the request sets no limit of its own; a
// longer body grows as it comes.
constexpr curl_off_t kMaxReservedBytes = 16 << 20;

// A body grown piece by piece holds up to twice its bytes, and copies itself, as it passes each
// doubling: with its declared length known, it takes its room once. The length is the server's
// word, so it is trusted only as far as the request's limit (which ends a longer transfer).
void ReserveDeclaredLength(Transfer& t) {
    t.sized = true;
    curl_off_t declared = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) != CURLE_OK || declared <= 0) return;
    const curl_off_t limit = t.spec.maxBytes ? static_cast<curl_off_t>(t.spec.maxBytes) : kMaxReservedBytes;
    if (declared <= limit) t.result.body.reserve(static_cast<std::size_t>(declared));
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->spec.maxBytes && t->result.body.size() + n > t->spec.maxBytes) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer
    }
    if (!t->sized) ReserveDeclaredLength(*t);
    t->result.body.append(data, n);
    if (t->spec.onBody) {
        try {
            t->spec.onBody({data, n});
        } catch (const std::exception&) {
            return 0;  // curl ends the transfer with a write error
        }
    }
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // "HTTP/1.1 404 Not Found\r\n": a later status line (after a 100 Continue) replaces the first.
    if (line.starts_with("HTTP/")) {
        t->reason.clear();
        auto first = line.find(' ');
        auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, and the phrase starts at 13. A
        // status line without a second space leaves the reason empty, and HttpErrors::Status then
        // uses the standard one.
        if (second != std::string_view::npos) {
            auto reason = line.substr(second + 1);
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.remove_suffix(1);
            t->reason = std::string(reason);
        }
    }
    return size * count;
}

class Engine {
public:
    static Engine& Get() {
        static Engine engine;
        return engine;
    }

    void Start(const std::shared_ptr<HttpRequestState>& request) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(request);
            ++inFlight_;
            // The thread starts with the first request. Testing under the lock keeps two callers
            // from both starting one.
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        // A wakeup sent while the thread is not polling makes its next poll return at once, so a
        // request queued in between does not wait out the poll.
        curl_multi_wakeup(multi_);
    }

    void Cancel(const std::shared_ptr<HttpRequestState>& request) {
        {
            std::lock_guard lock(mutex_);
            cancelled_.push_back(request.get());
        }
        curl_multi_wakeup(multi_);
    }

    using Finished = std::deque<std::pair<std::shared_ptr<HttpRequestState>, Result>>;
    // Swapped with `out` (emptied first): a moved-from deque would allocate its map again every
    // frame, with nothing finished or not.
    void TakeFinished(Finished& out) {
        out.clear();
        std::lock_guard lock(mutex_);
        if (finished_.empty()) return;
        out.swap(finished_);
        inFlight_ -= out.size();
    }

    std::size_t InFlight() {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }

    bool WaitUntilIdle(double seconds) {
        std::unique_lock lock(mutex_);
        // Idle means that each started request has a result, delivered or not: with 3 in flight
        // and 2 finished it waits, and the third result makes it 3 == 3. False when the time runs
        // out first.
        return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return inFlight_ == finished_.size(); });
    }

private:
    Engine() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    ~Engine() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        if (thread_.joinable()) thread_.join();
        // Only after the join may this thread touch `running_`. The easy handles have to leave the
        // multi handle before that is cleaned up. Transfers dropped here deliver no result.
        for (auto& [easy, t] : running_) Release(*t);
        curl_multi_cleanup(multi_);
    }

    void Begin(std::unique_ptr<Transfer> t) {
        CURL* easy = curl_easy_init();
        t->easy = easy;
        const HttpRequestOptions& s = t->spec;
        curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
        // No proxy from the environment: a request goes where its address says.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        if (s.timeoutSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(s.timeoutSeconds * 1000));
        if (s.stallSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, s.stallBytesPerSecond));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::lround(s.stallSeconds)));
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.stallSeconds * 1000));
        }
        // A declared length over the limit ends the transfer before its body.
        if (s.maxBytes) curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBytes));
        if (s.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, s.body.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
        } else if (s.method != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, s.method.c_str());
        }
        // curl would otherwise add "Expect: 100-continue" to large bodies.
        t->headers = curl_slist_append(t->headers, "Expect:");
        for (auto& [name, value] : s.headers) t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
        curl_multi_add_handle(multi_, easy);
        running_.emplace(easy, std::move(t));
    }

    // The order matters: the handle leaves the multi handle before its cleanup, and the header
    // list, which curl uses without copying, is freed last.
    void Release(Transfer& t) {
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
    }

    void Finish(CURL* easy, CURLcode code) {
        auto it = running_.find(easy);
        if (it == running_.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        running_.erase(it);
        Result& r = t->result;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        if (code != CURLE_OK) {
            long osErrno = 0;
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
            r.error = t->tooLarge || code == CURLE_FILESIZE_EXCEEDED ? std::string(HttpErrors::kTooLarge) + " (more than " + std::to_string(t->spec.maxBytes) + " bytes)"
                                  : HttpErrors::Transport(code, osErrno, t->errorBuffer);
        } else if (r.status >= 400) {
            r.error = HttpErrors::Status(r.status, t->reason);
        }
        Release(*t);
        Deliver(std::move(t->request), std::move(r));
    }

    void Deliver(std::shared_ptr<HttpRequestState> request, Result result) {
        {
            std::lock_guard lock(mutex_);
            finished_.emplace_back(std::move(request), std::move(result));
        }
        idle_.notify_all();
    }

    void Run() {
        for (;;) {
            std::vector<std::shared_ptr<HttpRequestState>> incoming;
            std::vector<HttpRequestState*> cancelled;
            {
                std::lock_guard lock(mutex_);
                // Stopping drops whatever is still queued; no results are made for it.
                if (stop_) return;
                incoming.swap(incoming_);
                cancelled.swap(cancelled_);
            }
            // New requests begin before cancellations are handled, so one that was started and
            // cancelled within the same pass is found in `running_` and stopped.
            for (auto& request : incoming) {
                auto t = std::make_unique<Transfer>();
                t->spec = request->spec;
                t->request = std::move(request);
                Begin(std::move(t));
            }
            for (HttpRequestState* gone : cancelled)
                for (auto it = running_.begin(); it != running_.end(); ++it)
                    if (it->second->request.get() == gone) {
                        Release(*it->second);
                        // Taken out before erase() destroys the Transfer. The break is needed
                        // because erase() also invalidates `it`.
                        auto request = std::move(it->second->request);
                        running_.erase(it);
                        // A cancelled transfer still delivers a result, or the in-flight count
                        // would never come down.
                        Deliver(std::move(request), Result{HttpErrors::kDisposed, 0, {}});
                        break;
                    }
            int active = 0;
            curl_multi_perform(multi_, &active);
            int queued = 0;
            // The handle and code are passed by value, because Finish removes the handle and that
            // makes `msg` invalid.
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued))
                if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
            // Sleeps until a socket is ready, a curl timer is due, a wakeup arrives or 1000 ms
            // have passed.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::thread thread_;
    bool stop_ = false;
    std::vector<std::shared_ptr<HttpRequestState>> incoming_;
    std::vector<HttpRequestState*> cancelled_;
    std::deque<std::pair<std::shared_ptr<HttpRequestState>, Result>> finished_;
    // Counts from Start until TakeFinished, so results waiting for a frame are included.
    std::size_t inFlight_ = 0;
    std::map<CURL*, std::unique_ptr<Transfer>> running_;  // network thread only
};

// The world whose frames deliver; the token lives in that world's hook, so it expires with it.
std::weak_ptr<int> attachedToken;
World* attachedWorld = nullptr;

}  // namespace

void NetworkThread::Start(const std::shared_ptr<HttpRequestState>& request) { Engine::Get().Start(request); }
void NetworkThread::Cancel(const std::shared_ptr<HttpRequestState>& request) { Engine::Get().Cancel(request); }
std::size_t NetworkThread::InFlight() { return Engine::Get().InFlight(); }
bool NetworkThread::WaitUntilIdle(double seconds) { return Engine::Get().WaitUntilIdle(seconds); }

void NetworkThread::DeliverFinished() {
    static Engine::Finished finished;
    Engine::Get().TakeFinished(finished);
    for (auto& [request, result] : finished) {
        if (request->op.isDone()) continue;  // disposed on the main thread already
        request->error = std::move(result.error);
        request->status = result.status;
        request->body = std::move(result.body);
        request->op.Complete(request->error.value_or(""));
    }
    finished.clear();  // the requests go now, not a frame later
}

void NetworkThread::AttachTo(World& world) {
    // The address alone is not enough, since a new world may be created where an old one stood;
    // the expired token tells them apart.
    if (attachedWorld == &world && !attachedToken.expired()) return;
    auto token = std::make_shared<int>(0);
    attachedToken = token;
    attachedWorld = &world;
    // The hook's copy is the only lasting owner of the token, because the local one ends with this
    // call.
    world.AddFrameHook(FramePhase::Messages, [token] { DeliverFinished(); });
}

}  // namespace prelude
