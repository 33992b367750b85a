/*
 * Sends HttpRequests to a local test server and checks what the caller can read from them
 * afterwards. NetFixture brings the server, a folder whose files the server hands out, and a
 * harness that steps frames. Sending returns while the transfer is still under way on the network
 * thread; the test then runs until the request is done and only after that reads its error, status
 * and text, or asks the server what it received. Server faults are chosen up front, through the
 * Json given to the fixture.
 */
#include <gtest/gtest.h>

#include "engine/net/HttpErrors.h"
#include "engine/net/NetworkThread.h"
#include "tests/engine/net/NetFixture.h"

using namespace prelude;
using prelude::devserver::Json;
using prelude::test::NetFixture;

TEST(HttpRequest, GetAnswersBytesStatusAndAddress) {
    NetFixture f;
    // The length is given because the bytes hold a NUL, at which a plain C string would end. The
    // literal is split before the c, since \xffc would be read as one hex escape.
    std::string payload("a\0b\xff" "c", 5);
    f.files.Write("bundle_1/model.common", payload);
    auto request = HttpRequest::Get(f.Url("/bundle_1/model.common"));
    ASSERT_TRUE(f.Finish(request));
    // The streamed text is evaluated only when the check fails, which is when there is an error to
    // dereference.
    EXPECT_FALSE(request.error()) << *request.error();
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_EQ(request.text(), payload);
    EXPECT_EQ(request.bytes(), std::vector<std::uint8_t>({'a', 0, 'b', 0xff, 'c'}));
    EXPECT_EQ(request.url(), f.Url("/bundle_1/model.common"));
}

TEST(HttpRequest, FormPostEncodesFieldsInOrder) {
    NetFixture f;
    // The last field exercises the escaping in both name and value: a space becomes %20, & becomes
    // %26, = becomes %3D, and the Chinese character its three UTF-8 bytes, %E4%B8%AD. Unescaped,
    // the & and = would split the value into another field.
    auto request = HttpRequest::PostForm(f.Url("/app/version"), {{"os", "android"}, {"req_cli_ver", "1.0.2"}, {"odd name", "a&b=c 中"}});
    ASSERT_TRUE(f.Finish(request));
    auto seen = f.server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "os=android&req_cli_ver=1.0.2&odd%20name=a%26b%3Dc%20%E4%B8%AD");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
}

TEST(HttpRequest, PostSendsItsBodyAndHeaders) {
    NetFixture f;
    std::string body = R"({"event":"Activation"})";
    auto request = HttpRequest::Post(f.Url("/data/report/pdemo"), body, {{"content-type", "application/json"}});
    ASSERT_TRUE(f.Finish(request));
    auto seen = f.server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].contentType, "application/json");
}

TEST(HttpRequest, RangeHeaderGetsThePartialContent) {
    NetFixture f;
    f.files.Write("big.bin", "0123456789");
    HttpRequestOptions spec;
    spec.url = f.Url("/big.bin");
    // Both ends of a byte range are inclusive, so 2-5 asks for four bytes, "2345", and the status
    // is 206 instead of 200.
    spec.headers = {{"Range", "bytes=2-5"}};
    auto request = HttpRequest::Send(spec);
    ASSERT_TRUE(f.Finish(request));
    EXPECT_EQ(request.responseCode(), 206);
    EXPECT_EQ(request.text(), "2345");
}

TEST(HttpRequest, FileAddressesReadPackageFiles) {
    NetFixture f;
    auto file = f.files.Write("streaming/bundle_1/assetHashSnapshot", "{\"version\":3}");
    auto found = HttpRequest::Get("file://" + file.string());
    // A missing file still finishes as a request; the failure shows up in its error, not as an
    // exception from Get.
    auto missing = HttpRequest::Get("file://" + (f.files / "streaming/none").string());
    ASSERT_TRUE(f.Finish(found));
    ASSERT_TRUE(f.Finish(missing));
    EXPECT_FALSE(found.error());
    EXPECT_EQ(found.text(), "{\"version\":3}");
    ASSERT_TRUE(missing.error());
    EXPECT_NE(missing.error()->find("Couldn't open file"), std::string::npos) << *missing.error();
}

