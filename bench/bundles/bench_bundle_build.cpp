// `prelude-bundle build` of 2,000 small assets in one bundle against `zip -r` of the same files:
// both as the processes a developer runs, from the same folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The folder is made on the first call and shared by both benchmarks, so the cost of writing the
// files stays outside the timed loops. The process id in its name keeps runs at the same time
// apart.
fs::path Sources() {
    static fs::path root = [] {
        auto r = fs::temp_directory_path() / ("prelude-bench-build-" + std::to_string(::getpid()));
        fs::create_directories(r / "assets");
        std::ofstream description(r / "content.bundles");
        description << "version 1\nbundle bench.assets\n";
        for (int i = 0; i < 2000; ++i) {
            auto name = "asset" + std::to_string(i);
            // 200 times one letter, which changes with the number: asset 0 gets 'a', asset 27 gets
            // 'b'.
            std::ofstream(r / "assets" / (name + ".txt")) << "small asset number " << i << " " << std::string(200, char('a' + i % 26));
            description << "  text " << name << " assets/" << name << ".txt\n";
        }
        return r;
    }();
    return root;
}

// Each iteration is one shell command, so starting the shell and the process is part of the time
// on both sides.
void Run(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void PreludeBundleBuild(benchmark::State& state) {
    auto root = Sources();
    Run(state, std::string(PRELUDE_BUNDLE_TOOL) + " build --quiet " + (root / "content.bundles").string() + " --out " + (root / "out").string() + " >/dev/null");
}

void ZipRecursive(benchmark::State& state) {
    auto root = Sources();
    // zip adds to an archive that already exists, so the old one goes first and every iteration
    // builds from nothing.
    Run(state, "cd " + root.string() + " && rm -f plain.zip && zip -q -r plain.zip assets");
}

BENCHMARK(PreludeBundleBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZipRecursive)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
