/*
 * Starts loading the picture named by assetKey on waking, or does nothing without a UITexture
 * beside it.
 */
#include "modules/demo/BundleTexture.h"

#include "framework/ui/TUIHelperMain.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude::demo {

void BundleTexture::Awake() {
    if (auto* texture = sceneObject()->GetComponent<UITexture>()) TUIHelperMain::LoadTexture(texture, assetKey);
}

}  // namespace prelude::demo
