// The boot road's use of the installed bundles: the manifest that the asset bundle cache finds
// dependencies in, and the string table that replaces the packed one.
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/localization/TTable.h"
#include "framework/ui/TUILoading.h"

namespace prelude {

FrameTask ScenePreLoading::LoadInstalledManifest() {
    auto operation = BundleHub::Initialize(AssetBundleDownload::_downloadFolderRootName);
    co_await operation->Until();
}

void ScenePreLoading::LoadInstalledStringTable() {
    if (!TTable::LoadAssetBundleStringTable()) Log::Error("The installed string table cannot be used; the packed one stays");
    TUILoading::ShowUI(false, TUILoading::Type::PreLoading, "");
    world().events().Emit({{"event", "boot"}, {"stage", "string-table"}});
}

}  // namespace prelude
