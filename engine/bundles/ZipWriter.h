#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Result.h"

namespace prelude {

// Builds a zip archive whose bytes depend only on what was added: entries in name order, every
// time stamp the same fixed date, no extra fields. The archive appears at its path all at once
// (written beside it, then renamed), so a reader never sees half of it.
class ZipWriter {
public:
    // A name added twice keeps the last bytes.
    void Add(const std::string& entry, std::vector<std::uint8_t> bytes);
    void Add(const std::string& entry, const std::string& text);
    // Fails, naming the file and the entry, when the archive cannot be written.
    Result<void> Write(const std::filesystem::path& file) const;

private:
    std::map<std::string, std::vector<std::uint8_t>> entries_;
};

}  // namespace prelude
