#pragma once
#include <filesystem>
#include <vector>

#include "engine/base/Result.h"

namespace prelude::bundletool {

// Writes `depfile` in make's form, "target: input input ...", the way compilers write their
// dependency files, so a build system (CMake's DEPFILE, Ninja, make) reruns a content build when
// and only when one of the inputs changed. Paths are absolute; spaces, '#' and '$' are escaped.
// The file is written beside its name and renamed over it; fails, naming it, when it cannot be.
Result<void> WriteDepfile(const std::filesystem::path& depfile, const std::filesystem::path& target,
                  const std::vector<std::filesystem::path>& inputs);

}  // namespace prelude::bundletool
