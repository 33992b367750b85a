// The change list of a settled installation, where every installed file the local snapshot lists
// is checked for its size, against the bare loop that asks the file system for the same sizes
// (timed alternately, bench/engine/core/Compare.h).
// The series (500, 2,000, 20,000 bundles) shows the cost per bundle staying flat.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/engine/core/Compare.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleDownload.h"

namespace prelude {
namespace {

namespace fs = std::filesystem;

// A data folder with `count` installed bundles of 100 bytes, the local and the server snapshot
// listing them alike, and no download record.
struct Installation {
    fs::path folder;
    std::unique_ptr<World> world;
    AssetBundleHashDataWrapper snapshot{7, {}};

    explicit Installation(std::size_t count) : folder(fs::temp_directory_path() / ("prelude-bench-installed-" + std::to_string(count))) {
        fs::remove_all(folder);
        fs::create_directories(folder / "bundle_1");
        for (std::size_t i = 0; i < count; ++i) {
            std::string name = "category.bundle" + std::to_string(i);
            std::ofstream(folder / "bundle_1" / name, std::ios::binary) << std::string(100, 'b');
            snapshot.datas.push_back({name, "hash" + std::to_string(i), float(100 / 1048576.0)});
        }
        WorldOptions options;
        options.persistentDataPath = folder;
        world = std::make_unique<World>(std::move(options));
        AssetBundleDownload::Load();
        AssetBundleDownload::UpdateLocalAssetBundleData(snapshot.ToJson());
        AssetBundleDownload::UpdateCdnAssetBundleData(snapshot.ToJson());
    }
    ~Installation() {
        world.reset();
        fs::remove_all(folder);
    }
};

void ChangeListOfASettledInstallation(benchmark::State& state) {
    Installation installed(static_cast<std::size_t>(state.range(0)));
    bench::Compare(
        state,
        [&] {
            auto changed = AssetBundleDownload::GetChangeBundleList();
            if (!changed.empty()) state.SkipWithError("a settled installation has nothing to fetch");
            benchmark::DoNotOptimize(changed);
        },
        [&] {
            std::uintmax_t total = 0;
            for (auto& e : installed.snapshot.datas) total += fs::file_size(installed.folder / "bundle_1" / e.name);
            benchmark::DoNotOptimize(total);
        });
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

const bool quiet = (Log::SetConsole(false), true);

BENCHMARK(ChangeListOfASettledInstallation)->Arg(500)->Arg(2000)->Arg(20000)->UseManualTime()->Complexity();

}  // namespace
}  // namespace prelude

BENCHMARK_MAIN();
