/*
 * Parses the command line, runs the game and makes the outcome the exit code of the process.
 * Exceptions that RunGame lets through end here as a message on stderr and a code of their own.
 */
#include <cstdlib>
#include <exception>
#include <iostream>

#include "apps/prelude/ClientOptions.h"
#include "apps/prelude/GameRunner.h"
#include "engine/core/Preferences.h"

int main(int argc, char** argv) {
    prelude::ClientOptions options;
    // A value means the run is already over, after --help too.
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
