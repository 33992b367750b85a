/*
 * Runs the bloom as a walk down and back up a chain of temporary textures. The first blit halves
 * the picture and applies the threshold, the following ones halve it further, and the way up blits
 * each level onto the next larger one and releases the smaller. The last blit writes the
 * destination, so every texture taken is released before the method returns.
 */
#include "framework/stage/BloomEffect.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

namespace prelude {

float GammaToLinearSpace(float value) {
    // Very dark values use the straight part of the curve, the rest the power: 0.5 gives about
    // 0.214, and 1 stays 1.
    if (value <= 0.04045f) return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

std::uint64_t BloomEffect::settingsKey() const {
    std::uint64_t key = MixKey(0, std::uint64_t(reinterpret_cast<std::uintptr_t>(bloomShader.get())));
    // Floats go in by their bits, so even a tiny change alters what is mixed. A new setting that
    // affects the picture belongs in this key too.
    for (float f : {intensity, threshold, softThreshold}) key = MixKey(key, std::bit_cast<std::uint32_t>(f));
    return MixKey(MixKey(key, std::uint64_t(iterations)), debug);
}

void BloomEffect::OnRenderImage(const RenderTexture& source, RenderTexture& destination) {
    static const int filterId = Shader::PropertyToID("_Filter"), intensityId = Shader::PropertyToID("_Intensity"),
                     sourceTexId = Shader::PropertyToID("_SourceTex");
    int w = source.width() / 2, h = source.height() / 2;
    // Without a shader, or a picture too small to halve, there is nothing to bloom.
    if (!bloomShader || w < 1 || h < 1) {
        Graphics::Blit(source, destination);
        return;
    }
    if (!bloom) {
        bloom = std::make_shared<Material>();
        bloom->set_shader(bloomShader);
    }
    const float knee = threshold * softThreshold;
    // With threshold 1 and softThreshold 0.5 the knee is 0.5 and the vector about {1, 0.5, 1,
    // 0.5}. The small addend avoids a division by zero when the knee is 0.
    bloom->SetVector(filterId, {threshold, threshold - knee, 2 * knee, 0.25f / (knee + 0.00001f)});
    bloom->SetFloat(intensityId, GammaToLinearSpace(intensity));

    RenderTexture* current = textures[0] = RenderTexture::GetTemporary(w, h, 0, source.format());
    Graphics::Blit(source, *current, bloom.get(), BoxDownPrefilterPass);
    // A level count set in code beyond the chain's length is held to it.
    const int levels = std::min(iterations, kMaxIterations);
    int i = 1;
    // A 1920x1080 source with 4 iterations gives 960x540, 480x270, 240x135 and 120x67.
    for (; i < levels; ++i) {
        // A picture taller than wide runs out of width first: a level never has none.
        if (h < 4 || w < 2) break;
        w /= 2;
        h /= 2;
        current = textures[std::size_t(i)] = RenderTexture::GetTemporary(w, h, 0, source.format());
        Graphics::Blit(*textures[std::size_t(i - 1)], *current, bloom.get(), BoxDownPass);
    }
    // On leaving the loop above, i is the number of levels made, so i - 2 is the level above the
    // smallest. With 4 levels this visits 2, 1 and 0; with one level it does not run and current
    // stays textures[0].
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
        // The material outlives this call, so it must not keep pointing at the caller's picture.
        bloom->SetTexture(sourceTexId, nullptr);
    }
    RenderTexture::ReleaseTemporary(current);
    textures[0] = nullptr;
}

}  // namespace prelude
