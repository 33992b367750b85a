// Fuzz target for the asset bundle reader: whatever the bytes, opening them and loading every
// listed asset (each decoder included) answers a bundle or none, within the memory budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (prelude::Log::SetConsole(false), true);
    (void)quiet;
    // Materials name their texture through the current world's resources (an empty package here).
    static prelude::World world;
    auto bundle = prelude::AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(data, data + size), "fuzz");
    if (bundle) {
        auto names = bundle->GetAllAssetNames();
        if (names.size() != bundle->assets().size()) std::abort();
        for (auto& name : names) {
            if (!bundle->Contains(name)) std::abort();
            (void)bundle->LoadAsset(name);
        }
        bundle->Unload(true);
    }
    prelude::Log::ClearCapture();
    return 0;
}
