#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>

namespace prelude::devserver {

// Limits that keep one client from starving the others.
struct GateLimits {
    // A connection must have sent its whole request head (and a body of up to kWholeBodyBytes)
    // this long after it was accepted; idle and half-sent connections are closed then.
    double requestSeconds = 10;
    // Request bodies beyond this are refused with 413 before a byte of them is read.
    std::size_t maxBodyBytes = std::size_t(16) << 20;
    // At most this many connections wait for their request; beyond it the oldest one goes.
    std::size_t maxWaiting = 16384;
};

// Bodies up to this size are read by the gate with the head, so a worker only ever sees them whole.
inline constexpr std::size_t kWholeBodyBytes = 64 * 1024;

// The listening socket and every connection until its request has arrived. One thread watches
// them all (epoll), so idle or slow connections cost a descriptor each, not a thread; a request
// that has arrived is handed on with the bytes read so far, and the receiver owns the socket.
class ConnectionGate {
public:
    using Ready = std::function<void(int socket, std::string head)>;
    // A request the gate answered itself (413, 431): its request line's method and path, the status.
    using Refused = std::function<void(const std::string& method, const std::string& path, int status)>;

    // Listens on host:port (0: any free port); throws std::runtime_error when it cannot.
    ConnectionGate(const std::string& host, int port, GateLimits limits, Ready ready, Refused refused);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    int port() const { return port_; }
    int listeningSocket() const { return listener_; }
    // Closes the listening socket and every waiting connection; returns once the thread has ended.
    void Stop();

private:
    struct Waiting {
        std::string head;
        std::uint64_t serial;   // tells this connection from an earlier one on the same descriptor
        bool draining = false;  // answered by the gate: what the client still sends is read and dropped
    };
    struct Age {
        double deadline;
        int socket;
        std::uint64_t serial;
    };
    void Run();
    void Watch(int socket, unsigned events);
    void AcceptAll();
    void Receive(int socket);
    void Close(int socket);
    // Answers `status` and closes once the client has stopped sending (or at the deadline),
    // so that the answer is not lost to a reset for unread bytes.
    void Refuse(int socket, const std::string& method, const std::string& path, int status, const char* reason);
    // Drops the oldest waiting connection; false when none waits.
    bool DropOldest();
    void DropExpired(double now);

    GateLimits limits_;
    Ready ready_;
    Refused refused_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd that Stop() writes
    int port_ = 0;
    bool acceptPaused_ = false;  // out of descriptors with nobody to drop
    std::unordered_map<int, Waiting> waiting_;
    std::deque<Age> byAge_;  // oldest first; entries of connections gone since are skipped
    std::uint64_t accepted_ = 0;
    std::thread thread_;
};

}  // namespace prelude::devserver
