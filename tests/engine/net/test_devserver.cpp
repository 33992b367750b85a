/*
 * Runs the development server on a loopback port and checks what clients, its request log and its
 * configuration errors show. Most tests send an HttpRequest and step the fixture's frames until it
 * is done, even when the request goes to a second server made in the test. The test of slow and
 * oversized clients writes raw bytes to the socket instead, and the last test calls the cache and
 * validator functions directly, without a server.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "apps/prelude-devserver/StaticCache.h"
#include "tests/engine/net/NetFixture.h"
#include "tests/support/RawHttp.h"

using namespace prelude;
using prelude::devserver::DevServer;
using prelude::devserver::Json;
using prelude::test::NetFixture;

namespace {

// Sends `count` GETs one after another and returns which of them failed.
std::vector<bool> Failures(NetFixture& f, const std::string& path, int count) {
    std::vector<bool> failed;
    for (int i = 0; i < count; ++i) {
        auto request = HttpRequest::Get(f.Url(path));
        // Each request finishes before the next is sent, so the results line up with the order in
        // which the server counts requests.
        EXPECT_TRUE(f.Finish(request));
        failed.push_back(request.error().has_value());
    }
    return failed;
}

// Wraps one fault as a whole configuration: {"kind": "delay"} becomes {"faults": [{"kind":
// "delay"}]}.
Json Fault(Json fault) { return Json{{"faults", Json::array({std::move(fault)})}}; }

}  // namespace

TEST(DevServer, FaultsApplyToEveryRequestTheFirstNOrAFraction) {
    struct Row {
        const char* what;
        Json fault;
        std::vector<bool> failed;
    };
    // A fraction is spread evenly and not drawn at random: at 0.5 the second and fourth of four
    // requests fail. That makes the expected pattern exact. A fault bound to another route leaves
    // all four alone.
    std::vector<Row> rows = {
        {"every", {{"kind", "status"}, {"status", 500}}, {true, true, true, true}},
        {"first 2", {{"kind", "status"}, {"status", 500}, {"first", 2}}, {true, true, false, false}},
        {"half", {{"kind", "empty"}, {"fraction", 0.5}}, {false, true, false, true}},
        {"other route", {{"kind", "reset"}, {"route", "/ios_check"}}, {false, false, false, false}},
    };
    for (auto& row : rows) {
        // A new server for each row starts the request counts afresh; "first 2" would otherwise
        // depend on the rows before it.
        NetFixture f(Fault(row.fault));
        EXPECT_EQ(Failures(f, "/app/version", 4), row.failed) << row.what;
    }
}

TEST(DevServer, VersionAnswerUnderAnyPrefixAndForTheStoreReviewCheck) {
    Json version = {{"error_code", "ok"}, {"server_status", "normal"}, {"notice", nullptr}, {"hide", 1}, {"market_url", "market://details?id=x"}};
    NetFixture f(Json{{"version", version}});
    // The flat configuration is rearranged in the answer: error_code stays on top, the other
    // members move under add_data, and market_url goes one level deeper into cache_ver_info. A
    // null notice is kept as null, not dropped.
    Json expected = {{"error_code", "ok"},
                     {"add_data", {{"server_status", "normal"}, {"notice", nullptr}, {"hide", 1}, {"cache_ver_info", {{"market_url", "market://details?id=x"}}}}}};
    for (std::string path : {"/version", "/app//version", "/a/b/ios_check"}) {
        auto request = HttpRequest::PostForm(f.Url(path), {{"os", "android"}});
        ASSERT_TRUE(f.Finish(request));
        EXPECT_EQ(Json::parse(request.text()), expected) << path;
    }
}

TEST(DevServer, AnAnswerCanNameTheServersOwnPort) {
    // The port is picked when the server starts, so a configuration written beforehand can only
    // hold the placeholder; it is filled in even inside nested members.
    NetFixture f(Json{{"version", {{"error_code", "ok"}, {"adrs_list", {{"cdn_android", "127.0.0.1:${port}"}}}}}});
    auto request = HttpRequest::PostForm(f.Url("/app/version"), {});
    ASSERT_TRUE(f.Finish(request));
    EXPECT_EQ(Json::parse(request.text())["add_data"]["adrs_list"]["cdn_android"], "127.0.0.1:" + std::to_string(f.server.port()));
}

TEST(DevServer, RawAnswersAndCorruptedBodies) {
    NetFixture raw(Json{{"version", {{"raw", "<html>gateway</html>"}}}});
    auto request = HttpRequest::Get(raw.Url("/version"));
    ASSERT_TRUE(raw.Finish(request));
    // A raw answer is sent as it stands, without the JSON envelope, which lets a test play a
    // gateway's HTML page.
    EXPECT_EQ(request.text(), "<html>gateway</html>");

    NetFixture corrupt(Fault({{"kind", "corrupt"}}));
    corrupt.files.Write("a.txt", "abcdefghijklmnop");
    auto bad = HttpRequest::Get(corrupt.Url("/a.txt"));
    ASSERT_TRUE(corrupt.Finish(bad));
    // Corruption leaves the request successful and the length at 16 bytes; only a check of the
    // content can notice it.
    EXPECT_FALSE(bad.error());
    EXPECT_EQ(bad.text().size(), 16u);
    EXPECT_NE(bad.text(), "abcdefghijklmnop");
}

TEST(DevServer, DelayedAnswersStillArrive) {
    NetFixture f(Fault({{"kind", "delay"}, {"seconds", 0.2}}));
    auto request = HttpRequest::PostForm(f.Url("/version"), {});
    ASSERT_TRUE(f.Finish(request));
    EXPECT_FALSE(request.error());
    // The log names the fault although the client saw an ordinary answer.
    EXPECT_EQ(f.server.Requests().at(0).fault, "delay");
}

TEST(DevServer, StaticFilesStayInsideTheirFolder) {
    NetFixture f;
    f.files.Write("inside.txt", "ok");
    std::filesystem::create_directories(f.files / "root");
    // The served folder is "root" and the file lies one level above it, so it exists and is
    // readable. The 404s below therefore come from the path check: for a plain "..", for a
    // percent-encoded one, and for a link inside the folder that points out of it.
    std::filesystem::create_symlink(f.files / "inside.txt", f.files / "root/link.txt");
    devserver::Options options;
    options.staticRoot = f.files / "root";
    DevServer server(options);
    for (std::string path : {"/../inside.txt", "/%2e%2e/inside.txt", "/link.txt"}) {
        auto request = HttpRequest::Get(server.url() + path);
        ASSERT_TRUE(f.Finish(request));
        EXPECT_EQ(request.responseCode(), 404) << path;
    }
}

TEST(DevServer, EveryRequestIsOneJsonLineOfTheLog) {
    prelude::test::TempDir dir;
    devserver::Options options;
    options.requestLog = dir / "requests.jsonl";
    options.config = Fault({{"kind", "status"}, {"status", 503}, {"first", 1}});
    // Only steps the frames that drive the requests; the server under test is the one in the inner
    // block.
    NetFixture f;
    {
        // The block destroys the server before the log is read, so both lines have been written by
        // then.
        DevServer server(options);
        for (int i = 0; i < 2; ++i) {
            auto request = HttpRequest::PostForm(server.url() + "/app/version", {{"os", "android"}});
            ASSERT_TRUE(f.Finish(request));
        }
    }
    std::ifstream in(options.requestLog);
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["status"], 503);
    EXPECT_EQ(lines[0]["fault"], "status");
    EXPECT_EQ(lines[1]["status"], 200);
    EXPECT_EQ(lines[1]["path"], "/app/version");
    // The fault covers the first request only, and a request without one has no "fault" member at
    // all, not an empty one.
    EXPECT_FALSE(lines[1].contains("fault"));
}

TEST(DevServer, ConfigurationErrorsNameTheMember) {
    struct Row {
        Json config;
        std::string message;
    };
    std::vector<Row> rows = {
        {Json::array(), "qa.json: the configuration is not a JSON object"},
        {Json{{"faults", Json::array({{{"kind", "explode"}}})}}, "qa.json: faults[0].kind: not one of"},
        {Json{{"faults", Json::array({{{"kind", "status"}, {"status", 99}}})}}, "qa.json: faults[0].status: not between 100 and 599"},
        {Json{{"version", {{"raw", 3}}}}, "qa.json: \"version.raw\": not a string"},
    };
    for (auto& row : rows) {
        devserver::Options options;
        options.config = row.config;
        options.configOrigin = "qa.json";
        // The constructor checks the configuration, so a bad one stops the server before it serves
        // anything.
        try {
            DevServer server(options);
            ADD_FAILURE() << row.message;
        } catch (const devserver::ConfigError& e) {
            // rfind from position 0 is a starts-with test: the message must begin with the origin
            // and the member's path but may go on, for example with the list of allowed kinds.
            EXPECT_EQ(std::string(e.what()).rfind(row.message, 0), 0u) << e.what();
        }
    }
}

// A client that is slow, silent or oversized is cut off by the gate, never by a worker's wait.
TEST(DevServer, SlowSilentAndOversizedRequestsAreCutOff) {
    devserver::Options options;
    options.config = {{"version", {{"error_code", "ok"}}}};
    // Short enough that a stalled client is dropped well within the 4 seconds allowed below.
    options.limits.requestSeconds = 0.5;
    options.limits.maxBodyBytes = 1000;
    DevServer server(options);
    struct Row {
        const char* what;
        std::string sent;
        std::string answer;  // how the answer begins; "": closed without one
        bool endSending = false;
    };
    const std::string head = "POST /app/version HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // "os=android" is 10 bytes, so a declared length of 20 leaves the server waiting and 10
    // completes the request. The oversized row declares 1001 bytes against a cap of 1000 and sends
    // none of them, so the refusal rests on the header alone. A client that has ended its sending
    // still gets its answer if the request was whole.
    std::vector<Row> rows = {
        {"nothing at all", "", ""},
        {"half a head", head, ""},
        {"half a body", head + "Content-Length: 20\r\n\r\nos=android", ""},
        {"a body over the cap", head + "Content-Length: 1001\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
        {"a head of 20 KiB", head + "X-Filler: " + std::string(20 * 1024, 'x'), "HTTP/1.1 431"},
        {"a whole request", head + "Content-Length: 10\r\n\r\nos=android", "HTTP/1.1 200 OK"},
        {"a whole request, then the end of sending", head + "Content-Length: 10\r\n\r\nos=android", "HTTP/1.1 200 OK", true},
        {"half a request, then the end of sending", head, "", true},
    };
    for (auto& row : rows) {
        auto start = std::chrono::steady_clock::now();
        std::string answer = test::Exchange(server.port(), row.sent, 5, row.endSending);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(answer.substr(0, row.answer.size()), row.answer) << row.what << ": " << answer.substr(0, 100);
        // An empty expected prefix matches any answer, so silence needs this check of its own.
        if (row.answer.empty()) EXPECT_TRUE(answer.empty()) << row.what;
        EXPECT_LT(seconds, 4) << row.what << ": the connection stayed open";
    }
    auto log = server.Requests();
    // A request refused for its size is still logged with its path, although its body never
    // arrived.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](auto& r) { return r.status == 413 && r.path == "/app/version"; }));
}

// The static files' cache rules and validators, as the production nginx configuration has them
// (the nginx end-to-end test compares the two servers' headers).
TEST(DevServer, StaticCacheRulesAndConditionalRequests) {
    const std::string immutable = "public, max-age=31536000, immutable";
    // Immutable needs a platform, an all-digit segment and something below it: "12" and "0"
    // qualify, while "12a", a missing number or a path that ends at the number gets "no-cache".
    const std::pair<const char*, std::string> rules[] = {
        {"/android/12/bundle_1/model.common", immutable}, {"/ios/0/bundle_1/assetHashSnapshot", immutable},
        {"/android/bundle_1/assetHashSnapshot", "no-cache"}, {"/android/12a/bundle_1/x", "no-cache"},
        {"/android/12", "no-cache"},                      {"/assetHashSnapshot", "no-cache"},
    };
    for (auto& [path, rule] : rules) EXPECT_EQ(devserver::CacheControlFor(path), rule) << path;

    // The tag is both numbers in hexadecimal, joined by a dash: 26 becomes 1a.
    EXPECT_EQ(devserver::EntityTag(0x5f8d3c2a, 26), "\"5f8d3c2a-1a\"");
    EXPECT_EQ(devserver::HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // The day is padded to two digits, and the time is in GMT whatever the machine's zone.
    EXPECT_EQ(devserver::HttpDate(1798902085), "Sat, 02 Jan 2027 15:01:25 GMT");

    const std::string tag = "\"5f8d3c2a-1a\"";
    // A weak tag counts as equal to the strong one, a list matches if one entry does, spaces
    // around entries are ignored, and "*" matches whatever the tag is. The last row differs only
    // in its second number, 1b (27) against 1a (26), and must not match.
    const std::pair<std::string, bool> conditions[] = {
        {tag, true},  {"W/" + tag, true},  {"\"other\", " + tag, true}, {"\"other\",W/" + tag + " ", true},
        {"*", true},  {"\"other\"", false}, {"", false},                 {"\"5f8d3c2a-1b\"", false},
    };
    for (auto& [header, matches] : conditions) EXPECT_EQ(devserver::NoneMatchNames(header, tag), matches) << header;
}
