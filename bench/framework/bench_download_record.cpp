// What one bundle costs the main thread in the download record, once 500, 2,000 or 20,000 bundles
// are in it already: its look-up (the worker's "already installed?" question), its entry appended
// and the record handed to the writer thread. It must not grow with the bundles already done.
// Against the least any indexed record does: a vector append and a hash-map insert and look-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "bench/engine/core/Compare.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleDownload.h"

namespace {

using namespace prelude;

AssetBundleHashData Entry(int i) { return {fmt::format("bench.b{:06}", i), fmt::format("{:064x}", i), 0.02f}; }

void BM_RecordOneMoreBundle(benchmark::State& state) {
    const int already = int(state.range(0));
    ResetStaticState();
    Log::SetConsoleLevel(LogLevel::Warning);
    WorldOptions options;
    options.clock = std::make_unique<FastClock>();
    options.persistentDataPath = std::filesystem::temp_directory_path() / "prelude-bench-download-record";
    std::filesystem::remove_all(options.persistentDataPath);
    auto world = std::make_unique<World>(std::move(options));
    AssetBundleDownload::Load();
    for (int i = 0; i < already; ++i) AssetBundleDownload::Record(Entry(i));
    AssetBundleDownload::Save();
    AssetBundleDownload::FlushRecord();

    std::vector<AssetBundleHashData> plain(AssetBundleDownload::loadedBundleData->list);
    std::unordered_map<std::string, std::size_t> plainIndex;
    for (std::size_t i = 0; i < plain.size(); ++i) plainIndex.emplace(plain[i].name, i);
    // Entries are made before timing, so neither side pays for formatting names.
    std::vector<AssetBundleHashData> next;
    for (int i = 0; i < 2 * int(state.max_iterations); ++i) next.push_back(Entry(already + i));
    std::size_t at = 0, plainAt = 0, found = 0;
    bench::Compare(
        state,
        [&] {
            const AssetBundleHashData& e = next[at++];
            found += AssetBundleDownload::Find(e.name) != nullptr;
            AssetBundleDownload::Record(e);
            AssetBundleDownload::Save();
        },
        [&] {
            const AssetBundleHashData& e = next[plainAt++];
            found += plainIndex.count(e.name);
            plainIndex.emplace(e.name, plain.size());
            plain.push_back(e);
        });
    benchmark::DoNotOptimize(found);
    AssetBundleDownload::FlushRecord();
    state.counters["record_writes"] = AssetBundleDownload::RecordWrites();
    world.reset();
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "prelude-bench-download-record");
}
BENCHMARK(BM_RecordOneMoreBundle)->Arg(500)->Arg(2000)->Arg(20000)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
