#include "framework/sdk/SdkRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/sdk/ZefSDKCallback.h"

namespace prelude {

void RegisterSdkComponents() { RegisterComponent<ZEfSdkCallbackAndroid>("ZEfSdkCallbackAndroid"); }

}  // namespace prelude
