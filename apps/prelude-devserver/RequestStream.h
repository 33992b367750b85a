#pragma once
#include <string>

#include <httplib.h>

namespace prelude::devserver {

// One connection as cpp-httplib reads and writes it: first the bytes the gate has read already,
// then the socket. Every read and write waits at most `ioSeconds`, and no read starts after the
// connection's deadline, so a client that sends slowly holds a worker for a bounded time.
class RequestStream : public httplib::Stream {
public:
    RequestStream(int socket, std::string head, double ioSeconds, double readDeadline);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

private:
    bool Wait(short events) const;

    int socket_;
    std::string head_;
    std::size_t used_ = 0;  // bytes of head_ already read
    int ioMs_;
    double readDeadline_;  // steady-clock seconds
};

// Seconds on the steady clock, the one the deadlines above are given in.
double SteadySeconds();

}  // namespace prelude::devserver
