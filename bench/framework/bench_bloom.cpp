// Bloom over a 1280 × 720 picture with 4 iterations, on one core, against one plain copy of an
// 8-bit frame of that size; and a frame of a camera whose stage is still.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/engine/core/Compare.h"
#include "engine/core/World.h"
#include "engine/render/BloomShader.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "framework/stage/BloomEffect.h"

namespace prelude {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The baseline of every figure here: one plain copy of an 8-bit frame of that size.
struct FrameCopy {
    Image frame{kWidth, kHeight}, copy{kWidth, kHeight};
    void operator()() {
        std::memcpy(copy.data(), frame.data(), frame.byteSize());
        benchmark::DoNotOptimize(copy.data());
    }
};

// A dark picture with bright patches, as the stage camera draws it.
RenderTexture Picture(RenderTextureFormat format) {
    RenderTexture t(kWidth, kHeight, RenderTextureFormat::ARGBFloat);
    t.Clear({0.1f, 0.1f, 0.2f, 1});
    for (int y = 100; y < 220; ++y)
        for (int x = 960; x < 1080; ++x)
            for (int c = 0; c < 3; ++c) t.FloatRow(y)[4 * x + c] = 2.5f;
    if (format == RenderTextureFormat::ARGBFloat) return t;
    RenderTexture bytes(kWidth, kHeight, format);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) bytes.image().SetPixel(x, y, PackColor(t.GetPixel(x, y)));
    return bytes;
}

void Bloom(benchmark::State& state, RenderTextureFormat format) {
    World world;
    auto* bloom = world.CreateObject("Camera")->AddComponent<BloomEffect>();
    bloom->bloomShader = BloomShader();
    bloom->threshold = 0.8f;
    const RenderTexture source = Picture(format);
    RenderTexture destination(kWidth, kHeight);
    bench::Compare(
        state, [&] { bloom->OnRenderImage(source, destination); },
        FrameCopy{});
}

void BM_Bloom1280x720Float(benchmark::State& state) { Bloom(state, RenderTextureFormat::ARGBFloat); }
void BM_Bloom1280x720Bytes(benchmark::State& state) { Bloom(state, RenderTextureFormat::ARGB32); }
BENCHMARK(BM_Bloom1280x720Float)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bloom1280x720Bytes)->UseManualTime()->Unit(benchmark::kMillisecond);

// A camera with bloom over a still stage of 50 sprites: each frame only finds that nothing changed.
void BM_StillStageCameraFrame(benchmark::State& state) {
    World world;
    auto* camera = world.CreateObject("Camera")->AddComponent<Camera>();
    camera->sceneObject()->AddComponent<BloomEffect>()->bloomShader = BloomShader();
    auto texture = Texture::FromImage(Image(8, 8, 0xffffffff));
    for (int i = 0; i < 50; ++i) {
        auto* s = world.CreateObject("Sprite")->AddComponent<SpriteRenderer>();
        s->set_sprite(texture);
        s->sceneObject()->set_localPosition({float(i * 20 - 500), 0, 0});
    }
    camera->Render(kWidth, kHeight);
    bench::Compare(
        state, [&] { benchmark::DoNotOptimize(camera->Render(kWidth, kHeight)); },
        FrameCopy{});
}
BENCHMARK(BM_StillStageCameraFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A camera drawing a whole 1280 × 720 stage again: a sky stretched over the view, a dozen sprites,
// bloom; the key light changes every frame.
void BM_StageCameraRedraw(benchmark::State& state) {
    World world;
    auto* camera = world.CreateObject("Camera")->AddComponent<Camera>();
    camera->sceneObject()->AddComponent<BloomEffect>()->bloomShader = BloomShader();
    auto sky = world.CreateObject("Sky")->AddComponent<SpriteRenderer>();
    sky->set_sprite(Texture::FromImage(Image(640, 360, 0x202050ff)));
    sky->set_size({1280, 720});
    auto lit = Material::Create(nullptr);
    lit->set_shader(Shader::Find("Stage/Lit"));
    sky->set_material(lit);
    auto texture = Texture::FromImage(Image(8, 8, 0xffffffff));
    for (int i = 0; i < 12; ++i) {
        auto* s = world.CreateObject("Sprite")->AddComponent<SpriteRenderer>();
        s->set_sprite(texture);
        s->set_size({60, 80});
        s->set_color({2, 1.6f, 0.6f, 1});
        s->sceneObject()->set_localPosition({float(i * 100 - 600), -250, 0});
    }
    const int light = Shader::PropertyToID("_g_Stage_Light_Color");
    float level = 0;
    bench::Compare(
        state,
        [&] {
            level = level > 0.9f ? 0.5f : level + 0.01f;
            Shader::SetGlobalColor(light, {level, level, level, 1});
            benchmark::DoNotOptimize(camera->Render(kWidth, kHeight));
        },
        FrameCopy{});
}
BENCHMARK(BM_StageCameraRedraw)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prelude

BENCHMARK_MAIN();
