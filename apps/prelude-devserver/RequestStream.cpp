#include "apps/prelude-devserver/RequestStream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace prelude::devserver {
namespace {

void Describe(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET6) {
        auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    } else {
        auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    }
    ip = text;
}

}  // namespace

double SteadySeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

RequestStream::RequestStream(int socket, std::string head, double ioSeconds, double readDeadline)
    : socket_(socket), head_(std::move(head)), ioMs_(static_cast<int>(ioSeconds * 1000)), readDeadline_(readDeadline) {}

bool RequestStream::Wait(short events) const {
    pollfd p{socket_, events, 0};
    for (;;) {
        int n = poll(&p, 1, ioMs_);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & events);
    }
}

bool RequestStream::is_readable() const {
    if (used_ < head_.size()) return true;
    return SteadySeconds() < readDeadline_ && Wait(POLLIN);
}

bool RequestStream::is_writable() const { return Wait(POLLOUT); }

ssize_t RequestStream::read(char* ptr, std::size_t size) {
    if (used_ < head_.size()) {
        std::size_t n = std::min(size, head_.size() - used_);
        std::memcpy(ptr, head_.data() + used_, n);
        used_ += n;
        return static_cast<ssize_t>(n);
    }
    if (!is_readable()) return -1;
    return recv(socket_, ptr, size, MSG_DONTWAIT);
}

ssize_t RequestStream::write(const char* ptr, std::size_t size) {
    if (!is_writable()) return -1;
    return send(socket_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getpeername(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    Describe(addr, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    Describe(addr, ip, port);
}

}  // namespace prelude::devserver
