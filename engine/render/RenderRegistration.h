#pragma once

namespace prelude {

// Registers the cameras and renderers under the names documents use ("Camera", "SpriteRenderer",
// "ParticleRenderer", "MeshRenderer"), and lets material files name the built-in shaders. Safe to
// call more than once.
void RegisterRenderComponents();

}  // namespace prelude
