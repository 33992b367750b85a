// Fuzz target for the download record as the patch reads it back from the preferences: any text
// is a record of safe names and sizes that writes back to the same record, or it is dropped from
// the preferences. Nothing reaches the caller.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/bundles/BundleNames.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using prelude::AssetBundleDownload;
    static bool quiet = (prelude::Log::SetConsole(false), true);
    (void)quiet;
    // No data folder: the preferences live in memory.
    static prelude::World world;
    prelude::Preferences& preferences = world.preferences();
    const std::string text(reinterpret_cast<const char*>(data), size);
    preferences.SetString(AssetBundleDownload::kPreferenceKey, text);
    try {
        AssetBundleDownload::Load();
    } catch (...) {
        std::abort();
    }
    const auto& record = AssetBundleDownload::loadedBundleData;
    if (!record) std::abort();
    const bool kept = preferences.HasKey(AssetBundleDownload::kPreferenceKey);
    if (!kept && !record->list.empty()) std::abort();
    for (auto& e : record->list)
        if (!prelude::IsSafeBundleName(e.name) || !(e.fileSize >= 0 && e.fileSize <= prelude::AssetBundleHashData::kMaxFileSizeMegabytes))
            std::abort();
    if (kept && !text.empty() && prelude::LoadedBundleData::Parse(record->ToJson()).list != record->list) std::abort();
    prelude::Log::ClearCapture();
    return 0;
}
