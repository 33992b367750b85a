/*
 * Answers HTTP requests as a JSON configuration says: a version answer, analytics events, crash
 * uploads and static files, with configured faults that delay, damage or replace the answer. The
 * connection gate collects a request on its own thread and passes the socket to a worker, where
 * Serve wraps it in a stream and cpp-httplib parses it and calls Handle. Handle picks a fault,
 * runs the route and records the request. The threads share the fault rules, events, records and
 * logs under one mutex. Slow faults wait in Sleep, which Stop wakes before it stops the gate and
 * the workers.
 */
#include "apps/prelude-devserver/DevServer.h"

#include "apps/prelude-devserver/ConnectionGate.h"
#include "apps/prelude-devserver/RequestStream.h"
#include "apps/prelude-devserver/WorkerPool.h"

#include <arpa/inet.h>
#include <fstream>
#include <openssl/evp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "apps/prelude-devserver/StaticCache.h"

namespace prelude::devserver {
namespace {

// Drops the connection with a TCP reset: disconnecting a connected socket makes the kernel
// abort it; the server's own write and close that follow then fail quietly.
void ResetConnection(int fd) {
    // Lingering switched on with a time of zero makes the kernel discard unsent data and abort the
    // connection instead of ending it in order.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    connect(fd, &unspec, sizeof unspec);
}

// The connection this worker thread answers, for the faults that act on the socket itself.
thread_local int tConnection = -1;

// Each read or write of an answered connection waits at most this long...
constexpr double kIoSeconds = 5;
// ...and a body the gate handed on unread must have arrived this long after that.
constexpr double kBodySeconds = 30;
// Threads for requests that arrived whole; each slow fault holds one.
constexpr std::size_t kMaxWorkers = 512;

}  // namespace

// cpp-httplib's parser, routing and writer, for one request on a stream it is given.
class RequestServer : public httplib::Server {
public:
    // cpp-httplib stops writing answers when it finds its listening socket closed; the gate's is
    // the one this server answers for.
    void AnswerFor(int listeningSocket) { svr_sock_ = listeningSocket; }
    // Handles exactly one request. What the library reports in `closed` is not needed, since
    // DevServer::Serve closes the socket afterwards in any case.
    void Serve(httplib::Stream& stream) {
        bool closed = false;
        process_request(stream, /*close_connection=*/true, closed, nullptr);
    }
};

namespace {

// The extension is compared as written, so ".JSON" gets the general binary type.
std::string MimeType(const std::filesystem::path& file) {
    auto ext = file.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain";
    if (ext == ".png") return "image/png";
    return "application/octet-stream";
}

// Gives nullopt for empty text, for a length that is not a multiple of 4 and for characters
// outside the alphabet.
std::optional<std::string> FromBase64(const std::string& text) {
    if (text.empty() || text.size() % 4) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts three bytes for every four characters, padding included. "TWE="
    // yields n = 3, and taking off its one '=' leaves the 2 bytes "Ma".
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

// Writes the high half of each byte first, so 0x0f becomes "0f" and the 16 bytes of an MD5 digest
// become 32 lower-case digits.
std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Removes the member "token" at every depth, whatever its value: {"a":[{"token":"x","b":1}]}
// becomes {"a":[{"b":1}]}. Values that are neither object nor array end the recursion.
void StripTokens(Json& json) {
    if (json.is_object()) {
        json.erase("token");
        for (auto& [key, value] : json.items()) StripTokens(value);
    } else if (json.is_array()) {
        for (auto& value : json) StripTokens(value);
    }
}

// Changes every seventh byte and keeps the length, so a body of 15 bytes differs at 0, 7 and 14.
// XOR with a value other than zero alters each byte it touches.
void Corrupt(std::string& body) {
    for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>(body[i] ^ 0x5A);
}

}  // namespace

// Fills in the port when the answer is sent, because with a requested port of 0 it is not known
// while the configuration is read. The 7 replaced characters are the length of "${port}"; the
// digits put in contain no placeholder, so the loop ends.
std::string VersionAnswer::Body(int port) const {
    std::string body = raw ? *raw : Answer();
    for (std::size_t at; (at = body.find("${port}")) != std::string::npos;) body.replace(at, 7, std::to_string(port));
    return body;
}

// Sorts the flat fields into the nested answer. {"error_code":0,"market_url":"m","x":1} keeps
// error_code at the top, while add_data receives "x":1 and "cache_ver_info":{"market_url":"m"}.
// Without any field besides error_code there is no add_data.
std::string VersionAnswer::Answer() const {
    Json answer = Json::object();
    Json addData = Json::object();
    for (auto& [key, value] : fields.items()) {
        if (key == "error_code") answer[key] = value;
        else if (key == "market_url") addData["cache_ver_info"] = {{key, value}};
        else addData[key] = value;
    }
    if (!addData.empty()) answer["add_data"] = addData;
    return answer.dump();
}

// The log gets the sizes of query and body, not their contents; the full record stays in memory
// for Requests().
Json RequestRecord::ToLogLine() const {
    Json line = {{"method", method}, {"path", path}, {"status", status}};
    if (!query.empty()) line["query_bytes"] = query.size();
    line["body_bytes"] = body.size();
    if (!fault.empty()) line["fault"] = fault;
    return line;
}

// Reads one entry of the fault list. Its errors carry no file name and only the member's name,
// because ParseConfig knows the file and the position and adds both.
Result<std::shared_ptr<FaultRule>> ParseFault(const Json& f) {
    if (!f.is_object()) return Error{"", "", "not an object"};
    auto rule = std::make_shared<FaultRule>();
    // The JSON library throws for a member of the wrong type; nothing else here does.
    try {
        rule->route = f.value("route", std::string("*"));
        auto kind = ParseFaultKind(f.value("kind", std::string()));
        if (!kind) return Error{"", "kind", "not one of " + FaultKindNames()};
        rule->kind = *kind;
        rule->status = f.value("status", 500);
        // Trickle pauses after each byte and so starts from 0.1 seconds; the other kinds start
        // from 0.
        rule->seconds = f.value("seconds", rule->kind == FaultKind::Trickle ? 0.1 : 0.0);
        rule->body = f.value("body", std::string());
        if (f.contains("first")) rule->first = f["first"].get<long>();
        if (f.contains("fraction")) rule->fraction = f["fraction"].get<double>();
    } catch (const Json::exception& e) {
        return Error{"", "", e.what()};
    }
    if (rule->status < 100 || rule->status > 599) return Error{"", "status", "not between 100 and 599"};
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(rule->seconds >= 0)) return Error{"", "seconds", "below 0"};
    return rule;
}

// Replaces both outputs and fills them as it reads, so after an error they may hold part of the
// configuration and must not be used. Inside "version" only "raw" has a meaning here; every other
// key is kept as a field for VersionAnswer::Answer.
Result<void> ParseConfig(const Json& config, const std::string& origin, VersionAnswer& answer, std::vector<std::shared_ptr<FaultRule>>& faults) {
    if (!config.is_object()) return Error{origin, "", "the configuration is not a JSON object"};
    answer = {};
    if (config.contains("version")) {
        const Json& v = config["version"];
        if (!v.is_object()) return Error{origin, "\"version\"", "not an object"};
        for (auto& [key, value] : v.items()) {
            if (key == "raw") {
                if (!value.is_string()) return Error{origin, "\"version.raw\"", "not a string"};
                answer.raw = value.get<std::string>();
            } else {
                answer.fields[key] = value;
            }
        }
    }
    faults.clear();
    if (config.contains("faults")) {
        const Json& list = config["faults"];
        if (!list.is_array()) return Error{origin, "\"faults\"", "not an array"};
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto rule = ParseFault(list[i]);
            std::string place = "faults[" + std::to_string(i) + "]";
            // For the third entry with an unknown kind the place reads "faults[2].kind"; an error
            // about the whole entry gives just "faults[2]".
            if (!rule) return Error{origin, rule.error().place.empty() ? place : place + "." + rule.error().place, rule.error().reason};
            faults.push_back(std::move(*rule));
        }
    }
    return {};
}

