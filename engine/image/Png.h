#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/image/Image.h"

namespace prelude {

// Pictures bigger than this on either side are refused: package and bundle files are outside
// input, and a forged header must not make us allocate gigabytes.
inline constexpr int kMaxImageSide = 16384;

// The most memory one decoded picture may take (width × height × 4 bytes), checked against the
// PNG header before anything is decoded, so a small file that claims a huge picture costs
// nothing. The default, 64 MiB, holds a 4096 × 4096 picture; the game package can raise it.
inline constexpr std::size_t kDefaultDecodedImageBudget = std::size_t(64) << 20;
std::size_t DecodedImageBudget();
void SetDecodedImageBudget(std::size_t bytes);

// PNG bytes to RGBA (grey, palette and 16-bit PNGs are converted); fails when they are not a
// readable PNG or the picture is over the budget. From bytes the Error names no file; ReadPng's
// names the file.
Result<Image> DecodePng(std::span<const std::uint8_t> bytes);
Result<Image> ReadPng(const std::filesystem::path& file);

std::vector<std::uint8_t> EncodePng(const Image& image);
// Written beside the target and renamed over it, so a reader never sees half a file.
bool WritePng(const std::filesystem::path& file, const Image& image);

}  // namespace prelude
