#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/Renderer.h"

namespace prelude {

// A small particle effect that emits, moves and draws its own particles: each is born at a random
// point of the emission box around the object with a random velocity, falls with `gravity`, and
// fades from the start to the end colour and size over its life. Without a texture, particles are
// soft round dots. The same seed gives the same particles, frame for frame.
class ParticleRenderer : public Renderer {
public:
    float rate = 20;           // particles a second
    float lifetime = 2;        // seconds
    int maxParticles = 200;
    Vec2 emitBox;              // width and height of where particles are born
    Vec2 velocityMin{-20, 20}, velocityMax{20, 60};
    Vec2 gravity;
    float startSize = 16, endSize = 4;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
    std::uint32_t seed = 1;

    static void DescribeFields(auto& f) {
        DescribeRendererFields(f);
        f("texture", &ParticleRenderer::texture_)("rate", &ParticleRenderer::rate)("lifetime", &ParticleRenderer::lifetime);
        f.Within("maxParticles", &ParticleRenderer::maxParticles, 0, kMaxParticles);
        f("emitBox", &ParticleRenderer::emitBox)("velocityMin", &ParticleRenderer::velocityMin)(
            "velocityMax", &ParticleRenderer::velocityMax)("gravity", &ParticleRenderer::gravity)("startSize", &ParticleRenderer::startSize)(
            "endSize", &ParticleRenderer::endSize)("startColor", &ParticleRenderer::startColor)("endColor", &ParticleRenderer::endColor)(
            "seed", &ParticleRenderer::seed);
    }
    static constexpr int kMaxParticles = 10000;

    // Moves the effect on by `seconds`: what Update does with the frame's time.
    void Simulate(float seconds);
    int particleCount() const { return int(particles_.size()); }

    void FillQuads(std::vector<RenderQuad>& out) const override;
    bool hasContent() const override { return !particles_.empty(); }

protected:
    void Start() override { random_.seed(seed); }
    void Update() override;

private:
    struct Particle {
        Vec2 position, velocity;
        float age;
    };
    const Image& Picture() const;

    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    float owed_ = 0;  // particles due but not yet born
    std::minstd_rand random_;
};

}  // namespace prelude