DevServer::DevServer(Options options) : host_(options.host), staticRoot_(options.staticRoot), crashFolder_(options.crashFolder) {
    if (auto parsed = ParseConfig(options.config, options.configOrigin, answer_, faults_); !parsed) throw ConfigError(parsed.error().Text());
    reportSecret_ = options.config.value("report_secret", std::string());
    if (!options.eventsLog.empty()) {
        eventsLog_ = std::fopen(options.eventsLog.c_str(), "a");
        if (!eventsLog_) throw ConfigError("cannot open the events log " + options.eventsLog.string());
    }
    if (!options.requestLog.empty()) {
        log_ = std::fopen(options.requestLog.c_str(), "a");
        if (!log_) throw ConfigError("cannot open the request log " + options.requestLog.string());
    }
    server_ = std::make_unique<RequestServer>();
    // The gate cannot measure a body of unknown size and lets it through, so the library is given
    // the same limit.
    server_->set_payload_max_length(options.limits.maxBodyBytes);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // The pool must exist before the gate, whose thread can call the ready callback while the
    // constructor here is still running.
    workers_ = std::make_unique<WorkerPool>(kMaxWorkers);
    try {
        gate_ = std::make_unique<ConnectionGate>(
            host_, options.port, options.limits,
            [this](int socket, std::string head) {
                workers_->Run([this, socket, head = std::move(head)]() mutable { Serve(socket, std::move(head)); });
            },
            [this](const std::string& method, const std::string& path, int status) {
                // A request refused by the gate never reaches Handle, so it is recorded here,
                // without a query or a body.
                RequestRecord record;
                record.method = method;
                record.path = path;
                record.status = status;
                Record(std::move(record));
            });
    } catch (const std::runtime_error& e) {
        throw ConfigError(e.what());
    }
    server_->AnswerFor(gate_->listeningSocket());
    port_ = gate_->port();
}

