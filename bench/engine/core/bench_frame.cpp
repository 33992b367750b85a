// Frame-task and frame-loop costs, each beside a named baseline:
//   BM_ResumeTasks        vs BM_CallStdFunctions: resuming N waiting tasks vs calling N std::function
//   BM_Frame              vs BM_BareLoop: one whole frame (10,000 objects, 1,000 updating components,
//                          N waiting tasks) vs a loop making the same 1,000 virtual calls and N calls.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/core/World.h"

using namespace prelude;

namespace {

struct Ticker : Component {
    long ticks = 0;
    void Update() override { ++ticks; }
};

FrameTask Looping(long& counter) {
    for (;;) {
        co_await WaitNextFrame{};
        ++counter;
    }
}

void BM_ResumeTasks(benchmark::State& state) {
    World world;
    auto* host = world.CreateObject("host")->AddComponent<Ticker>();
    long counter = 0;
    for (int i = 0; i < state.range(0); ++i) host->StartTask(Looping(counter));
    for (auto _ : state) world.scheduler().ResumeAfterUpdate();
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResumeTasks)->Arg(1000)->Arg(10000);

void BM_CallStdFunctions(benchmark::State& state) {
    long counter = 0;
    std::vector<std::function<void()>> calls(state.range(0), [&counter] { ++counter; });
    for (auto _ : state)
        for (auto& call : calls) call();
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CallStdFunctions)->Arg(1000)->Arg(10000);

void BM_Frame(benchmark::State& state) {
    World world;
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 10000; ++i) objects.push_back(world.CreateObject("o" + std::to_string(i)));
    for (int i = 0; i < 1000; ++i) objects[i * 10]->AddComponent<Ticker>();
    long counter = 0;
    auto* host = objects[1]->AddComponent<Component>();
    for (int i = 0; i < state.range(0); ++i) host->StartTask(Looping(counter));
    world.Step();
    for (auto _ : state) world.Step();
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BareLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Component>> components;
    for (int i = 0; i < 1000; ++i) components.push_back(std::make_unique<Ticker>());
    long counter = 0;
    std::vector<std::function<void()>> calls(state.range(0), [&counter] { ++counter; });
    for (auto _ : state) {
        for (auto& c : components) static_cast<Ticker*>(c.get())->Update();
        for (auto& call : calls) call();
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_BareLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
