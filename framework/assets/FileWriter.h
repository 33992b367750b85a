#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace prelude {

// Writes a whole file into persistent storage once the device has room for it. The new content
// replaces the old one all at once: it is written beside the target, flushed to the disk and
// renamed over it, so a crash, a power loss or a full disk mid-write leaves the old file intact.
class FileWriter {
public:
    // False, writing nothing, when the free space is not more than the data's length. Write
    // failures, the rename's too, raise std::system_error naming the file, after the partial
    // file is removed.
    bool WriteAllBytes(const std::string& path, std::span<const std::uint8_t> loaderBytes);
    bool WriteAllText(const std::string& path, const std::string& text);

    // The two halves of WriteAllBytes, for a caller that writes on another thread: the free-space
    // probe talks to the platform and stays on the main thread, the write itself may run anywhere.
    bool HasRoomFor(std::size_t length) const;
    // The same answer in two steps, for a caller that learns the length on another thread: the
    // device's free space, asked on the main thread, and whether a length fits in it.
    static std::int64_t FreeSpace();
    static bool Fits(std::size_t length, std::int64_t freeSpace) { return static_cast<std::int64_t>(length) < freeSpace; }
    void Replace(const std::string& path, std::span<const std::uint8_t> bytes) const;
};

}  // namespace prelude
