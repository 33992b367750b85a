#pragma once
#include "apps/prelude/ClientOptions.h"

namespace prelude {

// Sets up the world for the package and runs frames until the game quits; returns the exit code.
int RunGame(const ClientOptions& options);

}  // namespace prelude
