// Fuzz target for the asset hash snapshot and download record parsers: any text is a snapshot
// whose every name is a safe file name and which writes back to the same snapshot, or an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/bundles/BundleNames.h"
#include "engine/core/Log.h"
#include "framework/assets/AssetBundleHashData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (prelude::Log::SetConsole(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto snapshot = prelude::AssetBundleHashDataWrapper::Parse(text);
        for (auto& e : snapshot.datas)
            if (!prelude::IsSafeBundleName(e.name)) std::abort();
        auto again = prelude::AssetBundleHashDataWrapper::Parse(snapshot.ToJson());
        if (again.version != snapshot.version || again.datas.size() != snapshot.datas.size()) std::abort();
        (void)prelude::ChangedBundles(snapshot, again, [](const std::string&) { return nullptr; });
    } catch (const prelude::JsonError&) {
    }
    try {
        (void)prelude::LoadedBundleData::Parse(text);
    } catch (const prelude::JsonError&) {
    }
    prelude::Log::ClearCapture();
    return 0;
}
