/*
 * Runs a particle effect on the processor: each frame ages and moves the living particles, removes
 * the expired ones and then adds the new ones that are due. Drawing only reads that state and
 * works out size and colour from each particle's age.
 */
#include "engine/render/ParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace prelude {
namespace {

// A white dot fading out from its centre, for particles without a texture.
const Image& SoftDot() {
    static const Image dot = [] {
        constexpr int kSize = 16;
        Image image(kSize, kSize, 0xffffff00);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                float dx = (float(x) + 0.5f) / kSize * 2 - 1, dy = (float(y) + 0.5f) / kSize * 2 - 1;
                // Squaring this below makes the edge softer. The corners lie more than 1 from the
                // centre, so the clamp leaves them fully transparent.
                float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                image.SetPixel(x, y, 0xffffff00u | std::uint32_t(std::lround(a * a * 255)));
            }
        return image;
    }();
    return dot;
}

Color Mix(Color a, Color b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)}; }

}  // namespace

void ParticleRenderer::Update() { Simulate(float(world().time().deltaTime)); }

void ParticleRenderer::Simulate(float seconds) {
    if (seconds <= 0) return;
    const bool hadParticles = !particles_.empty();
    for (Particle& p : particles_) {
        p.age += seconds;
        p.velocity = p.velocity + gravity * seconds;
        p.position = p.position + p.velocity * seconds;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= lifetime; });
    // Carries fractions of a particle between frames. At 20 a second and frames of 0.02 s each
    // frame adds 0.4, so the first is born on the third frame, at 1.2, and 0.2 stays owed.
    owed_ += rate * seconds;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (; owed_ >= 1; owed_ -= 1) {
        if (int(particles_.size()) >= maxParticles) {
            // When full, the debt is dropped; otherwise it would grow and burst out as soon as
            // places came free.
            owed_ = 0;
            break;
        }
        // Braces evaluate left to right, so the random draws keep a fixed order, which the same
        // seed needs to repeat the same particles.
        Vec2 at{(unit(random_) - 0.5f) * emitBox.x, (unit(random_) - 0.5f) * emitBox.y};
        Vec2 v{Lerp(velocityMin.x, velocityMax.x, unit(random_)), Lerp(velocityMin.y, velocityMax.y, unit(random_))};
        particles_.push_back({at, v, 0});
    }
    // The count before the step matters too: when the last particle dies, the picture still has to
    // be drawn again without it.
    if (hadParticles || !particles_.empty()) MarkChanged();
}

const Image& ParticleRenderer::Picture() const {
    const Texture* t = TextureOr(texture_);
    return t && !t->image().empty() ? t->image() : SoftDot();
}

void ParticleRenderer::FillQuads(std::vector<RenderQuad>& out) const {
    const Image& picture = Picture();
    const Color tint = MaterialColor();
    for (const Particle& p : particles_) {
        const float t = lifetime > 0 ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 1;
        const float half = Lerp(startSize, endSize, t) / 2;
        out.push_back({p.position.x - half, p.position.y - half, p.position.x + half, p.position.y + half, Mix(startColor, endColor, t) * tint,
                       &picture, 0, 0, float(picture.width()), float(picture.height())});
    }
}

}  // namespace prelude
