#pragma once

namespace prelude {

// Registers the cameras and renderers under the names documents use ("Camera", "SpriteRenderer",
// "ParticleRenderer"). Safe to call more than once.
void RegisterRenderComponents();

}  // namespace prelude
