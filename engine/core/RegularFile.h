#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "engine/base/Result.h"

namespace prelude {

// The most a document the program reads (a setting, a table, a scene, a snapshot) may hold.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t(64) << 20;

// The bytes of `file` when it is a regular file of at most `maxBytes`. Anything else (missing, a
// folder, a FIFO or a device, which could block for ever or never end, or a larger file) gives
// an Error naming the file and the reason. Never blocks on what the path names.
Result<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace prelude
