/*
 * Builds the lit shader once, with no passes: its only work is a sprite tint that reads both
 * global colours afresh at each call.
 */
#include "engine/render/StageShaders.h"

namespace prelude {

const std::shared_ptr<const Shader>& StageLitShader() {
    static const auto shader = std::make_shared<const Shader>("Stage/Lit", std::vector<Shader::Pass>{}, [](const Material&) {
        static const int light = Shader::PropertyToID("_g_Stage_Light_Color"), env = Shader::PropertyToID("_g_Stage_Env_Color");
        return Shader::GetGlobalColor(light, Color{}) * Shader::GetGlobalColor(env, Color{});
    });
    return shader;
}

}  // namespace prelude
