// The engine log's cost, timed beside its baseline (see Compare.h):
//   BM_LogLineToFile/N: N info lines into the rotating log file (time stamp, level, flushed per
//     line), against N lines of the same text written with fprintf and fflush to a plain file.
//   BM_DroppedDebugLine/N: N debug lines while debug lines are off, against N calls of an empty
//     function through a pointer: the cost of leaving Log::Debug calls in the code.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/engine/core/Compare.h"
#include "engine/core/Log.h"

using namespace prelude;

namespace {

const std::string kText = "AssetBundleCache: loaded bundle_1/ui.common (12 assets) in 3 ms";

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / "prelude-bench-log";
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return folder;
}

void BM_LogLineToFile(benchmark::State& state) {
    Log::SetConsole(false);
    Log::SetFile(Folder() / "prelude.log");
    std::FILE* plain = std::fopen((Folder() / "plain.log").c_str(), "a");
    long n = state.range(0);
    bench::Compare(
        state,
        [&] {
            for (long i = 0; i < n; ++i) Log::Info(kText);
        },
        [&] {
            for (long i = 0; i < n; ++i) {
                std::fprintf(plain, "[info] %s\n", kText.c_str());
                std::fflush(plain);
            }
        });
    std::fclose(plain);
    Log::SetFile({});
    std::filesystem::remove_all(Folder());
}
BENCHMARK(BM_LogLineToFile)->Arg(100)->Arg(1000)->UseManualTime();

void Nothing(std::string_view) {}
void (*volatile gNothing)(std::string_view) = &Nothing;

void BM_DroppedDebugLine(benchmark::State& state) {
    Log::SetConsole(false);
    long n = state.range(0);
    bench::Compare(
        state,
        [&] {
            for (long i = 0; i < n; ++i) Log::Debug(kText);
        },
        [&] {
            for (long i = 0; i < n; ++i) gNothing(kText);
        });
}
BENCHMARK(BM_DroppedDebugLine)->Arg(1000)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
