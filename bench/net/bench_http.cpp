// HTTP costs on loopback against a dev server, each beside a named baseline:
//   BM_EngineSmallGets  vs BM_CurlSmallGets:  1,000 small GETs in flight together, through the
//                         engine's network thread vs a bare libcurl multi loop doing the same;
//   BM_EngineDownload   vs BM_CurlDownload:   one 200 MB GET into memory;
//   BM_FrameWith50InFlight vs BM_IdleFrame:   one frame of a small world while 50 requests wait
//                         on the network vs the same frame with none.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/core/World.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/NetworkThread.h"

using namespace prelude;
namespace fs = std::filesystem;

namespace {

// The two sides of each transfer pair share a server, a URL and a count: EngineGets sends its
// requests through HttpRequest and NetworkThread, while CurlGets drives libcurl on the calling
// thread. Both start every transfer before waiting for any, and both keep the bodies in memory.
// The frame pair runs FrameBench twice, differing only in how many requests are left open.
constexpr int kSmallGets = 1000;
// 200 * 1,048,576 = 209,715,200 bytes, which still fits the 32-bit unsigned shift.
constexpr std::size_t kDownloadBytes = 200u << 20;

// One server with a small and a 200 MB file for the whole program.
struct Server {
    // The process ID keeps two runs at the same time from sharing a folder, which the destructor
    // of either would delete.
    fs::path root = fs::temp_directory_path() / ("prelude-bench-http-" + std::to_string(getpid()));
    std::unique_ptr<devserver::DevServer> server;
    Server() {
        fs::create_directories(root);
        std::ofstream(root / "small.txt") << "{\"version\":1}";
        std::ofstream big(root / "big.bin", std::ios::binary);
        std::string block(1 << 20, 'x');
        // Writes 200 blocks of 1 MiB. The division drops a remainder, so the size must stay a
        // multiple of the block for the file to match kDownloadBytes.
        for (std::size_t i = 0; i < kDownloadBytes / block.size(); ++i) big.write(block.data(), block.size());
        // Closing flushes the last buffered bytes, so the file is whole before the server is made.
        big.close();
        devserver::Options options;
        options.staticRoot = root;
        // FrameBench sends its waiting requests to this route and reports an error if one of them
        // finishes.
        options.config = {{"faults", devserver::Json::array({{{"route", "/never"}, {"kind", "never"}}})}};
        server = std::make_unique<devserver::DevServer>(options);
    }
    ~Server() {
        // The server goes before the folder it serves from; left to member destruction, it would
        // outlive the folder.
        server.reset();
        fs::remove_all(root);
    }
    std::string Url(const std::string& path) const { return server->url() + path; }
};

Server& TheServer() {
    // Made at the first call, so the large file is written only when a benchmark asks for a URL,
    // and outside the timed loops of the transfer benchmarks.
    static Server server;
    return server;
}

std::size_t Keep(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    // libcurl takes any count other than the one it passed in as a write error and ends the
    // transfer.
    return size * count;
}

void EngineGets(const std::string& url, int count) {
    std::vector<HttpRequest> requests;
    requests.reserve(count);
    for (int i = 0; i < count; ++i) requests.push_back(HttpRequest::Get(url));
    while (!NetworkThread::WaitUntilIdle(60)) {
    }
    NetworkThread::DeliverFinished();
    // A failed or unfinished request throws, so it can't pass for a fast one.
    for (auto& r : requests)
        if (!r.isDone() || r.error()) throw std::runtime_error("request failed: " + r.error().value_or("not done"));
}

// The same transfers straight on libcurl: one multi handle, every easy handle added at once.
void CurlGets(const std::string& url, int count, curl_write_callback write) {
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> easies;
    // Sized up front because each transfer holds a pointer to its string; growing the vector later
    // would leave those pointers dangling.
    std::vector<std::string> bodies(count);
    for (int i = 0; i < count; ++i) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[i]);
        curl_multi_add_handle(multi, easy);
        easies.push_back(easy);
    }
    // Starts at 1 only to enter the loop; curl_multi_perform then sets the real number of
    // unfinished transfers.
    int running = 1;
    while (running) {
        curl_multi_perform(multi, &running);
        // Sleeps until a socket is ready or 1,000 ms pass, instead of spinning; skipped once
        // nothing is left to wait for.
        if (running) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (CURL* easy : easies) {
        // Each easy handle leaves the multi handle before it is freed, and the multi handle goes
        // last, the order libcurl asks for.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(multi);
}

void BM_EngineSmallGets(benchmark::State& state) {
    auto url = TheServer().Url("/small.txt");
    for (auto _ : state) EngineGets(url, kSmallGets);
    // Counts requests, not batches: 3 iterations give 3,000 items.
    state.SetItemsProcessed(state.iterations() * kSmallGets);
}
// Real time, because the transfers run on the network thread and the calling thread's CPU time
// would leave them out.
BENCHMARK(BM_EngineSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlSmallGets(benchmark::State& state) {
    auto url = TheServer().Url("/small.txt");
    for (auto _ : state) CurlGets(url, kSmallGets, Keep);
    state.SetItemsProcessed(state.iterations() * kSmallGets);
}
BENCHMARK(BM_CurlSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineDownload(benchmark::State& state) {
    auto url = TheServer().Url("/big.bin");
    for (auto _ : state) EngineGets(url, 1);
    state.SetBytesProcessed(state.iterations() * kDownloadBytes);
}
BENCHMARK(BM_EngineDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlDownload(benchmark::State& state) {
    auto url = TheServer().Url("/big.bin");
    for (auto _ : state) CurlGets(url, 1, Keep);
    state.SetBytesProcessed(state.iterations() * kDownloadBytes);
}
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Spinner : Component {
    float angle = 0;
    void Update() override { angle += 1; }
};

void FrameBench(benchmark::State& state, int inFlight) {
    World world;
    for (int i = 0; i < 100; ++i) world.CreateObject("o" + std::to_string(i))->AddComponent<Spinner>();
    std::vector<HttpRequest> waiting;
    // No stall limit: these wait for the whole run.
    for (int i = 0; i < inFlight; ++i) waiting.push_back(HttpRequest::Send({.url = TheServer().Url("/never"), .stallSeconds = 0}));
    world.Step();
    for (auto _ : state) world.Step();
    for (auto& r : waiting)
        if (r.isDone()) state.SkipWithError("a waiting request finished");
}

void BM_FrameWith50InFlight(benchmark::State& state) { FrameBench(state, 50); }
BENCHMARK(BM_FrameWith50InFlight)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state) { FrameBench(state, 0); }
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
