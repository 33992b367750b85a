/*
 * Fills the component registry, naming two types itself and leaving the others to each area's own
 * registration function.
 */
#include "framework/Registration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Document.h"
#include "engine/core/FieldCodecs.h"
#include "framework/assets/AssetsRegistration.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/TService.h"
#include "framework/localization/LocalizationRegistration.h"
#include "framework/sdk/SdkRegistration.h"
#include "framework/services/ServicesRegistration.h"
#include "framework/sound/SoundRegistration.h"
#include "framework/stage/StageRegistration.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/UiRegistration.h"

namespace prelude {

void RegisterFrameworkComponents() {
    // The string, not the class name, is what documents refer to: renaming the class is harmless
    // while the string stays, but changing the string breaks the documents that use it.
    RegisterComponent<ScenePreLoading>("ScenePreLoading");
    RegisterComponent<TService>("TService");
    RegisterSdkComponents();
    RegisterServicesComponents();
    RegisterLocalizationComponents();
    RegisterUiComponents();
    RegisterDialogComponents();
    RegisterAssetsComponents();
    RegisterSoundComponents();
    RegisterStageComponents();
}

}  // namespace prelude
