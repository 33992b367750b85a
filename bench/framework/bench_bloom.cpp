// Bloom with the iteration count the login stage ships (5), over a 1280 × 720 and a 2400 × 1080
// picture, float, 8-bit and half-float, on one thread, against the memory traffic of the same
// passes (BloomTraffic: every pass reads what it reads and writes what it writes as plain copies,
// with no arithmetic); the float one at 2400 × 1080 on the row workers' threads too, against the
// same traffic spread over as many threads in runs of rows; the float one taken in bands as an HDR
// camera takes it (on 1 and 4 threads); a camera drawing a whole stage again;
// and a still camera's frame, a cache hit, against one copy of an 8-bit frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/engine/core/Compare.h"
#include "engine/core/World.h"
#include "engine/render/BloomShader.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/RowWorkers.h"
#include "engine/render/Shader.h"
#include "framework/stage/BloomEffect.h"

namespace prelude {
namespace {

constexpr int kShippedIterations = 5;

// The bytes each bloom pass moves, moved by memcpy: the prefilter reads the picture and writes the
// first half-size level; each step down reads a level and writes the next; each step up reads the
// level below and reads and writes its own; the last pass reads the first level and the picture and
// writes the 8-bit result.
// Taken in bands (`banded`), the picture is never read from memory: the prefilter writes the first
// level and an 8-bit copy of the picture, which the last pass reads in its place.
class BloomTraffic {
public:
    // `spread`: each pass's copies in chunks spread over the row workers' threads, as the passes
    // spread their rows.
    BloomTraffic(int width, int height, int bytesPerPixel, int iterations, bool spread, bool banded = false)
        : spread_(spread), banded_(banded),
          picture_(std::size_t(width) * std::size_t(height) * std::size_t(banded ? 4 : bytesPerPixel)),
          result_(std::size_t(width) * std::size_t(height) * 4) {
        for (int i = 1, w = width / 2, h = height / 2; i <= iterations && w >= 1 && h >= 1; ++i, w /= 2, h /= 2)
            levels_.emplace_back(std::size_t(w) * std::size_t(h) * std::size_t(bytesPerPixel));
    }

    void operator()() {
        banded_ ? Write(picture_) : Read(picture_);
        Write(levels_[0]);
        for (std::size_t i = 1; i < levels_.size(); ++i) Read(levels_[i - 1]), Write(levels_[i]);
        for (std::size_t i = levels_.size() - 1; i-- > 0;) Read(levels_[i + 1]), Read(levels_[i]), Write(levels_[i]);
        Read(levels_[0]), Read(picture_), Write(result_);
        benchmark::DoNotOptimize(result_.data());
    }

private:
    static constexpr std::size_t kChunk = 32 * 1024;  // stays in the first-level cache
    // Every chunk of the buffer, on one thread or spread over the row workers' threads.
    template <class Copy>
    void EachChunk(std::size_t size, Copy copy) {
        const int chunks = int((size + kChunk - 1) / kChunk);
        if (!spread_) {
            for (int i = 0; i < chunks; ++i) copy(std::size_t(i) * kChunk, std::min(kChunk, size - std::size_t(i) * kChunk));
            return;
        }
        rowworkers::Run(chunks, [&](int i) { copy(std::size_t(i) * kChunk, std::min(kChunk, size - std::size_t(i) * kChunk)); });
    }
    static std::uint8_t* Chunk() {
        thread_local std::uint8_t chunk[kChunk] = {};
        return chunk;
    }
    void Read(const std::vector<std::uint8_t>& from) {
        EachChunk(from.size(), [&](std::size_t at, std::size_t n) {
            std::memcpy(Chunk(), from.data() + at, n);
            benchmark::DoNotOptimize(Chunk());
        });
    }
    void Write(std::vector<std::uint8_t>& to) {
        EachChunk(to.size(), [&](std::size_t at, std::size_t n) { std::memcpy(to.data() + at, Chunk(), n); });
        benchmark::DoNotOptimize(to.data());
    }

