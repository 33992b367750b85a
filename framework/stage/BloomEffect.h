#pragma once
#include <array>
#include <memory>

#include "engine/image/Texture.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Shader.h"

namespace prelude {

// A camera post-process that makes bright parts glow: they are picked out by a soft threshold,
// blurred through a chain of half-size textures and added back onto the picture. The chain's
// textures come from the pool of temporary textures and go back to it within the frame.
class BloomEffect : public ImageEffect {
public:
    static constexpr int BoxDownPrefilterPass = 0;
    static constexpr int BoxDownPass = 1;
    static constexpr int BoxUpPass = 2;
    static constexpr int ApplyBloomPass = 3;
    static constexpr int DebugBloomPass = 4;
    static constexpr int kMaxIterations = 16;

    std::shared_ptr<const Shader> bloomShader;
    float intensity = 1;  // in gamma space
    int iterations = 4;
    float threshold = 1;
    float softThreshold = 0.5f;  // the knee's width as a fraction of the threshold
    bool debug = false;
    std::array<RenderTexture*, kMaxIterations> textures{};
    // Made from bloomShader on first use; the scene neither shows nor saves it.
    std::shared_ptr<Material> bloom;

    static void DescribeFields(auto& f) {
        f("bloomShader", &BloomEffect::bloomShader)("intensity", &BloomEffect::intensity);
        f.Within("iterations", &BloomEffect::iterations, 1, kMaxIterations);
        f("threshold", &BloomEffect::threshold)("softThreshold", &BloomEffect::softThreshold)("debug", &BloomEffect::debug);
    }

    void OnRenderImage(const RenderTexture& source, RenderTexture& destination) override;
    std::uint64_t settingsKey() const override;
    bool DescribeBloom(int width, int height, BloomSettings& out) const override;
    bool BeginBands(int width, int height, RenderTextureFormat destination) override;
    void TakeBand(const RenderTexture& band, int y0, int y1) override;
    void FinishBands(RenderTexture& destination) override;

private:
    // Sets the material up and takes the chain's first level in that format; returns the level
    // count (0, taking nothing, when there is nothing to bloom).
    int Prepare(int width, int height, RenderTextureFormat format);
    void Finish(const RenderTexture& source, RenderTexture& destination, int levels);

    // How many levels the chain has for a source of that size; 0 when there is nothing to bloom.
    int Levels(int width, int height) const;

    RenderTexture* base_ = nullptr;  // the picture drawn in bands, as 8 bits
    int bandLevels_ = 0;
};

// sRGB gamma to linear, for one channel.
float GammaToLinearSpace(float value);

}  // namespace prelude
