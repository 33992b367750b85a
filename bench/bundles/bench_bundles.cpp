// Asset bundles against the plain work they stand in for:
//  - an asset read from an open bundle (seek, inflate, CRC) vs the same bytes read from a file;
//  - opening a bundle (archive plus header) vs opening the same archive with libzip alone;
//  - the change list of snapshots of 1k/10k/100k entries vs one pass copying the entries,
//    which shows it grows linearly;
//  - checking a manifest of 500/2k/20k bundles (safe names, needs listed, no cycle) vs copying its
//    entries and indexing their names, and the walk of every need of its first bundle vs copying
//    every name: both stay linear however deep the needs go.
#include <benchmark/benchmark.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unordered_map>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/AssetBundleWriter.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/Log.h"
#include "framework/assets/AssetBundleHashData.h"
#include "bench/engine/core/Compare.h"

namespace {

namespace fs = std::filesystem;
using namespace prelude;

// One folder for the whole process, made on first use; the files in it are reused between
// benchmarks.
fs::path Folder() {
    static fs::path folder = [] {
        auto f = fs::temp_directory_path() / ("prelude-bench-bundles-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// The fixed seed gives the same bytes on every call, so the bundle and the plain file of one size
// hold equal content. Random bytes hardly compress, so the stored size stays close to the asset
// size.
std::vector<std::uint8_t> Noise(std::size_t size) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

fs::path BundleOf(std::size_t assets, std::size_t assetSize) {
    auto file = Folder() / ("b" + std::to_string(assets) + "x" + std::to_string(assetSize));
    if (fs::exists(file)) return file;
    AssetBundleWriter writer("bench.bundle");
    auto bytes = Noise(assetSize);
    for (std::size_t i = 0; i < assets; ++i) (void)writer.Add("asset" + std::to_string(i), AssetType::Bytes, bytes);
    (void)writer.Write(file);
    return file;
}

// The bundle is opened once, before the loop, so only reading the asset is timed.
void AssetFromBundle(benchmark::State& state) {
    auto size = static_cast<std::size_t>(state.range(0));
    auto bundle = AssetBundle::LoadFromFile(BundleOf(1, size));
    for (auto _ : state) benchmark::DoNotOptimize(bundle->ReadBytes("asset0"));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void SameBytesFromAFile(benchmark::State& state) {
    auto size = static_cast<std::size_t>(state.range(0));
    auto file = Folder() / ("plain" + std::to_string(size));
    if (!fs::exists(file)) {
        auto bytes = Noise(size);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    }
    // Opening the file and allocating the buffer happen in every iteration and count towards the
    // time.
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes(size);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// With assets of only 16 bytes, the number of entries is what sets the cost of opening.
void OpenBundle(benchmark::State& state) {
    auto file = BundleOf(static_cast<std::size_t>(state.range(0)), 16);
    for (auto _ : state) benchmark::DoNotOptimize(AssetBundle::LoadFromFile(file));
}

void OpenArchiveWithLibzip(benchmark::State& state) {
    auto file = BundleOf(static_cast<std::size_t>(state.range(0)), 16);
    for (auto _ : state) {
        int error = 0;
        zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &error);
        benchmark::DoNotOptimize(z);
        // Closes the archive without writing anything back, and frees it in each iteration.
        zip_discard(z);
    }
}

// Entry i gets the hash "new" or "old" followed by i. With changedEvery 10, entries 0, 10, 20 and
// so on are new: 100 of 1,000. Zero makes all of them old, and is tested first because i % 0 is
// undefined.
AssetBundleHashDataWrapper Snapshot(std::size_t entries, std::int64_t version, int changedEvery) {
    AssetBundleHashDataWrapper w{version, {}};
    for (std::size_t i = 0; i < entries; ++i)
        w.datas.push_back({"category.bundle" + std::to_string(i), (changedEvery && i % changedEvery == 0 ? "new" : "old") + std::to_string(i), 0.5f});
    return w;
}

void GetChangeBundleList(benchmark::State& state) {
    auto n = static_cast<std::size_t>(state.range(0));
    // The two sides have the same names in the same order, and differ in the version and in the
    // hash of every tenth entry.
    auto local = Snapshot(n, 1, 0), cdn = Snapshot(n, 2, 10);
    for (auto _ : state) benchmark::DoNotOptimize(ChangedBundles(local, cdn, [](const std::string&) { return nullptr; }));
    // Gives the library the N against which Complexity() fits the growth of the times.
    state.SetComplexityN(state.range(0));
}

// Works on the same two snapshots as GetChangeBundleList. The vector starts empty in each
// iteration, so its growth is timed too.
void CopyEveryEntry(benchmark::State& state) {
    auto n = static_cast<std::size_t>(state.range(0));
    auto local = Snapshot(n, 1, 0), cdn = Snapshot(n, 2, 10);
    for (auto _ : state) {
        std::vector<AssetBundleHashData> copy;
        for (auto& e : cdn.datas)
            if (e.hash != local.datas[copy.size() % n].hash) copy.push_back(e);
        benchmark::DoNotOptimize(copy);
    }
    state.SetComplexityN(state.range(0));
}

// n bundles, each needing the next two: every bundle is reached from the first, as deep as n.
std::vector<BundleManifest::Entry> NeedsWeb(std::size_t n) {
    std::vector<BundleManifest::Entry> entries;
    for (std::size_t i = 0; i < n; ++i) {
        entries.push_back({"category.bundle" + std::to_string(i), std::string(64, 'a'), {}});
        for (std::size_t d = i + 1; d < n && d <= i + 2; ++d) entries.back().dependencies.push_back("category.bundle" + std::to_string(d));
    }
    return entries;
}

void CheckManifest(benchmark::State& state) {
    auto entries = NeedsWeb(static_cast<std::size_t>(state.range(0)));
    bench::Compare(
        state, [&] { benchmark::DoNotOptimize(BundleManifest::Create(entries, {})); },
        [&] {
            auto copy = entries;
            std::unordered_map<std::string, std::size_t> index;
            for (std::size_t i = 0; i < copy.size(); ++i) index.emplace(copy[i].name, i);
            benchmark::DoNotOptimize(index);
        });
    state.SetComplexityN(state.range(0));
}

void WalkAllDependencies(benchmark::State& state) {
    auto manifest = BundleManifest::Create(NeedsWeb(static_cast<std::size_t>(state.range(0))), {});
    const auto names = manifest->GetAllAssetBundles();
    bench::Compare(
        state, [&] { benchmark::DoNotOptimize(manifest->GetAllDependencies(names.front())); },
        [&] {
            std::vector<std::string> copy(names.begin() + 1, names.end());
            benchmark::DoNotOptimize(copy);
        });
    state.SetComplexityN(state.range(0));
}

// Initialised before main runs, so console logging is already off when the first benchmark starts;
// the comma expression only serves to give the constant a value.
const bool quiet = (Log::SetConsole(false), true);

BENCHMARK(AssetFromBundle)->Arg(4 << 10)->Arg(4 << 20);
BENCHMARK(SameBytesFromAFile)->Arg(4 << 10)->Arg(4 << 20);
BENCHMARK(OpenBundle)->Arg(10)->Arg(10000);
BENCHMARK(OpenArchiveWithLibzip)->Arg(10)->Arg(10000);
BENCHMARK(GetChangeBundleList)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();
BENCHMARK(CopyEveryEntry)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();
BENCHMARK(CheckManifest)->Arg(500)->Arg(2000)->Arg(20000)->UseManualTime()->Complexity();
BENCHMARK(WalkAllDependencies)->Arg(500)->Arg(2000)->Arg(20000)->UseManualTime()->Complexity();

}  // namespace

BENCHMARK_MAIN();
