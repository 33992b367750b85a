/*
 * Fills the component registry and gives materials their shader lookup inside one call_once: when
 * several threads call together, one does the work and the others return only after it has
 * finished.
 */
#include "engine/render/RenderRegistration.h"

#include <mutex>

#include "engine/core/FieldCodecs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

namespace prelude {

void RegisterRenderComponents() {
    static std::once_flag once;
    std::call_once(once, [] {
        Material::SetShaderFinder(&Shader::Find);
        RegisterComponent<Camera>("Camera");
        RegisterComponent<SpriteRenderer>("SpriteRenderer");
        RegisterComponent<ParticleRenderer>("ParticleRenderer");
        RegisterComponent<MeshRenderer>("MeshRenderer");
    });
}

}  // namespace prelude
