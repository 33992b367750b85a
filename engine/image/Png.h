#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "engine/image/Image.h"

namespace prelude {

// Pictures bigger than this on either side are refused: package and bundle files are outside
// input, and a forged header must not make us allocate gigabytes.
inline constexpr int kMaxImageSide = 16384;

// PNG bytes to RGBA (grey, palette and 16-bit PNGs are converted); none when they are not a
// readable PNG.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes);
std::optional<Image> ReadPng(const std::filesystem::path& file);

std::vector<std::uint8_t> EncodePng(const Image& image);
// Written beside the target and renamed over it, so a reader never sees half a file.
bool WritePng(const std::filesystem::path& file, const Image& image);

}  // namespace prelude
