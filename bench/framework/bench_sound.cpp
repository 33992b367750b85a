// The sound manager's share of a frame and of a play, each timed beside its baseline (Compare.h):
//   BM_FrameWithRepeatingEffects  one frame of a world whose 32 effects each repeat a 10 ms clip
//                                 (every effect ends and is started again by the per-frame step
//                                 in every frame) with the mixer rendering the frame's 735
//                                 samples, against one frame of an empty world;
//   BM_PlayInAFullPool            Play of an effect while 31 of the 32 sources are busy (the scan
//                                 goes to the last one), against the same source calls made
//                                 straight on a source of its own (volume, pitch, place, clip, loop, play).
// The allocs counter is the allocations a Play makes with no event stream asked for (as in a
// player's run): no source or object is made for it; cache_allocs is what the asset cache's Get
// of the key allocates by itself.
#include "bench/engine/core/Compare.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/sound/TSoundManager.h"
#include "tests/support/AllocationCounter.h"

using namespace prelude;

namespace {

constexpr const char* kShort = "bundle_1/sound.bench/short";
constexpr const char* kLong = "bundle_1/sound.bench/long";

std::shared_ptr<AudioClip> Tone(double seconds, const char* name) {
    std::vector<std::int16_t> samples(std::size_t(seconds * 44100));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t((i * 40) % 16000 - 8000);
    return AudioClip::FromSamples(std::move(samples), 1, 44100, name);
}

// A world with the silent mixer, the sound manager and two clips in the asset cache.
struct SoundWorld {
    World world;
    SoundWorld() {
        ResetStaticState();
        AudioSystem::Install(world);
        world.events().KeepInMemory(false);  // as the client runs: events only go to a stream asked for
        AssetBundleCache::Instance()->objectCache[kShort] = Tone(0.01, "short");
        AssetBundleCache::Instance()->objectCache[kLong] = Tone(600, "long");
        TSoundManager::Instance()->Init();
    }
    ~SoundWorld() { ResetStaticState(); }
};

void BM_FrameWithRepeatingEffects(benchmark::State& state) {
    SoundWorld sound;
    for (int i = 0; i < 32; ++i) TSoundManager::Play(kShort, {}, 1 << 30);
    for (int i = 0; i < 5; ++i) sound.world.Step();
    World empty;  // current from here on; each world's frame runs on its own objects
    bench::Compare(state, [&] { sound.world.Step(); }, [&] { empty.Step(); });
}
BENCHMARK(BM_FrameWithRepeatingEffects)->UseManualTime();

void BM_PlayInAFullPool(benchmark::State& state) {
    SoundWorld sound;
    TSoundManager& m = *TSoundManager::Instance();
    for (int i = 0; i < 31; ++i) TSoundManager::Play(kLong, {}, 0);
    auto* bare = sound.world.CreateObject("bare")->AddComponent<AudioSource>();
    auto clip = std::dynamic_pointer_cast<AudioClip>(AssetBundleCache::Instance()->objectCache[kShort]);
    const std::string key = kShort;
    long plays = 0, playAllocations = 0;
    bench::Compare(
        state, [&] { TSoundManager::Stop(31); },
        [&] {
            long at = prelude::test::allocationCount.load();
            int id = TSoundManager::Play(key, {1, 2, 0}, 1);
            playAllocations += prelude::test::allocationCount.load() - at;
            ++plays;
            benchmark::DoNotOptimize(id);
        },
        [&] {
            bare->set_volume(m.soundVolume);
            bare->set_pitch(1);
            bare->sceneObject()->set_position({1, 2, 0});
            bare->set_clip(clip);
            bare->set_loop(false);
            bare->Play();
        });
    if (m.fxSource.size() != 32) state.SkipWithError("the pool grew");
    long at = prelude::test::allocationCount.load();
    benchmark::DoNotOptimize(AssetBundleCache::Instance()->Get<AudioClip>(key));
    state.counters["cache_allocs"] = benchmark::Counter(double(prelude::test::allocationCount.load() - at));
    state.counters["allocs"] = benchmark::Counter(plays ? double(playAllocations) / double(plays) : 0);
}
BENCHMARK(BM_PlayInAFullPool)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
