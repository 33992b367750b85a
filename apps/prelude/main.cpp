#include <cstdlib>
#include <exception>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "apps/prelude/ClientOptions.h"
#include "apps/prelude/GameRunner.h"
#include "engine/core/Preferences.h"

int main(int argc, char** argv) {
#if defined(M_MMAP_THRESHOLD)
    // Buffers of a megabyte and more (downloaded bundles, decoded pictures) are mapped on their
    // own and given back when freed. glibc would otherwise raise its threshold past the first one
    // freed and keep the later ones in its heaps, whose holes hold memory after they are gone.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    prelude::ClientOptions options;
    if (auto code = prelude::ParseClientOptions(argc, argv, options)) return *code;
    try {
        return prelude::RunGame(options);
    } catch (const prelude::PreferencesError& e) {
        // The database went bad while the game ran (another process locked it, say).
        std::cerr << "prelude: " << e.what() << "\n";
        return prelude::kExitDataFolder;
    } catch (const std::exception& e) {
        std::cerr << "prelude: internal error: " << e.what() << "\n";
        return prelude::kExitInternal;
    }
}
