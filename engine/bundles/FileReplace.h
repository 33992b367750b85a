#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

namespace prelude {

// Puts `bytes` in place of the file all at once: they are written beside it, flushed to the disk
// and renamed over it, so a crash, a power loss or a full disk mid-write leaves the old file
// intact. Creates the folder when needed. Failures raise std::system_error (or
// std::filesystem::filesystem_error) naming the file, after the partial file is removed.
//
// With FolderSync::Later the rename is not flushed: a caller that puts many files into one folder
// calls SyncFolder once after the last of them, before anything that relies on them is written.
// Until then a power loss may leave the old file (or none) under the name, never a cut one.
enum class FolderSync { Now, Later };
void ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, FolderSync folderSync = FolderSync::Now);

// Makes the renames into `folder` durable. Raises std::system_error naming the folder.
void SyncFolder(const std::filesystem::path& folder);

// Where ReplaceFile writes before the rename: "<target>..partial". The ".." is one no bundle name
// may hold, so no bundle is ever written over another's temporary file.
std::filesystem::path PartialFileOf(const std::filesystem::path& target);

}  // namespace prelude
