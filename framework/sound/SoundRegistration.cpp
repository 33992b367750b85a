/*
 * Enters the sound manager, scene music and interface sound component types in the component
 * registry, each under a fixed name equal to its class name.
 */
#include "framework/sound/SoundRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/sound/TSoundBGM.h"
#include "framework/sound/TSoundManager.h"
#include "framework/sound/TSoundUI.h"

namespace prelude {

void RegisterSoundComponents() {
    RegisterComponent<TSoundManager>("TSoundManager");
    RegisterComponent<TSoundBGM>("TSoundBGM");
    RegisterComponent<TSoundUI>("TSoundUI");
}

}  // namespace prelude
