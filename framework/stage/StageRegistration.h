#pragma once

namespace prelude {

// Registers the stage's components ("BloomEffect", "UIEffectRenderQueue") under their names.
void RegisterStageComponents();

}  // namespace prelude
