/*
 * Checks the free space, then has ReplaceFile swap in the whole content; text takes the same path
 * as bytes, while Replace writes without the check.
 */
#include "framework/assets/FileWriter.h"

#include "engine/bundles/FileReplace.h"
#include "framework/services/DeviceModelEx.h"

namespace prelude {

namespace {

// The span only borrows the string's storage, so it must not outlive `text`.
std::span<const std::uint8_t> Bytes(const std::string& text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

}  // namespace

bool FileWriter::WriteAllBytes(const std::string& path, std::span<const std::uint8_t> loaderBytes) {
    // The comparison is strict: 100 bytes with 100 free are refused.
    if (!HasRoomFor(loaderBytes.size())) return false;
    ReplaceFile(path, loaderBytes);
    return true;
}

bool FileWriter::WriteAllText(const std::string& path, const std::string& text) { return WriteAllBytes(path, Bytes(text)); }

bool FileWriter::HasRoomFor(std::size_t length) const { return Fits(length, FreeSpace()); }

std::int64_t FileWriter::FreeSpace() { return DeviceModelEx::GetFreeDiskSpace(); }

void FileWriter::Replace(const std::string& path, std::span<const std::uint8_t> bytes) const { ReplaceFile(path, bytes); }

}  // namespace prelude
