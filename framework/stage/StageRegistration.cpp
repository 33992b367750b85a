/*
 * Ties each stage component type to the name it is registered under; the two must stay paired.
 */
#include "framework/stage/StageRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/stage/BloomEffect.h"
#include "framework/stage/UIEffectRenderQueue.h"

namespace prelude {

void RegisterStageComponents() {
    RegisterComponent<BloomEffect>("BloomEffect");
    RegisterComponent<UIEffectRenderQueue>("UIEffectRenderQueue");
}

}  // namespace prelude
