/*
 * Hands the component's track to the sound manager when it starts.
 */
#include "framework/sound/TSoundBGM.h"

#include "framework/sound/TSoundManager.h"

namespace prelude {

void TSoundBGM::Start() { TSoundManager::PlayBGM(soundName); }

}  // namespace prelude
