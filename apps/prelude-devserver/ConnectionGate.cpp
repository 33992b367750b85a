/*
 * Accepts TCP connections and holds each one until its HTTP request can be handed to a worker. A
 * single thread runs the epoll loop: it accepts, reads, and either passes the socket to the ready
 * callback, refuses the request with an answer of its own, or closes the connection. The waiting
 * table holds the bytes read so far, and a queue ordered by deadline tells which connection to
 * expire or drop first. Only that thread touches both while it runs; Stop wakes it through an
 * eventfd and joins it before closing what is left.
 */
#include "apps/prelude-devserver/ConnectionGate.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace prelude::devserver {
namespace {

constexpr std::size_t kMaxHeadBytes = 16 * 1024;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Binds the first address the resolver returns and tries no other. The socket is non-blocking
// because AcceptAll calls accept until nothing is left.
int Listen(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("cannot listen on " + host + ":" + service + ": unknown address");
    int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    int on = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bool ok = fd >= 0 && bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
    // Saved at once, because freeaddrinfo and close may change errno before the message is built.
    int error = errno;
    freeaddrinfo(found);
    if (!ok) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot listen on " + host + ":" + service + ": " + std::strerror(error));
    }
    return fd;
}

// Reads the port back from the socket, since for port 0 the kernel picks the number.
int LocalPort(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// What the gate needs of a request head: where it ends and how much body follows it.
struct Head {
    std::size_t end = std::string::npos;  // just past the blank line; npos while incomplete
    std::size_t bodyBytes = 0;            // the Content-Length
    bool bodyOfUnknownSize = false;       // chunked, awaiting a 100, or a length the gate cannot read
    std::string method, path;
};

// Only the line is lowered, so the prefix has to be given in lower case.
bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
    return true;
}

// Method and path are filled in even while the head is incomplete, so that a 431 refusal can still
// name them. "GET /a?b=1 HTTP/1.1" gives the method "GET" and the path "/a".
Head ReadHead(const std::string& bytes) {
    Head head;
    std::size_t blank = bytes.find("\r\n\r\n");
    std::size_t firstLine = bytes.find("\r\n");
    std::string_view requestLine(bytes.data(), firstLine == std::string::npos ? std::min(bytes.size(), kMaxHeadBytes) : firstLine);
    auto space = requestLine.find(' ');
    head.method = std::string(requestLine.substr(0, space));
    if (space != std::string_view::npos) {
        auto path = requestLine.substr(space + 1);
        head.path = std::string(path.substr(0, std::min(path.find(' '), path.find('?'))));
    }
    if (blank == std::string::npos) return head;
    head.end = blank + 4;
    // The view runs from the first header through the line end of the last one. For "GET /
    // HTTP/1.1\r\nHost: a\r\n\r\n" firstLine is 14 and blank is 23, so it holds the 9 bytes "Host:
    // a\r\n". Without headers both are equal and it is empty.
    std::string_view headers(bytes.data() + firstLine + 2, blank - firstLine);
    while (!headers.empty()) {
        auto eol = headers.find("\r\n");
        std::string_view line = headers.substr(0, eol);
        headers.remove_prefix(eol == std::string_view::npos ? headers.size() : eol + 2);
        // "Expect: 100-continue": the body comes only after an interim answer, which the server sends.
        if (StartsWithNoCase(line, "transfer-encoding:") || StartsWithNoCase(line, "expect:")) head.bodyOfUnknownSize = true;
        if (!StartsWithNoCase(line, "content-length:")) continue;
        std::string value(line.substr(15));
        char* stop = nullptr;
        errno = 0;
        unsigned long long n = std::strtoull(value.c_str(), &stop, 10);
        // strtoull accepts a minus sign and wraps the value around, so a '-' is looked for
        // separately. Overflow shows in errno, a missing number in `stop` not having moved.
        if (errno || stop == value.c_str() || value.find('-') != std::string::npos) head.bodyOfUnknownSize = true;
        else head.bodyBytes = static_cast<std::size_t>(n);
    }
    return head;
}

void Answer(int fd, int status, const char* reason) {
    std::string text = std::string("HTTP/1.1 ") + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(std::strlen(reason)) +
                       "\r\nConnection: close\r\n\r\n" + reason;
    (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

ConnectionGate::ConnectionGate(const std::string& host, int port, GateLimits limits, Ready ready, Refused refused)
    : limits_(limits), ready_(std::move(ready)), refused_(std::move(refused)) {
    listener_ = Listen(host, port);
    port_ = LocalPort(listener_);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Watch(listener_, EPOLLIN);
    Watch(wake_, EPOLLIN);
    // Started last, because Run uses the descriptors and watches set up above.
    thread_ = std::thread([this] { Run(); });
}

ConnectionGate::~ConnectionGate() { Stop(); }

// A second call finds the thread already joined and returns. The join comes before the closing, so
// the loop never works on a closed descriptor; sockets already handed to the ready callback are
// not touched.
void ConnectionGate::Stop() {
    if (!thread_.joinable()) return;
    std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    thread_.join();
    for (auto& [fd, w] : waiting_) close(fd);
    waiting_.clear();
    close(listener_);
    close(epoll_);
    close(wake_);
}

void ConnectionGate::Run() {
    epoll_event events[256];
    for (;;) {
        double now = Now();
        DropExpired(now);
        int timeoutMs = acceptPaused_ ? 10 : 1000;
        // Sleeps no longer than the earliest deadline allows. With 0.25 s left the wait is 251 ms,
        // with 2.5 s left it stays at 1000; the added millisecond keeps a rest below 1 ms from
        // becoming a wait of zero.
        if (!byAge_.empty()) timeoutMs = std::clamp(static_cast<int>((byAge_.front().deadline - now) * 1000) + 1, 1, timeoutMs);
        int n = epoll_wait(epoll_, events, 256, timeoutMs);
        // After the short pause the listener is watched again and tried at once. If descriptors
        // are still lacking, AcceptAll pauses it once more.
        if (acceptPaused_) {
            acceptPaused_ = false;
            Watch(listener_, EPOLLIN);
            AcceptAll();
        }
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == wake_) return;
            if (fd == listener_) AcceptAll();
            else Receive(fd);
        }
    }
}

