#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

namespace prelude {

// Puts `bytes` in place of the file all at once: they are written beside it, flushed to the disk
// and renamed over it, so a crash, a power loss or a full disk mid-write leaves the old file
// intact. Creates the folder when needed. Failures raise std::system_error (or
// std::filesystem::filesystem_error) naming the file, after the partial file is removed.
void ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Where ReplaceFile writes before the rename: "<target>..partial". The ".." is one no bundle name
// may hold, so no bundle is ever written over another's temporary file.
std::filesystem::path PartialFileOf(const std::filesystem::path& target);

}  // namespace prelude
