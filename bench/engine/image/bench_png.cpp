// PNG decoding, each timed beside its baseline (see bench/engine/core/Compare.h), on an N × N
// picture with gradients and noise (stb's encoder, as screenshots are written):
//   BM_DecodePng/N: DecodePng (libspng with the header and budget checks) against a bare libspng
//     decode of the same bytes into a buffer it is given: the checks' own cost.
//   BM_DecodePngAgainstStb/N: DecodePng against stb_image, the decoder it replaced.
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <spng.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "bench/engine/core/Compare.h"
#include "engine/image/Png.h"

using namespace prelude;

namespace {

std::vector<std::uint8_t> Picture(int side) {
    Image image(side, side);
    std::mt19937 noise(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint32_t r = std::uint32_t(x * 255 / side), g = std::uint32_t(y * 255 / side), b = noise() & 0x3f;
            image.SetPixel(x, y, r << 24 | g << 16 | b << 8 | 0xff);
        }
    return EncodePng(image);
}

void Sink(const void* pixels) { benchmark::DoNotOptimize(pixels); }

void BM_DecodePng(benchmark::State& state) {
    const int side = int(state.range(0));
    const auto png = Picture(side);
    std::vector<std::uint8_t> out(std::size_t(side) * std::size_t(side) * 4);
    bench::Compare(
        state, [&] { Sink(DecodePng(png)->data()); },
        [&] {
            spng_ctx* ctx = spng_ctx_new(0);
            spng_set_png_buffer(ctx, png.data(), png.size());
            spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
            spng_ctx_free(ctx);
            Sink(out.data());
        });
}

void BM_DecodePngAgainstStb(benchmark::State& state) {
    const auto png = Picture(int(state.range(0)));
    bench::Compare(
        state, [&] { Sink(DecodePng(png)->data()); },
        [&] {
            int w = 0, h = 0, channels = 0;
            stbi_uc* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &channels, 4);
            Sink(pixels);
            stbi_image_free(pixels);
        });
}

}  // namespace

BENCHMARK(BM_DecodePng)->Arg(256)->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngAgainstStb)->Arg(256)->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
