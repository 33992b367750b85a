#include "framework/Registration.h"

#include "engine/core/ComponentRegistry.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/TService.h"

namespace prelude {

void RegisterFrameworkComponents() {
    RegisterComponent<ScenePreLoading>("ScenePreLoading");
    RegisterComponent<TService>("TService");
}

}  // namespace prelude
