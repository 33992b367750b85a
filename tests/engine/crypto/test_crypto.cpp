/*
 * Checks the digest, signature and hex functions against known values and against each other.
 * Fixed vectors pin down the in-memory digests, which then serve as the reference for the file and
 * stream versions on larger input. Keys, messages and signatures are written as hex and pass
 * through FromHex, so the signature tests depend on it as well. A signature that doesn't fit gives
 * false, while unreadable files and bad hex throw CryptoError.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/crypto/Crypto.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

TEST(Crypto, DigestsMatchPublishedVectors) {
    struct Case {
        std::string input, md5, sha256;
    };
    // The explicit length of 3 carries the NUL into the input; a digest that stopped there would
    // be that of "a" alone.
    const std::vector<Case> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b", "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Md5Hex(c.input), c.md5);
        std::vector<std::uint8_t> bytes(c.input.begin(), c.input.end());
        EXPECT_EQ(Md5Hex(bytes), c.md5);
        EXPECT_EQ(Sha256Hex(bytes), c.sha256);
        EXPECT_EQ(Sha256Hex(c.input), c.sha256);
    }
}

TEST(Crypto, FileDigestsStreamLargeFiles) {
    test::TempDir dir;
    // Larger than one read chunk and not a multiple of it.
    std::string content;
    // Stops at the first number that brings the text to 204807 bytes or more. Counting upwards
    // keeps the chunks different, so one that is skipped, repeated or swapped changes the digest.
    for (int i = 0; content.size() < 200 * 1024 + 7; ++i) content += std::to_string(i) + ",";
    auto path = dir.Write("bundle.bin", content);
    EXPECT_EQ(Md5FileHex(path), Md5Hex(content));
    EXPECT_EQ(Sha256FileHex(path), Sha256Hex(content));
    EXPECT_EQ(Md5FileHex(dir.Write("empty.bin", "")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_THROW(Md5FileHex(dir / "missing.bin"), CryptoError);
    // A folder is a path that exists but has no content to read, and it must throw like a missing
    // file.
    EXPECT_THROW(Sha256FileHex(dir.path()), CryptoError);
}

TEST(Crypto, AStreamedDigestIsTheDigestOfItsPiecesJoined) {
    std::string content;
    for (int i = 0; content.size() < 100 * 1024; ++i) content += std::to_string(i * 7919) + ";";
    Sha256Stream stream;
    // The pieces grow as 1, 4, 13, 40 and so on, and the modulus keeps them between 1 and 16411
    // bytes, so they end at uneven places within the hash's 64-byte blocks. substr shortens the
    // last piece to what is left.
    for (std::size_t at = 0, piece = 1; at < content.size(); at += piece, piece = piece * 3 % 16411 + 1)
        stream.Add(std::string_view(content).substr(at, piece));
    EXPECT_EQ(stream.Hex(), Sha256Hex(content));
    EXPECT_EQ(stream.Hex(), Sha256Hex("")) << "a digest taken starts the stream afresh";
    stream.Add("ab");
    stream.Add("c");
    EXPECT_EQ(stream.Hex(), Sha256Hex("abc"));
}

struct Signed {
    std::string publicKey, message, signature;
};

// RFC 8032 section 7.1 tests 1 and 2, and a signature of "abc" made with the openssl tool.
const std::vector<Signed> kSigned = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "616263",
     "80d724b01e7ca260f4cc7f8de7c95f73cfac615bab1f762b6435b6ec26c8cf6d2c758dae2f87399a8eeda1cbcd2835ac5ba66d6ecaa3aba5e567a751053dc207"},
};

TEST(Crypto, Ed25519AcceptsGenuineSignatures) {
    for (const auto& s : kSigned) {
        SCOPED_TRACE(s.message);
        EXPECT_TRUE(VerifyEd25519(FromHex(s.message), FromHex(s.signature), FromHex(s.publicKey)));
    }
}

// Starts from the one sample with a three-byte message, so that there is a byte 1 to flip. Each
// check changes a single input and leaves the others genuine, up to the last, which has neither
// signature nor key.
TEST(Crypto, Ed25519RejectsAnythingAltered) {
    const Signed& s = kSigned[2];
    const auto key = FromHex(s.publicKey), message = FromHex(s.message), signature = FromHex(s.signature);
    // Takes the bytes by value, so the genuine ones stay as they are for the next check.
    auto flipped = [](std::vector<std::uint8_t> bytes, std::size_t at) {
        bytes[at] ^= 0x01;
        return bytes;
    };
    EXPECT_FALSE(VerifyEd25519(flipped(message, 1), signature, key));
    EXPECT_FALSE(VerifyEd25519(message, flipped(signature, 0), key));
    EXPECT_FALSE(VerifyEd25519(message, flipped(signature, 63), key));
    EXPECT_FALSE(VerifyEd25519(message, signature, flipped(key, 5)));
    EXPECT_FALSE(VerifyEd25519(message, signature, FromHex(kSigned[1].publicKey)));
    // A signature has 64 bytes and a key 32; one byte less must give false and not be read past
    // its end.
    EXPECT_FALSE(VerifyEd25519(message, std::span(signature).first(63), key));
    EXPECT_FALSE(VerifyEd25519(message, signature, std::span(key).first(31)));
    EXPECT_FALSE(VerifyEd25519(message, {}, {}));
}

TEST(Crypto, HexRoundTripAndRejection) {
    // Both cases of letters are read, but lower case is written.
    EXPECT_EQ(ToHex(FromHex("00ff7Fa0")), "00ff7fa0");
    EXPECT_TRUE(FromHex("").empty());
    EXPECT_THROW(FromHex("abc"), CryptoError);
    EXPECT_THROW(FromHex("0g"), CryptoError);
    EXPECT_THROW(FromHex(" 0"), CryptoError);
}

}  // namespace
}  // namespace prelude
