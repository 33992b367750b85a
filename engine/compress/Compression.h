#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace prelude {

// Input that is not a packed buffer of ours, or whose contents do not check out.
class CompressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Packed buffer layout (all integers little-endian):
//
//   offset  size  field
//   0       4     magic "PLZ1"
//   4       8     original size in bytes
//   12      4     CRC-32 of the original bytes
//   16      ...   raw DEFLATE stream (RFC 1951) of the original bytes
//
// The size lets the reader allocate once and insist on an exact fit; the CRC catches damage
// that still happens to inflate.
inline constexpr std::size_t kPackedHeaderSize = 16;

// Levels run from 0 (stored, no compression) to 10 (smallest); others are clamped to that range.
inline constexpr int kMinCompressionLevel = 0;
inline constexpr int kMaxCompressionLevel = 10;
int ClampCompressionLevel(int level);

std::vector<std::uint8_t> CompressBuffer(std::span<const std::uint8_t> data, int level);

// CompressionError for anything that is not an intact packed buffer: bad magic, truncation,
// trailing bytes, a stream that does not inflate to exactly the recorded size, a CRC mismatch,
// or a recorded size above `maxSize` or beyond what DEFLATE can expand the stream to (so that
// a forged header cannot make us allocate much).
std::vector<std::uint8_t> DecompressBuffer(std::span<const std::uint8_t> packed,
                                           std::size_t maxSize = std::size_t{1} << 30);

}  // namespace prelude
