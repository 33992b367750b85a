/*
 * Computes the bloom of one camera picture, either from a whole source texture or from bands
 * handed over one after another. Both ways start in Prepare, which sets the material up and takes
 * the first half-size texture, and end in Finish, which runs the blur chain and writes the
 * destination. The textures array carries the chain between those steps, so a Prepare that
 * returned levels must be followed by Finish, which hands the textures back. In band mode the
 * order is BeginBands, TakeBand for the bands, then FinishBands.
 */
#include "framework/stage/BloomEffect.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/render/BloomShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/StageBackend.h"

namespace prelude {

// The curve is linear near black and a power above it: 0.5 gives about 0.214, while 0 and 1 stay
// as they are. Values above 1 are not clamped and follow the power, so 2 gives about 4.95.
float GammaToLinearSpace(float value) {
    if (value <= 0.04045f) return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

// Mixes in every setting that shapes the result, so a new setting must be added here too. Floats
// go in by their bits, so the smallest change counts, and the shader goes in by address, not by
// content.
std::uint64_t BloomEffect::settingsKey() const {
    std::uint64_t key = MixKey(0, std::uint64_t(reinterpret_cast<std::uintptr_t>(bloomShader.get())));
    for (float f : {intensity, threshold, softThreshold}) key = MixKey(key, std::bit_cast<std::uint32_t>(f));
    return MixKey(MixKey(key, std::uint64_t(iterations)), debug);
}

int BloomEffect::Levels(int width, int height) const {
    int w = width / 2, h = height / 2;
    // Without a shader, or a picture too small to halve, there is nothing to bloom.
    if (!bloomShader || w < 1 || h < 1) return 0;
    // A level count set in code beyond the chain's length is held to it.
    const int most = std::min(iterations, kMaxIterations);
    // The first half-size level is always there, even when iterations is 0 or less. A 1280x720
    // source starts at 640x360 and with 4 iterations ends at 80x45; a 16x16 source stops after 3
    // levels, at 2x2, because the height is then below 4.
    int levels = 1;
    // A picture taller than wide runs out of width first: a level never has none.
    for (; levels < most && h >= 4 && w >= 2; ++levels) w /= 2, h /= 2;
    return levels;
}

bool BloomEffect::DescribeBloom(int width, int height, BloomSettings& out) const {
    // With threshold 1 and softThreshold 0.5 the knee is 0.5 and the filter is about {1, 0.5, 1,
    // 0.5}. The small constant keeps the last term finite when the knee is 0. The result is true
    // even when there is nothing to bloom, so callers must look at levels.
    const float knee = threshold * softThreshold;
    out = {{threshold, threshold - knee, 2 * knee, 0.25f / (knee + 0.00001f)}, GammaToLinearSpace(intensity), Levels(width, height), debug};
    return true;
}

int BloomEffect::Prepare(int width, int height, RenderTextureFormat format) {
    static const int filterId = Shader::PropertyToID("_Filter"), intensityId = Shader::PropertyToID("_Intensity");
    BloomSettings settings;
    DescribeBloom(width, height, settings);
    // Leaving before any texture is taken means a caller that gets 0 has nothing to release.
    if (settings.levels == 0) return 0;
    if (!bloom) {
        bloom = std::make_shared<Material>();
        bloom->set_shader(bloomShader);
    }
    bloom->SetVector(filterId, settings.filter);
    bloom->SetFloat(intensityId, settings.intensity);
    textures[0] = RenderTexture::GetTemporary(width / 2, height / 2, 0, format);
    return settings.levels;
}

void BloomEffect::OnRenderImage(const RenderTexture& source, RenderTexture& destination) {
    const int levels = Prepare(source.width(), source.height(), source.format());
    if (levels == 0) {
        // The destination still has to receive the picture when there is no bloom.
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::Blit(source, *textures[0], bloom.get(), BoxDownPrefilterPass);
    Finish(source, destination, levels);
}

bool BloomEffect::BeginBands(int width, int height, RenderTextureFormat destination) {
    // The picture the bloom is added to is kept as 8 bits, which loses nothing but rounding only
    // when the result is 8 bits too.
    if (destination != RenderTextureFormat::ARGB32) return false;
    // The bands go into a float first level, and Finish gives the rest of the chain the same
    // format. A false return, here or above, leaves no texture taken.
    bandLevels_ = Prepare(width, height, RenderTextureFormat::ARGBFloat);
    if (bandLevels_ == 0) return false;
    base_ = RenderTexture::GetTemporary(width, height, 0, RenderTextureFormat::ARGB32);
    return true;
}

void BloomEffect::TakeBand(const RenderTexture& band, int y0, int y1) { BoxDownPrefilterBand(band, y0, y1, *textures[0], *base_, *bloom); }

void BloomEffect::FinishBands(RenderTexture& destination) {
    Finish(*base_, destination, bandLevels_);
    // base_ is the source that Finish composites onto, so it can go back to the pool only
    // afterwards.
    RenderTexture::ReleaseTemporary(base_);
    base_ = nullptr;
}

// From the prefiltered first level in textures[0]: down the chain, up again, onto `source`.
void BloomEffect::Finish(const RenderTexture& source, RenderTexture& destination, int levels) {
    static const int sourceTexId = Shader::PropertyToID("_SourceTex");
    const RenderTextureFormat format = textures[0]->format();
    int w = textures[0]->width(), h = textures[0]->height();
    RenderTexture* current = textures[0];
    int i = 1;
    for (; i < levels; ++i) {
        w /= 2;
        h /= 2;
        current = textures[std::size_t(i)] = RenderTexture::GetTemporary(w, h, 0, format);
        Graphics::Blit(*textures[std::size_t(i - 1)], *current, bloom.get(), BoxDownPass);
    }
    // After the way down i equals levels, so i - 2 is the level just above the smallest. With 4
    // levels, 3 is drawn onto 2, 2 onto 1 and 1 onto 0, each smaller texture being released once
    // it has been read. With 1 level the loop is skipped and current is still textures[0].
    for (i -= 2; i >= 0; --i) {
        RenderTexture* lower = textures[std::size_t(i)];
        Graphics::Blit(*current, *lower, bloom.get(), BoxUpPass);
        RenderTexture::ReleaseTemporary(current);
        textures[std::size_t(i + 1)] = nullptr;
        current = lower;
    }
    if (debug) {
        Graphics::Blit(*current, destination, bloom.get(), DebugBloomPass);
    } else {
        bloom->SetTexture(sourceTexId, &source);
        Graphics::Blit(*current, destination, bloom.get(), ApplyBloomPass);
        // The material outlives this call but the source need not, so the pointer is taken out
        // again.
        bloom->SetTexture(sourceTexId, nullptr);
    }
    RenderTexture::ReleaseTemporary(current);
    textures[0] = nullptr;
}

}  // namespace prelude