    bool spread_, banded_;
    std::vector<std::uint8_t> picture_, result_;
    std::vector<std::vector<std::uint8_t>> levels_;
};

// A dark picture with a bright patch, as the stage camera draws it.
RenderTexture Picture(int width, int height, RenderTextureFormat format) {
    RenderTexture t(width, height, RenderTextureFormat::ARGBFloat);
    t.Clear({0.1f, 0.1f, 0.2f, 1});
    for (int y = height / 7; y < height / 7 + height / 6; ++y)
        for (int x = width * 3 / 4; x < width * 3 / 4 + height / 6; ++x)
            for (int c = 0; c < 3; ++c) t.FloatRow(y)[4 * x + c] = 2.5f;
    if (format == RenderTextureFormat::ARGBFloat) return t;
    RenderTexture other(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Color c = t.GetPixel(x, y);
            const float channels[] = {c.r, c.g, c.b, c.a};
            if (format == RenderTextureFormat::ARGB32) other.image().SetPixel(x, y, PackColor(c));
            else
                for (int k = 0; k < 4; ++k) other.HalfRow(y)[4 * x + k] = HalfFromFloat(channels[k]);
        }
    return other;
}

void Bloom(benchmark::State& state, RenderTextureFormat format, int bytesPerPixel, const char* label, int threads = 1) {
    const int width = int(state.range(0)), height = int(state.range(1));
    rowworkers::SetThreads(threads);
    World world;
    auto* bloom = world.CreateObject("Camera")->AddComponent<BloomEffect>();
    bloom->bloomShader = BloomShader();
    bloom->iterations = kShippedIterations;
    bloom->intensity = 1.2f;
    const RenderTexture source = Picture(width, height, format);
    RenderTexture destination(width, height);
    bench::Compare(
        state, [&] { bloom->OnRenderImage(source, destination); },
        BloomTraffic(width, height, bytesPerPixel, kShippedIterations, rowworkers::Threads() > 1));
    state.counters["draw_threads"] = rowworkers::Threads();
    state.SetLabel(label);
}

void BM_Bloom(benchmark::State& state) {
    if (state.range(2)) Bloom(state, RenderTextureFormat::ARGBFloat, 16, "float picture");
    else Bloom(state, RenderTextureFormat::ARGB32, 4, "8-bit picture");
}
BENCHMARK(BM_Bloom)
    ->ArgNames({"w", "h", "float"})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({2400, 1080, 1})
    ->Args({2400, 1080, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same on the row workers' threads, as a camera runs it.
void BM_BloomThreads(benchmark::State& state) {
    Bloom(state, RenderTextureFormat::ARGBFloat, 16, "float picture", int(state.range(2)));
}
BENCHMARK(BM_BloomThreads)->ArgNames({"w", "h", "threads"})->Args({2400, 1080, 4})->UseManualTime()->Unit(benchmark::kMillisecond);

// As an HDR camera runs it: each 16-row band is drawn (here: cleared, with the bright patch)
// into the drawing thread's band texture and handed to the effect while it is in the cache, so the
// float picture is never whole; against the traffic of the passes so fused.
void BM_BloomBands(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    rowworkers::SetThreads(int(state.range(2)));
    World world;
    auto* bloom = world.CreateObject("Camera")->AddComponent<BloomEffect>();
    bloom->bloomShader = BloomShader();
    bloom->iterations = kShippedIterations;
    bloom->intensity = 1.2f;
    RenderTexture destination(width, height);
    constexpr int kBandRows = 16;
    const int patchY = height / 7, patchX = width * 3 / 4, patch = height / 6;
    bench::Compare(
        state,
        [&] {
            bloom->BeginBands(width, height, RenderTextureFormat::ARGB32);
            rowworkers::RunRows(height, kBandRows, [&](int y0, int y1) {
                thread_local std::unique_ptr<RenderTexture> band;
                if (!band || band->width() != width || band->height() != height) band = std::make_unique<RenderTexture>(RenderTexture::Band(width, height, kBandRows + 2));
                const int first = std::max(y0 - 1, 0), end = std::min(y1 + 1, height);
                band->HoldRows(first);
                band->ClearRows({0.1f, 0.1f, 0.2f, 1}, first, end);
                for (int y = std::max(first, patchY); y < std::min(end, patchY + patch); ++y)
                    std::fill(band->FloatRow(y) + 4 * patchX, band->FloatRow(y) + 4 * (patchX + patch), 2.5f);
                bloom->TakeBand(*band, y0, y1);
            });
            bloom->FinishBands(destination);
        },
        BloomTraffic(width, height, 16, kShippedIterations, rowworkers::Threads() > 1, true));
    state.counters["draw_threads"] = rowworkers::Threads();
    state.SetLabel("float picture in bands");
}
BENCHMARK(BM_BloomBands)
    ->ArgNames({"w", "h", "threads"})
    ->Args({2400, 1080, 1})
    ->Args({2400, 1080, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BloomHalfPicture(benchmark::State& state) { Bloom(state, RenderTextureFormat::ARGBHalf, 8, "half picture"); }
BENCHMARK(BM_BloomHalfPicture)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({2400, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr int kWidth = 1280, kHeight = 720;

// The baseline of the camera figures: one plain copy of an 8-bit frame of that size.
struct FrameCopy {
    Image frame{kWidth, kHeight}, copy{kWidth, kHeight};
    void operator()() {
        std::memcpy(copy.data(), frame.data(), frame.byteSize());
        benchmark::DoNotOptimize(copy.data());
    }
};

// A camera with bloom over a still stage of 50 sprites: each frame only finds that nothing
// changed. It times a cache hit, and says so; a frame that drew would end the benchmark.
void BM_StillStageCameraFrameCacheHit(benchmark::State& state) {
    rowworkers::SetThreads(1);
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
    bool drew = false;
    bench::Compare(
        state, [&] { drew |= camera->Render(kWidth, kHeight); }, FrameCopy{});
    if (drew) state.SkipWithError("the still camera drew: this is no longer a cache hit");
    state.SetLabel("cache hit: nothing drawn");
}
BENCHMARK(BM_StillStageCameraFrameCacheHit)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A camera drawing a whole 1280 × 720 stage again on one thread: a sky stretched over the view, a
// dozen sprites, bloom; the key light changes every frame.
void BM_StageCameraRedraw(benchmark::State& state) {
    rowworkers::SetThreads(1);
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
