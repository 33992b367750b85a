#pragma once
// HTTP as a careless or hostile client speaks it: raw loopback sockets, for tests of servers.
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace prelude::test {

// A connected socket to 127.0.0.1:port, or -1.
inline int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads what comes on `fd` until the server closes it, for at most `seconds`.
inline std::string ReadUntilClosed(int fd, double seconds) {
    std::string answer;
    auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

// Sends `request` on a new connection (and with `endSending` closes its sending half) and reads
// the answer until the server closes it, for at most `seconds`; "" when nothing came.
inline std::string Exchange(int port, const std::string& request, double seconds, bool endSending = false) {
    int fd = Connect(port);
    if (fd < 0) return {};
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (endSending) shutdown(fd, SHUT_WR);
    std::string answer = ReadUntilClosed(fd, seconds);
    close(fd);
    return answer;
}

}  // namespace prelude::test
