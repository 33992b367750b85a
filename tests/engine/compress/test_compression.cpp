/*
 * Checks that packed buffers unpack to the same bytes and that damaged ones raise
 * CompressionError. The data comes from a generator with a fixed seed, so each run packs the same
 * input. Damage is tried in three ways: named changes to single header or stream bytes, a cut at
 * each possible length, and random bytes written over the stream.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/compress/Compression.h"

namespace prelude {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sample(std::size_t size) {
    // Compressible but not trivial: words with some noise.
    std::mt19937 random(7);
    Bytes bytes;
    const std::string words[] = {"bundle", "hash", "fileSize", "\xe4\xb8\xad", "{", "}", ":", " "};
    // Whole words overshoot the wanted size, so the result is trimmed afterwards; for size 0 the
    // loop does not run and the result is empty.
    while (bytes.size() < size) {
        const std::string& w = words[random() % 8];
        bytes.insert(bytes.end(), w.begin(), w.end());
        if (random() % 5 == 0) bytes.push_back(static_cast<std::uint8_t>(random()));
    }
    bytes.resize(size);
    return bytes;
}

TEST(Compression, RoundTripsAtEveryLevelAndClampsOthers) {
    EXPECT_EQ(ClampCompressionLevel(-3), 0);
    EXPECT_EQ(ClampCompressionLevel(10), 10);
    EXPECT_EQ(ClampCompressionLevel(99), 10);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100000}}) {
        const Bytes data = Sample(size);
        // The range runs past both ends, so -1, 11 and 12 also go through clamping.
        for (int level = -1; level <= 12; ++level) {
            SCOPED_TRACE("size " + std::to_string(size) + " level " + std::to_string(level));
            Bytes packed = CompressBuffer(data, level);
            EXPECT_EQ(DecompressBuffer(packed), data);
            // A clamped level behaves exactly as the nearest level in range.
            if (level < 0 || level > 10) {
                EXPECT_EQ(packed, CompressBuffer(data, ClampCompressionLevel(level)));
            }
        }
    }
}

TEST(Compression, HigherLevelsPackSmaller) {
    const Bytes data = Sample(200000);
    const std::size_t stored = CompressBuffer(data, 0).size(), fast = CompressBuffer(data, 1).size(),
                      best = CompressBuffer(data, 10).size();
    // Level 0 stores without compressing, so its output cannot be smaller than the input.
    EXPECT_GE(stored, data.size());
    EXPECT_LT(fast, stored / 2);
    EXPECT_LE(best, fast);
}

TEST(Compression, DamagedInputRaisesInsteadOfCrashing) {
    const Bytes data = Sample(5000);
    const Bytes good = CompressBuffer(data, 6);
    // Each change is made to a fresh copy, so the cases do not add up and the good buffer stays
    // usable below.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        Bytes packed;
    };
    // The size sits in bytes 4 to 11, lowest byte first, and the checksum starts at 12. For 5000,
    // which is 0x1388, byte 4 is 0x88, so adding or taking 1 shifts the size by exactly one
    // without a carry; setting byte 11 makes it enormous.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"header only, cut", Bytes(good.begin(), good.begin() + 10)},
        {"bad magic", with([](Bytes& b) { b[0] = 'X'; })},
        {"truncated stream", Bytes(good.begin(), good.end() - 5)},
        {"trailing bytes", with([](Bytes& b) { b.push_back(0); })},
        {"size too small", with([](Bytes& b) { b[4] -= 1; })},
        {"size too large", with([](Bytes& b) { b[4] += 1; })},
        {"size forged huge", with([](Bytes& b) { b[11] = 0x7f; })},
        {"wrong checksum", with([](Bytes& b) { b[12] ^= 1; })},
        {"flipped stream byte", with([](Bytes& b) { b[kPackedHeaderSize + 40] ^= 0x10; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecompressBuffer(c.packed), CompressionError);
    }
    // The second argument caps the unpacked size: 4999 is refused for 5000 bytes, while a limit of
    // exactly 5000 is accepted.
    EXPECT_THROW(DecompressBuffer(good, data.size() - 1), CompressionError);
    EXPECT_EQ(DecompressBuffer(good, data.size()), data);
}

TEST(Compression, SurvivesEveryTruncationAndRandomGarbage) {
    const Bytes good = CompressBuffer(Sample(3000), 9);
    // Covers each proper prefix, from no bytes at all to one byte short of the whole.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(DecompressBuffer(std::span(good).first(n)), CompressionError) << n;
    std::mt19937 random(11);
    for (int i = 0; i < 200; ++i) {
        Bytes garbage = good;
        // Only bytes after the header are overwritten, so the magic and size stay valid and the
        // damage has to be caught in the stream or by the checksum.
        for (int k = 0; k < 4; ++k) garbage[kPackedHeaderSize + random() % (garbage.size() - kPackedHeaderSize)] = static_cast<std::uint8_t>(random());
        // The random bytes can happen to equal those they replace, and an unchanged buffer would
        // rightly unpack.
        if (garbage == good) continue;
        EXPECT_THROW(DecompressBuffer(garbage), CompressionError) << i;
    }
}

}  // namespace
}  // namespace prelude
