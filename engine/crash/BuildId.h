#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace prelude {

// The GNU build id (the linker's NT_GNU_BUILD_ID note) names one build of a binary, so a stack
// taken on a player's machine finds the debug file of exactly that build.
inline constexpr std::size_t kMaxBuildIdBytes = 64;

// The build id of an ELF image as the loader mapped it at `base`, reading only the `readable`
// bytes from there; 0 when there is none (or it lies further on). Async-signal-safe: it reads
// memory and calls nothing.
std::size_t BuildIdOfMappedImage(const unsigned char* base, std::size_t readable, unsigned char (&id)[kMaxBuildIdBytes]);

// The build id of an ELF file's bytes, in lower-case hex; empty when it carries none.
std::string BuildIdOfImage(std::span<const std::uint8_t> file);
std::string BuildIdOfFile(const std::filesystem::path& file);

}  // namespace prelude
