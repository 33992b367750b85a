#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Result.h"

namespace prelude {

// Read access to one zip archive through libzip, opened from a file or from bytes it keeps.
// Entries are read one at a time, so reading one never inflates the rest of the archive.
class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Fails when the data is not a readable zip archive; from bytes, the Error names no file.
    static Result<std::unique_ptr<ZipArchive>> OpenFile(const std::filesystem::path& file);
    static Result<std::unique_ptr<ZipArchive>> OpenBytes(std::vector<std::uint8_t> bytes);

    std::size_t entryCount() const;
    std::string EntryName(std::size_t index) const;
    bool Contains(const std::string& entry) const;
    // The declared inflated size, before anything is read.
    std::optional<std::uint64_t> EntrySize(const std::string& entry) const;

    // The entry's bytes. Refused (the Error's place naming the entry) when its declared size
    // exceeds `maxBytes`, so a hostile size never turns into an allocation; an entry that inflates
    // to anything other than its declared size or fails its CRC is refused too.
    Result<std::vector<std::uint8_t>> Read(const std::string& entry, std::uint64_t maxBytes) const;

private:
    ZipArchive() = default;
    void* zip_ = nullptr;  // zip_t
    std::vector<std::uint8_t> bytes_;
};

}  // namespace prelude