// Every fault class against the vocabulary the boot road reads.
TEST(HttpRequest, FaultsGiveTheDocumentedErrorTexts) {
    // The members with defaults come after those a row must give, and stallSeconds is last so that
    // only the rows about stalling need to name it.
    struct Row {
        const char* what;
        Json fault;  // null: the server's own answer
        std::string path;
        double timeoutSeconds = 0;
        std::size_t maxBytes = 0;
        std::vector<std::string> contains;
        double stallSeconds = HttpRequestOptions::kDefaultStallSeconds;
    };
    // A timeout or size of 0 sets no such limit here, so the last two rows can only time out
    // through their stall limit of 1 second. The trickling answer is never silent for that long,
    // yet it must end too: a few bytes now and then do not count as progress.
    std::vector<Row> rows = {
        {"refused", nullptr, "", 0, 0, {"Cannot connect to destination host", "Connection refused"}},
        {"reset", {{"kind", "reset"}}, "/app/version", 0, 0, {"Connection was reset"}},
        {"empty reply", {{"kind", "empty"}}, "/app/version", 0, 0, {"Empty reply from server"}},
        {"500", {{"kind", "status"}, {"status", 500}}, "/app/version", 0, 0, {"HTTP/1.1 500 Internal Server Error"}},
        {"503", {{"kind", "status"}, {"status", 503}}, "/app/version", 0, 0, {"HTTP/1.1 503 Service Unavailable"}},
        {"404", nullptr, "/no/such/file", 0, 0, {"HTTP/1.1 404 Not Found"}},
        {"truncated", {{"kind", "truncate"}}, "/app/version", 0, 0, {"transfer closed"}},
        {"no answer in time", {{"kind", "never"}}, "/app/version", 0.2, 0, {"Timed out"}},
        {"too large", nullptr, "/app/version", 0, 4, {"Answer too large"}},
        {"headers, then nothing", {{"kind", "stall"}}, "/app/version", 0, 0, {"Timed out"}, 1},
        {"a byte every 0.1 s", {{"kind", "trickle"}, {"seconds", 0.1}}, "/app/version", 0, 0, {"Timed out"}, 1},
    };
    for (auto& row : rows) {
        Json config = {{"version", {{"error_code", "ok"}, {"server_status", "normal"}}}};
        // A row without a fault leaves the key out, and the server then answers by itself. The
        // fixture is built anew for each row, so no fault carries over into the next one.
        if (!row.fault.is_null()) config["faults"] = Json::array({row.fault});
        NetFixture f(config);
        HttpRequestOptions spec;
        spec.timeoutSeconds = row.timeoutSeconds;
        spec.maxBytes = row.maxBytes;
        spec.stallSeconds = row.stallSeconds;
        // An empty path marks the row that needs a port nobody listens on; the fixture's own
        // server would accept the connection.
        spec.url = row.path.empty() ? "http://127.0.0.1:" + std::to_string(devserver::DevServer::UnusedPort()) + "/app/version"
                                    : f.Url(row.path);
        auto request = HttpRequest::Send(spec);
        ASSERT_TRUE(f.Finish(request)) << row.what;
        ASSERT_TRUE(request.error()) << row.what;
        // Only parts of the text are looked for, so the wording around them may differ.
        for (auto& part : row.contains) EXPECT_NE(request.error()->find(part), std::string::npos) << row.what << ": " << *request.error();
    }
}

TEST(HttpRequest, AnAnswerOverTheSizeLimitKeepsNoMoreThanTheLimit) {
    NetFixture f;
    // 8 MiB against a limit of 1 MiB, which is the 1048576 in the error text.
    f.files.Write("huge.bin", std::string(8u << 20, 'x'));
    // Its declared length ends it before the body; the bytes that came, if any, stay within it.
    auto request = HttpRequest::Send({.url = f.Url("/huge.bin"), .maxBytes = 1u << 20});
    ASSERT_TRUE(f.Finish(request));
    EXPECT_EQ(request.error(), std::optional<std::string>("Answer too large (more than 1048576 bytes)"));
    EXPECT_LE(request.text().size(), 1u << 20);
}

// A body grown as it arrives would hold up to twice its bytes (a download held until it is
// written, several at once): one whose length the answer declares takes its room once.
TEST(HttpRequest, ABodyOfDeclaredLengthHoldsNoMoreRoomThanItsBytes) {
    NetFixture f;
    // The shift binds before the |, giving 3145728 + 12345 = 3158073 bytes. That is below the 4
    // MiB limit tried next and no power of two, so a buffer grown by doubling would not end at
    // this capacity by chance.
    const std::string payload(3u << 20 | 12345, 'b');
    f.files.Write("bundle.bin", payload);
    // A limit of 0 lets the whole body through, so the room must be taken from the declared length
    // with or without a limit.
    for (std::size_t limit : {std::size_t(0), std::size_t(4u << 20)}) {
        SCOPED_TRACE(limit);
        auto request = HttpRequest::Send({.url = f.Url("/bundle.bin"), .maxBytes = limit});
        ASSERT_TRUE(f.Finish(request));
        EXPECT_FALSE(request.error());
        EXPECT_EQ(request.text(), payload);
        EXPECT_EQ(request.text().capacity(), payload.size());
    }
}