// Without EPOLLET the watch is level-triggered, so bytes that Receive leaves unread are reported
// again by the next wait.
void ConnectionGate::Watch(int fd, unsigned events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
}

void ConnectionGate::AcceptAll() {
    for (;;) {
        int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors: the oldest waiting connection makes room for the newest.
            if ((errno == EMFILE || errno == ENFILE) && DropOldest()) continue;
            if (errno == EMFILE || errno == ENFILE) {
                // Nobody to drop: stop watching the listener for a moment rather than spin on it.
                acceptPaused_ = true;
                epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
            }
            return;
        }
        if (waiting_.size() >= limits_.maxWaiting) DropOldest();
        // The kernel reuses descriptor numbers, so the serial is what ties a queue entry to this
        // very connection.
        std::uint64_t serial = ++accepted_;
        waiting_.emplace(fd, Waiting{{}, serial});
        byAge_.push_back({Now() + limits_.requestSeconds, fd, serial});
        Watch(fd, EPOLLIN | EPOLLRDHUP);
    }
}

void ConnectionGate::Receive(int fd) {
    auto it = waiting_.find(fd);
    // An event fetched in the same batch may belong to a connection that AcceptAll has just
    // dropped.
    if (it == waiting_.end()) return;
    std::string& bytes = it->second.head;
    char buffer[16 * 1024];
    bool ended = false;  // the client sends no more (it may still read the answer)
    for (;;) {
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
            // Stops one fast sender from holding the loop: past 80 KiB the bytes are judged first
            // and the rest stays in the kernel.
            if (bytes.size() > kMaxHeadBytes + kWholeBodyBytes) break;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended = true;
        break;
    }
    if (it->second.draining) {
        if (ended) Close(fd);
        else bytes.clear();
        return;
    }
    Head head = ReadHead(bytes);
    if (head.end == std::string::npos) {
        if (ended) Close(fd);  // gone before its request was whole
        else if (bytes.size() > kMaxHeadBytes) Refuse(fd, head.method, head.path, 431, "Request Header Fields Too Large");
        return;
    }
    if (!head.bodyOfUnknownSize && head.bodyBytes > limits_.maxBodyBytes) {
        Refuse(fd, head.method, head.path, 413, "Payload Too Large");
        return;
    }
    // A small body must be here completely: a head of 200 bytes with a Content-Length of 1000
    // waits for 1200 bytes. A larger body, or one of unknown size, is left for the receiver to
    // read.
    bool whole = head.bodyOfUnknownSize || head.bodyBytes > kWholeBodyBytes || bytes.size() >= head.end + head.bodyBytes;
    if (!whole) {
        if (ended) Close(fd);
        return;
    }
    // The gate lets go of the socket before the callback runs, because the receiver may close it
    // and the number may come back from the next accept. The bytes are moved out before the erase,
    // as they live in the erased entry.
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    std::string taken = std::move(bytes);
    waiting_.erase(it);
    ready_(fd, std::move(taken));
}

void ConnectionGate::Refuse(int fd, const std::string& method, const std::string& path, int status, const char* reason) {
    Answer(fd, status, reason);
    shutdown(fd, SHUT_WR);
    refused_(method, path, status);
    Waiting& w = waiting_.at(fd);
    w.draining = true;
    w.head.clear();
    w.head.shrink_to_fit();
    // A new serial makes the old queue entry stale, and the new entry gives the client a full
    // period to read the answer and close.
    w.serial = ++accepted_;
    byAge_.push_back({Now() + limits_.requestSeconds, fd, w.serial});
}

void ConnectionGate::Close(int fd) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    waiting_.erase(fd);
    close(fd);
}

bool ConnectionGate::DropOldest() {
    while (!byAge_.empty()) {
        Age age = byAge_.front();
        byAge_.pop_front();
        auto it = waiting_.find(age.socket);
        // Entries of closed or handed-on connections stay in the queue until they reach the front;
        // a serial that differs marks them.
        if (it == waiting_.end() || it->second.serial != age.serial) continue;
        Close(age.socket);
        return true;
    }
    return false;
}

// Looking at the front is enough: each entry gets the same waiting time when it is appended, so
// the deadlines stand in rising order.
void ConnectionGate::DropExpired(double now) {
    while (!byAge_.empty() && byAge_.front().deadline <= now) {
        Age age = byAge_.front();
        byAge_.pop_front();
        auto it = waiting_.find(age.socket);
        if (it != waiting_.end() && it->second.serial == age.serial) Close(age.socket);
    }
}

}  // namespace prelude::devserver
