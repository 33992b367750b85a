/*
 * Makes four component types available by text name, in one call that also installs the font
 * decoder; each string is a lookup key, so renaming a class must leave it alone.
 */
#include "framework/assets/AssetsRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/assets/AssetBundleLoader.h"
#include "framework/assets/BundleHub.h"
#include "framework/assets/FontAssets.h"
#include "framework/services/QualitySettingManager.h"

namespace prelude {

void RegisterAssetsComponents() {
    RegisterComponent<BundleHub>("BundleHub");
    RegisterComponent<AssetBundleLoader>("AssetBundleLoader");
    RegisterComponent<AssetBundleGoLoader>("AssetBundleGoLoader");
    RegisterComponent<TQualitySetting>("TQualitySetting");
    RegisterFontAssetDecoder();
}

}  // namespace prelude
