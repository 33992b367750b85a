#include "engine/module/VersionLine.h"

#include <fmt/format.h>

#include "engine/module/ModuleAbi.h"

namespace prelude {

const char* PreludeVersion() { return PRELUDE_VERSION; }

std::string VersionLine(std::string_view program) { return fmt::format("{} {} (module ABI {})", program, PreludeVersion(), kModuleAbiVersion); }

}  // namespace prelude
