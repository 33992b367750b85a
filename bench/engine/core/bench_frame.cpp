// Frame-task and frame-loop costs, each timed beside its baseline (see Compare.h):
//   BM_ResumeTasks/N: resuming N tasks waiting for the next frame, against N std::function calls.
//   BM_Frame/N: one whole frame (10,000 objects, 1,000 updating components, N waiting tasks,
//     one fixed step), against a bare loop making the same calls: FixedUpdate, Update and
//     LateUpdate through the components' virtual table, then N std::function calls.
//   BM_DeepFrame/D: one frame of a chain of D nested objects, each with an updating component,
//     against the bare loop making the same calls: the frame stays linear in the depth.
#include <functional>
#include <vector>

#include "bench/engine/core/Compare.h"
#include "engine/core/World.h"

using namespace prelude;

// Two component types with external linkage, so that the bare loop's calls stay indirect calls
// rather than being devirtualised like a loop over one known type would be.
struct Ticker : Component {
    long ticks = 0;
    void FixedUpdate() override { ++ticks; }
    void Update() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
};
struct Counter : Component {
    long count = 0;
    void FixedUpdate() override { count += 2; }
    void Update() override { count += 2; }
    void LateUpdate() override { count += 2; }
};

namespace {

FrameTask Looping(long& counter) {
    for (;;) {
        co_await WaitNextFrame{};
        ++counter;
    }
}

std::vector<std::function<void()>> Calls(long n, long& counter) {
    return std::vector<std::function<void()>>(std::size_t(n), [&counter] { ++counter; });
}

void BM_ResumeTasks(benchmark::State& state) {
    World world;
    auto* host = world.CreateObject("host")->AddComponent<Ticker>();
    long counter = 0, calls = 0;
    for (long i = 0; i < state.range(0); ++i) host->StartTask(Looping(counter));
    auto functions = Calls(state.range(0), calls);
    bench::Compare(
        state, [&] { world.scheduler().ResumeAfterUpdate(); },
        [&] {
            for (auto& call : functions) call();
        });
    benchmark::DoNotOptimize(counter);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResumeTasks)->Arg(1000)->Arg(10000)->UseManualTime();

// The hooks as the frame loop reaches them: protected, called through Component's virtual table.
struct Hooks : Component {
    static void Fixed(Component* c) { (c->*&Hooks::FixedUpdate)(); }
    static void Frame(Component* c) { (c->*&Hooks::Update)(); }
    static void Late(Component* c) { (c->*&Hooks::LateUpdate)(); }
};

// The bare loop's share of one frame: each phase's hook on every component, phase by phase.
void CallHooks(const std::vector<Component*>& components) {
    for (auto* c : components) Hooks::Fixed(c);
    for (auto* c : components) Hooks::Frame(c);
    for (auto* c : components) Hooks::Late(c);
}

void BM_Frame(benchmark::State& state) {
    World world;
    world.time().fixedDeltaTime = 1.0 / 60.0;  // one fixed step per frame, as the bare loop makes
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 10000; ++i) objects.push_back(world.CreateObject("o" + std::to_string(i)));
    std::vector<Component*> components;
    for (int i = 0; i < 1000; ++i) {
        if (i % 2) components.push_back(objects[std::size_t(i) * 10]->AddComponent<Ticker>());
        else components.push_back(objects[std::size_t(i) * 10]->AddComponent<Counter>());
    }
    long counter = 0, calls = 0;
    auto* host = objects[1]->AddComponent<Component>();
    for (long i = 0; i < state.range(0); ++i) host->StartTask(Looping(counter));
    auto functions = Calls(state.range(0), calls);
    benchmark::DoNotOptimize(components.data());
    world.Step();
    bench::Compare(
        state, [&] { world.Step(); },
        [&] {
            CallHooks(components);
            for (auto& call : functions) call();
        });
    benchmark::DoNotOptimize(counter);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_DeepFrame(benchmark::State& state) {
    World world;
    world.time().fixedDeltaTime = 1.0 / 60.0;
    std::vector<Component*> components;
    SceneObject* parent = nullptr;
    for (long i = 0; i < state.range(0); ++i) {
        parent = world.CreateObject("level", parent);
        components.push_back(parent->AddComponent<Ticker>());
    }
    benchmark::DoNotOptimize(components.data());
    world.Step();
    bench::Compare(
        state, [&] { world.Step(); },
        [&] { CallHooks(components); });
}
BENCHMARK(BM_DeepFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
