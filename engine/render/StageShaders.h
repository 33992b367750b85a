#pragma once
#include <memory>

#include "engine/render/Shader.h"

namespace prelude {

// "Stage/Lit": sprites of the stage lit by the global key-light colour "_g_Stage_Light_Color" and
// the environment colour "_g_Stage_Env_Color" (each white while unset), multiplied together.
const std::shared_ptr<const Shader>& StageLitShader();

}  // namespace prelude