// One request per connection, so that a fault on a connection hits exactly one request, and a
// client cannot keep a worker by keeping its connection open.
void DevServer::Serve(int socket, std::string head) {
    // The time for the body is turned into a fixed point on the steady clock here, so it does not
    // start again with each read.
    RequestStream stream(socket, std::move(head), kIoSeconds, SteadySeconds() + kBodySeconds);
    tConnection = socket;
    server_->Serve(stream);
    // Cleared before the socket is closed, because the descriptor number can then be given to
    // another connection.
    tConnection = -1;
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

// The logs are closed after Stop because the gate's thread and the workers write to them.
DevServer::~DevServer() {
    Stop();
    if (log_) std::fclose(log_);
    if (eventsLog_) std::fclose(eventsLog_);
}

// Only the first call does the work; a later one returns at once, even if the first is still busy.
// The flag is set and the sleepers woken first, so that faults waiting in Sleep give up their
// workers. The gate stops before the pool, so no new request is handed to a stopped pool.
void DevServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    stopped_.notify_all();
    gate_->Stop();
    workers_->Stop();
}

// Returns a copy, so the caller can read it while further events arrive.
std::vector<Json> DevServer::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Tokens are removed before the event is written or stored, so neither the log nor Events() shows
// them. Each line is flushed at once for readers that follow the file.
void DevServer::Accept(Json event) {
    StripTokens(event);
    std::lock_guard lock(mutex_);
    if (eventsLog_) {
        std::fputs((event.dump() + "\n").c_str(), eventsLog_);
        std::fflush(eventsLog_);
    }
    events_.push_back(std::move(event));
}

// Like the other route functions, returns true when it has answered, even with an error, and false
// to let Handle try the next route.
bool DevServer::HandleCrashUpload(const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST" || req.path.find("/crash/") == std::string::npos) return false;
    if (crashFolder_.empty()) {
        res.status = 503;
        res.set_content("no crash folder", "text/plain");
        return true;
    }
    int number;
    {
        // The number is taken under the lock so that uploads arriving together get different file
        // names; the writing itself happens outside it.
        std::lock_guard lock(mutex_);
        number = ++crashUploads_;
    }
    std::error_code ec;
    std::filesystem::create_directories(crashFolder_, ec);
    std::ofstream(crashFolder_ / ("upload-" + std::to_string(number) + ".report"), std::ios::binary) << req.body;
    res.set_content("stored", "text/plain");
    return true;
}

