/*
 * Packs a buffer into a 16-byte header followed by a raw DEFLATE stream, and unpacks it again with
 * libdeflate. CompressBuffer writes the stream behind a gap and fills in the header afterwards.
 * DecompressBuffer tests the header's claims against the limits before allocating, then checks the
 * inflated result against the recorded size and CRC. Both report failure by throwing
 * CompressionError.
 */
#include "engine/compress/Compression.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <string>

namespace prelude {
namespace {

constexpr std::uint8_t kMagic[4] = {'P', 'L', 'Z', '1'};
// DEFLATE cannot expand its input by more than about 1032:1 (258 bytes from under 2 bits).
constexpr std::uint64_t kMaxInflateRatio = 1032;

// One deleter serves both handle types by overload, so the unique_ptrs free them on every throw.
struct Deleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Shifting makes the layout independent of the host's byte order: 300 in 4 bytes becomes 2C 01 00
// 00.
void PutLittle(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittle(const std::uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    // Widened before the shift, since a byte promotes only to int and shifts of 32 and more would
    // be undefined.
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

}  // namespace

int ClampCompressionLevel(int level) { return std::clamp(level, kMinCompressionLevel, kMaxCompressionLevel); }

std::vector<std::uint8_t> CompressBuffer(std::span<const std::uint8_t> data, int level) {
    std::unique_ptr<libdeflate_compressor, Deleter> compressor(libdeflate_alloc_compressor(ClampCompressionLevel(level)));
    if (!compressor) throw CompressionError("cannot allocate a compressor");
    // The bound is the worst case for this size, covering data that does not shrink; libdeflate
    // returns 0 when the output does not fit.
    std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), data.size());
    std::vector<std::uint8_t> packed(kPackedHeaderSize + bound);
    std::size_t written = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(),
                                                      packed.data() + kPackedHeaderSize, bound);
    if (written == 0) throw CompressionError("compression did not fit its bound");
    std::copy(std::begin(kMagic), std::end(kMagic), packed.begin());
    // Size and CRC describe the original bytes, not the stream, so the reader can check what it
    // inflated.
    PutLittle(packed.data() + 4, data.size(), 8);
    PutLittle(packed.data() + 12, libdeflate_crc32(0, data.data(), data.size()), 4);
    packed.resize(kPackedHeaderSize + written);
    return packed;
}

std::vector<std::uint8_t> DecompressBuffer(std::span<const std::uint8_t> packed, std::size_t maxSize) {
    // The length test comes first, so the magic comparison and the header reads below stay inside
    // the buffer.
    if (packed.size() < kPackedHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), packed.begin()))
        throw CompressionError("not a packed buffer");
    const std::uint64_t size = GetLittle(packed.data() + 4, 8);
    const auto crc = static_cast<std::uint32_t>(GetLittle(packed.data() + 12, 4));
    const std::span<const std::uint8_t> stream = packed.subspan(kPackedHeaderSize);
    if (size > maxSize) throw CompressionError("packed buffer claims " + std::to_string(size) + " bytes, over the limit");
    // The added 1 leaves slack for rounding on tiny streams: 10 stream bytes may claim at most 11
    // * 1032 = 11352 bytes.
    if (size > (stream.size() + 1) * kMaxInflateRatio)
        throw CompressionError("packed buffer claims more bytes than its stream can hold");

    std::unique_ptr<libdeflate_decompressor, Deleter> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) throw CompressionError("cannot allocate a decompressor");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    std::size_t consumed = 0, produced = 0;
    // With `produced` passed in, an output shorter than the buffer still counts as success, hence
    // the separate size test below. A stream that needs more room than recorded fails here.
    libdeflate_result result = libdeflate_deflate_decompress_ex(decompressor.get(), stream.data(), stream.size(),
                                                                data.data(), data.size(), &consumed, &produced);
    if (result != LIBDEFLATE_SUCCESS) throw CompressionError("packed stream is damaged");
    if (produced != size) throw CompressionError("packed stream is shorter than its recorded size");
    // Inflating stops at the final DEFLATE block, so appended bytes show only as a stream not
    // fully consumed.
    if (consumed != stream.size()) throw CompressionError("packed buffer has bytes after its stream");
    if (libdeflate_crc32(0, data.data(), data.size()) != crc) throw CompressionError("packed buffer fails its checksum");
    return data;
}

}  // namespace prelude