TEST(HttpRequest, StatusErrorsKeepTheAnswer) {
    // The fault brings its own body, so the text read below can only have come with the 500
    // answer.
    NetFixture f(Json{{"faults", Json::array({{{"kind", "status"}, {"status", 500}, {"body", "down for a while"}}})}});
    auto request = HttpRequest::Get(f.Url("/app/version"));
    ASSERT_TRUE(f.Finish(request));
    EXPECT_EQ(request.responseCode(), 500);
    EXPECT_EQ(request.text(), "down for a while");
}

TEST(HttpRequest, FramesRunOnWhileATransferWaitsAndDisposeEndsIt) {
    NetFixture f(Json{{"faults", Json::array({{{"kind", "never"}}})}});
    auto request = HttpRequest::Get(f.Url("/app/version"));
    // The server never answers, so reaching frame 600 shows that waiting for it does not block the
    // frames.
    f.h.Step(600);
    EXPECT_EQ(f.h.frame(), 600);
    EXPECT_FALSE(request.isDone());
    // Dispose takes effect at once for the caller: the request is done, with the disposed error,
    // before another frame runs and while the transfer may still be in flight.
    request.Dispose();
    EXPECT_TRUE(request.isDone());
    EXPECT_EQ(request.error(), std::optional<std::string>(HttpErrors::kDisposed));
    // The transfer's end comes back from the network thread and changes nothing.
    EXPECT_TRUE(f.RunUntil([] { return NetworkThread::InFlight() == 0; }));
    EXPECT_EQ(request.error(), std::optional<std::string>(HttpErrors::kDisposed));
}

namespace {
// An empty component, there only to give the task an object to run on.
struct Host : Component {};
}  // namespace

TEST(HttpRequest, AnAwaitingTaskResumesInTheFrameTheAnswerArrives) {
    NetFixture f;
    f.files.Write("a.txt", "hello");
    auto request = HttpRequest::Get(f.Url("/a.txt"));
    std::int64_t doneFrame = -1, resumedFrame = -1;
    // Notes the first frame in which the request is seen done; the check for a negative doneFrame
    // keeps later frames from overwriting it.
    f.h.world().AddFrameHook(FramePhase::AfterUpdate, [&] {
        if (doneFrame < 0 && request.isDone()) doneFrame = f.h.frame();
    });
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // local that outlives the task instead of being called as a temporary.
    auto routine = [&]() -> FrameTask {
        co_await request;
        resumedFrame = f.h.frame();
    };
    f.h.world().CreateObject("host")->AddComponent<Host>()->StartTask(routine());
    ASSERT_TRUE(f.RunUntil([&] { return resumedFrame >= 0; }));
    EXPECT_EQ(resumedFrame, doneFrame);
    EXPECT_EQ(request.text(), "hello");
}

TEST(HttpRequest, ManyRequestsShareTheNetworkThread) {
    NetFixture f;
    f.files.Write("a.txt", "x");
    std::vector<HttpRequest> requests;
    // All 64 are sent before any is waited for, so they are under way together.
    for (int i = 0; i < 64; ++i) requests.push_back(HttpRequest::Get(f.Url("/a.txt")));
    ASSERT_TRUE(f.RunUntil([&] { return std::all_of(requests.begin(), requests.end(), [](auto& r) { return r.isDone(); }); }));
    for (auto& r : requests) EXPECT_EQ(r.text(), "x");
    // Requests for the same address are not merged: the server sees one for each.
    EXPECT_EQ(f.server.Requests().size(), 64u);
}

// The body's sink sees every piece in order, on the network thread, before the request is done.
TEST(HttpRequest, TheBodySinkSeesTheWholeAnswerBeforeItIsDone) {
    NetFixture f;
    std::string payload;
    // Counting numbers instead of a repeated letter, so that a lost, doubled or swapped piece
    // changes the text.
    for (int i = 0; payload.size() < 3 * 1024 * 1024; ++i) payload += std::to_string(i) + ' ';
    f.files.Write("big.bin", payload);
    // Shared ownership keeps the text and the count alive for as long as the sink holds them. They
    // are read below without a lock, which relies on the sink's last call coming before the
    // request is done.
    auto seen = std::make_shared<std::string>();
    auto pieces = std::make_shared<int>(0);
    auto request = HttpRequest::Send({.url = f.Url("/big.bin"), .onBody = [seen, pieces](std::string_view piece) {
                                          seen->append(piece);
                                          ++*pieces;
                                      }});
    ASSERT_TRUE(f.Finish(request));
    EXPECT_FALSE(request.error());
    EXPECT_EQ(*seen, payload);
    EXPECT_GT(*pieces, 1) << "pieces as they arrive, not the whole answer at the end";
}