bool DevServer::HandleAnalytics(const httplib::Request& req, httplib::Response& res, const std::string& secret) {
    std::string_view path = req.path;
    if (path.ends_with("/track/") || path.ends_with("/track")) {
        // The Base64 text is not escaped: '+' must stay '+', so the raw query is read.
        auto at = req.target.find("data=");
        // Everything after "data=" is taken as Base64, so the parameter has to be the last one: a
        // following '&' makes the decoding fail and the answer "0".
        auto json = at == std::string::npos ? std::nullopt : FromBase64(req.target.substr(at + 5));
        // With exceptions switched off, broken JSON gives a discarded value, which is not an
        // object and is caught by the next test.
        Json event = json ? Json::parse(*json, nullptr, false) : Json();
        if (!event.is_object() || !event.contains("event")) {
            res.set_content("0", "text/plain");
            return true;
        }
        Accept({{"channel", "track"}, {"event", event["event"]}, {"properties", event.value("properties", Json::object())}});
        res.set_content("1", "text/plain");
        return true;
    }
    auto reportAt = path.find("/data/report/");
    if (reportAt == std::string_view::npos || req.method != "POST") return false;
    std::string tag(path.substr(reportAt + std::string_view("/data/report/").size()));
    Json body = Json::parse(req.body, nullptr, false);
    // Yields null for a missing member or a body that is not an object, so the type checks below
    // need no separate test for presence.
    auto field = [&](const char* key) { return body.is_object() && body.contains(key) ? body[key] : Json(); };
    bool wellFormed = field("event").is_string() && field("game_tag").is_string() && field("data").is_array() &&
                      field("timestamp").is_number_integer() && field("signature").is_string();
    // The tag stands both in the path and in the body, and the two must agree.
    if (!wellFormed || field("game_tag") != tag) {
        res.status = 400;
        res.set_content("malformed report", "text/plain");
        return true;
    }
    // The signature is the MD5 of event, tag, timestamp and secret joined without separators.
    // Event "login", tag "g1", timestamp 1700 and secret "s" give the digest of "loging11700s".
    // With no secret configured, every report is answered with 403.
    std::string expected = Md5Hex(field("event").get<std::string>() + tag + std::to_string(field("timestamp").get<std::int64_t>()) + secret);
    if (secret.empty() || field("signature") != expected) {
        res.status = 403;
        res.set_content("bad signature", "text/plain");
        return true;
    }
    Accept({{"channel", "report"}, {"event", field("event")}, {"game_tag", tag}, {"data", field("data")}, {"timestamp", field("timestamp")}});
    res.set_content(R"({"code":0})", "application/json");
    return true;
}

