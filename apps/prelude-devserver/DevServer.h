#pragma once
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/prelude-devserver/ConnectionGate.h"
#include "apps/prelude-devserver/Faults.h"
#include "engine/base/Result.h"

namespace httplib {
struct Request;
struct Response;
}

namespace prelude::devserver {

using Json = nlohmann::ordered_json;

// A configuration the server cannot use, thrown by its constructor; the message names the file (or
// "config") and the member.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the version server answers (both "…/version" and "…/ios_check"), read from the "version"
// member of the configuration. Members that are absent are left out of the answer, so a test can
// send an answer without "error_code" or without "adrs_list". "error_code" goes at the root,
// "market_url" under "add_data.cache_ver_info", every other member under "add_data" (none when
// only "error_code" is given). "raw" replaces the whole body. "${port}" anywhere in the answer
// becomes the server's own port, so an answer can name this server as the content server.
struct VersionAnswer {
    Json fields = Json::object();
    std::optional<std::string> raw;
    std::string Body(int port = 0) const;

private:
    std::string Answer() const;
};

// One request as the server saw it; also written as one JSON line to the request log.
struct RequestRecord {
    std::string method;
    std::string path;
    std::string query;
    std::string body;
    std::string contentType;
    int status = 0;
    std::string fault;  // the fault kind applied, or ""
    Json ToLogLine() const;  // without the body
};

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    Json config = Json::object();
    std::string configOrigin = "config";
    std::filesystem::path staticRoot;  // empty: no static files
    std::filesystem::path requestLog;  // empty: none
    std::filesystem::path eventsLog;   // accepted analytics events, one JSON line each; empty: none
    std::filesystem::path crashFolder; // crash-report uploads are stored here; empty: refused (503)
    GateLimits limits;                 // how long a client may take, how large a body may be
};

class RequestServer;
class WorkerPool;

// The development and test server: the version endpoint under any path prefix, static files with
// ranges, and faults per route. It serves on its own threads from construction until Stop() or
// destruction.
class DevServer {
public:
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://" + host_ + ":" + std::to_string(port_); }
    std::vector<RequestRecord> Requests() const;
    // Analytics events accepted so far: {"channel": "track" | "report", "event": ..., ...}, with
    // every "token" member left out.
    std::vector<Json> Events() const;
    void Stop();

    // A loopback port on which nothing listens, for "connection refused".
    static int UnusedPort();

private:
    void Serve(int socket, std::string head);
    void Handle(const httplib::Request& req, httplib::Response& res);
    bool ServeStatic(const httplib::Request& req, httplib::Response& res);
    // Waits up to `seconds` (forever when negative) or until Stop(); false when stopped.
    bool Sleep(double seconds);
    void Record(RequestRecord record);
    // The tracking GET (".../track/?data=<Base64 JSON>") and the signed report POST
    // (".../data/report/<game tag>"); false when the path is neither.
    bool HandleAnalytics(const httplib::Request& req, httplib::Response& res, const std::string& secret);
    void Accept(Json event);
    // ".../crash/<app id>": the upload stored as one file of the crash folder.
    bool HandleCrashUpload(const httplib::Request& req, httplib::Response& res);

    std::string host_;
    int port_ = 0;
    std::filesystem::path staticRoot_;
    std::filesystem::path crashFolder_;
    int crashUploads_ = 0;
    std::unique_ptr<RequestServer> server_;
    std::unique_ptr<WorkerPool> workers_;
    std::unique_ptr<ConnectionGate> gate_;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    VersionAnswer answer_;
    std::string reportSecret_;
    std::vector<Json> events_;
    FILE* eventsLog_ = nullptr;
    std::vector<std::shared_ptr<FaultRule>> faults_;
    std::vector<RequestRecord> requests_;
    FILE* log_ = nullptr;
};

// One fault rule; the Error's place is the member at fault ("kind"), or empty for the rule as a
// whole, and names no file: the caller knows where the rule came from.
Result<std::shared_ptr<FaultRule>> ParseFault(const Json& fault);

// Reads the configuration document; the Error names `origin` and the member at fault
// ("faults[0].kind"). "report_secret" (the report signing secret shared with the client's build)
// is read apart.
Result<void> ParseConfig(const Json& config, const std::string& origin, VersionAnswer& answer, std::vector<std::shared_ptr<FaultRule>>& faults);

}  // namespace prelude::devserver
