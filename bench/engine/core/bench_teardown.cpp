// Scene teardown, timed beside its baseline (see Compare.h):
//   BM_DestroyRoot/N: destroying a root with N children at the end of a frame, against freeing N
//     plain heap objects that own as much as a child does (a name, a shared life record, a
//     children list).
#include <memory>
#include <string>
#include <vector>

#include "bench/engine/core/Compare.h"
#include "engine/core/World.h"

using namespace prelude;

namespace {

struct Plain {
    std::string name;
    std::shared_ptr<bool> life = std::make_shared<bool>(true);
    std::vector<Plain*> children;
};

void BM_DestroyRoot(benchmark::State& state) {
    World world;
    SceneObject* root = nullptr;
    std::vector<std::unique_ptr<Plain>> plain;
    auto n = std::size_t(state.range(0));
    bench::Compare(
        state,
        [&] {
            root = world.CreateObject("root");
            for (std::size_t i = 0; i < n; ++i) world.CreateObject("child" + std::to_string(i), root);
            for (std::size_t i = 0; i < n; ++i) {
                plain.push_back(std::make_unique<Plain>());
                plain.back()->name = "child" + std::to_string(i);
            }
        },
        [&] {
            world.Destroy(root);
            world.Step();
        },
        [&] { plain.clear(); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DestroyRoot)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