std::vector<RequestRecord> DevServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int DevServer::UnusedPort() {
    // Bound, never listened on, then closed: the kernel hands out ephemeral ports in turn, so
    // the number is not given again soon.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Waits for the given time, or until Stop when the value is negative, and returns false once the
// server is stopping. The predicate covers early wake-ups and a stop that came before the wait.
// The mutex is released while waiting, so other requests go on.
bool DevServer::Sleep(double seconds) {
    std::unique_lock lock(mutex_);
    if (seconds < 0) stopped_.wait(lock, [this] { return stopping_; });
    else stopped_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
    return !stopping_;
}

void DevServer::Record(RequestRecord record) {
    std::lock_guard lock(mutex_);
    if (log_) {
        std::fputs((record.ToLogLine().dump() + "\n").c_str(), log_);
        std::fflush(log_);
    }
    requests_.push_back(std::move(record));
}

// Returns false, which leads to a 404, when there is no root or no such file in it. relative_path
// drops the leading slash of the request, since joining an absolute path would replace the root
// instead of extending it.
bool DevServer::ServeStatic(const httplib::Request& req, httplib::Response& res) {
    if (staticRoot_.empty()) return false;
    std::error_code ec;
    auto root = std::filesystem::canonical(staticRoot_, ec);
    if (ec) return false;
    // Every file must resolve inside the root, whatever the path or a link says.
    auto file = std::filesystem::weakly_canonical(root / std::filesystem::path(req.path).relative_path(), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) return false;
    // Compares whole path components, not characters: with the root /srv/www, the file /srv/www2/a
    // differs at "www2" and is refused, though the root's text is a prefix of it.
    auto [end, rootEnd] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (end != root.end()) return false;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    // The production server's headers, so caches in front of either behave the same.
    const std::string etag = EntityTag(st.st_mtime, std::uintmax_t(st.st_size));
    const std::string modified = HttpDate(st.st_mtime);
    res.set_header("Cache-Control", CacheControlFor(req.path));
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", modified);
    res.set_header("X-Content-Type-Options", "nosniff");
    // If-None-Match takes precedence, and the date counts only without it. The date is compared as
    // text, so only the exact Last-Modified value sent earlier gives a 304; a missing header reads
    // as empty and does not match.
    bool unchanged = req.has_header("If-None-Match") ? NoneMatchNames(req.get_header_value("If-None-Match"), etag)
                                                     : req.get_header_value("If-Modified-Since") == modified;
    if (unchanged) {
        res.status = 304;
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    res.set_content(std::move(data), MimeType(file));
    return true;
}

void DevServer::Handle(const httplib::Request& req, httplib::Response& res) {
    RequestRecord record;
    record.method = req.method;
    record.path = req.path;
    record.body = req.body;
    record.contentType = req.get_header_value("Content-Type");
    if (auto q = req.target.find('?'); q != std::string::npos) record.query = req.target.substr(q + 1);

    std::shared_ptr<FaultRule> fault;
    VersionAnswer answer;
    std::string secret;
    {
        // The first rule that matches the path and agrees to be taken wins, so the order in the
        // configuration matters. Answer and secret are copied out so that the lock is not held
        // during slow work.
        std::lock_guard lock(mutex_);
        for (auto& rule : faults_)
            if (rule->Matches(req.path) && rule->Take()) {
                fault = rule;
                break;
            }
        answer = answer_;
        secret = reportSecret_;
    }
    if (fault) record.fault = FaultKindName(fault->kind);

    if (fault && (fault->kind == FaultKind::Reset || fault->kind == FaultKind::Empty)) {
        if (int fd = tConnection; fd >= 0) {
            if (fault->kind == FaultKind::Reset) ResetConnection(fd);
            else shutdown(fd, SHUT_WR);  // the end of the stream before a single byte of the answer
        }
        Record(std::move(record));
        return;
    }
    if (fault && (fault->kind == FaultKind::Delay || fault->kind == FaultKind::Never)) {
        // Never waits with -1, so its wait ends only by Stop and it always returns here. Delay
        // goes on to the normal route after its pause, unless the server is stopping.
        if (!Sleep(fault->kind == FaultKind::Never ? -1 : fault->seconds)) {
            Record(std::move(record));
            return;
        }
    }

    std::string_view path = req.path;
    if (fault && fault->kind == FaultKind::Status) {
        // In place of the route: nothing it would do (store an upload, accept an event) happens.
        res.status = fault->status;
        res.set_content(fault->body, "text/plain");
    } else if (path.ends_with("/version") || path.ends_with("/ios_check")) {
        res.set_content(answer.Body(port_), "application/json");
    } else if (!HandleAnalytics(req, res, secret) && !HandleCrashUpload(req, res) && !ServeStatic(req, res)) {
        res.status = 404;
        res.set_content("not found", "text/plain");
    }

    if (fault && fault->kind == FaultKind::Corrupt) {
        // Works on the finished body, so status and headers stay those of the undamaged answer.
        Corrupt(res.body);
    } else if (fault && (fault->kind == FaultKind::Stall || fault->kind == FaultKind::Trickle)) {
        // The status line and the headers at once; then nothing until the server stops, or one
        // byte of the answer after each pause.
        auto body = std::make_shared<std::string>(std::move(res.body));
        std::string type = res.get_header_value("Content-Type");
        res.body.clear();
        // The headers are a multimap and set_content_provider adds a Content-Type of its own, so
        // leaving the old one would send it twice.
        res.headers.erase("Content-Type");
        double pause = fault->kind == FaultKind::Stall ? -1 : fault->seconds;
        // The provider runs after Handle has returned, while the library writes the answer, which
        // is why the body is held by a shared pointer.
        res.set_content_provider(body->size(), type, [this, body, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (!Sleep(pause)) return false;
            // One byte per call; the library calls again with the next offset until the promised
            // length is sent. A body of 20 bytes with a pause of 0.1 takes about 2 seconds.
            return sink.write(body->data() + offset, 1);
        });
    } else if (fault && fault->kind == FaultKind::Truncate) {
        // The length promises the whole answer; the connection closes after half of it.
        auto body = std::make_shared<std::string>(std::move(res.body));
        std::string type = res.get_header_value("Content-Type");
        res.body.clear();
        res.headers.erase("Content-Type");
        res.set_content_provider(body->size(), type,
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // Rounds down: 100 bytes promise 100 and send 50, 5 bytes
                                     // send 2. Returning false tells the library to give up the
                                     // rest.
                                     std::size_t half = body->size() / 2;
                                     if (offset < half) sink.write(body->data() + offset, half - offset);
                                     return false;
                                 });
    }
    // Left unset, cpp-httplib answers 200, or 206 for a range, itself.
    record.status = res.status != -1 ? res.status : req.ranges.empty() ? 200 : 206;
    // The record is made before the library writes the answer, so for the stall, trickle and
    // truncate faults it appears while the body is still to be sent.
    Record(std::move(record));
}

}  // namespace prelude::devserver
