#pragma once
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "tests/e2e/Argv.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace prelude::test {

// nginx serving a folder as a static content server on a free loopback port, run as the current
// user with its configuration, logs and temporary files in `work`, stopped when the object dies.
// Its server block includes the production cache rules, docs/nginx/prelude-content.conf, as they
// are. The access log is JSON lines with the request's "path" and "status", as a dev server's --log.
class NginxProcess {
public:
    NginxProcess(const std::filesystem::path& root, const std::filesystem::path& work) : work_(work) {
        const std::string binary = FindBinary();
        if (binary.empty()) {
            error_ = "nginx is not installed (./run setup installs it)";
            return;
        }
        std::filesystem::create_directories(work / "temp");
        // Another process may take the port between its probe and nginx's bind: try a few.
        for (int attempt = 0; attempt < 5 && port_ < 0; ++attempt) {
            const int port = FreePort();
            if (port <= 0) {
                error_ = "no free loopback port";
                return;
            }
            WriteConfig(root, port);
            std::filesystem::remove(errorLog());
            std::filesystem::remove(pidFile());
            if (Start(binary) && WaitUntilListening(port)) port_ = port;
            else Stop();
            if (port_ < 0 && ReadErrorLog().find("Address already in use") == std::string::npos) break;
        }
        if (port_ < 0) error_ = "nginx did not start: " + ReadErrorLog();
    }
    ~NginxProcess() { Stop(); }
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // -1 when it did not start; error() says why.
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    std::filesystem::path accessLog() const { return work_ / "access.jsonl"; }
    std::filesystem::path errorLog() const { return work_ / "error.log"; }
    std::filesystem::path pidFile() const { return work_ / "nginx.pid"; }

private:
    static std::string FindBinary() {
        std::vector<std::string> folders;
        if (const char* path = std::getenv("PATH")) {
            std::string all = path;
            for (std::size_t start = 0, end; start <= all.size(); start = end + 1) {
                end = all.find(':', start);
                if (end == std::string::npos) end = all.size();
                folders.push_back(all.substr(start, end - start));
            }
        }
        // Not on a plain user's PATH on Debian.
        folders.push_back("/usr/sbin");
        for (auto& folder : folders) {
            std::string candidate = folder + "/nginx";
            if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return "";
    }

    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    static std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

    void WriteConfig(const std::filesystem::path& root, int port) const {
        const std::filesystem::path temp = work_ / "temp";
        std::ofstream conf(work_ / "nginx.conf");
        conf << "daemon off;\nworker_processes 1;\n";
        // A master started by root hands its workers to "nobody", who cannot read a private folder.
        if (::geteuid() == 0)
            if (const passwd* self = ::getpwuid(::geteuid())) conf << "user " << self->pw_name << ";\n";
        conf << "pid " << Quoted(pidFile()) << ";\n"
             << "error_log " << Quoted(errorLog()) << " warn;\n"
             << "events { worker_connections 256; }\n"
             << "http {\n"
             << "  default_type application/octet-stream;\n"
             << "  sendfile on;\n";
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf << "  " << kind << "_temp_path " << Quoted(temp / kind) << ";\n";
        conf << "  log_format lines escape=json '{\"path\": \"$uri\", \"status\": $status}';\n"
             << "  access_log " << Quoted(accessLog()) << " lines;\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << port << ";\n"
             << "    root " << Quoted(root) << ";\n"
             << "    include " << Quoted(SourcePath("docs/nginx/prelude-content.conf")) << ";\n"
             << "  }\n"
             << "}\n";
    }

    bool Start(const std::string& binary) {
        std::vector<std::string> args{binary, "-p", work_.string(), "-c", (work_ / "nginx.conf").string(), "-e", errorLog().string()};
        std::vector<char*> argv = Argv(args);
        if (posix_spawn(&pid_, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        return pid_ > 0;
    }

    // Until nginx has written its pid file, which it does once it holds its port (so a connection
    // is not answered by whoever else took the port), and accepts a connection; or until it ended.
    bool WaitUntilListening(int port) {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::error_code ec;
            if (!std::filesystem::exists(pidFile(), ec)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (connected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string ReadErrorLog() const {
        std::ifstream in(errorLog());
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path work_;
    pid_t pid_ = -1;
    int port_ = -1;
    std::string error_;
};

}  // namespace prelude::test
