#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace prelude::test {

// Rewrites the inflated size that an archive declares for an entry, in both the local and the
// central header, as a hostile archive would; the archive keeps its length.
inline void DeclareSize(std::vector<std::uint8_t>& zip, const std::string& entry, std::uint32_t size) {
    auto patch = [&](std::uint32_t signature, std::size_t sizeOffset, std::size_t nameOffset) {
        for (std::size_t i = 0; i + nameOffset + entry.size() <= zip.size(); ++i) {
            std::uint32_t sig;
            std::memcpy(&sig, &zip[i], 4);
            if (sig == signature && std::memcmp(&zip[i + nameOffset], entry.data(), entry.size()) == 0)
                std::memcpy(&zip[i + sizeOffset], &size, 4);
        }
    };
    patch(0x04034b50, 22, 30);
    patch(0x02014b50, 24, 46);
}

}  // namespace prelude::test
