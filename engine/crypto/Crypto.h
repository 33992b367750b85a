#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace prelude {

// A digest that could not be computed (an unreadable file) or hex text that is not hex.
// Verification never raises: a bad key or signature simply does not verify.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Digests as lower-case hex, two digits per byte.
std::string Md5Hex(std::span<const std::uint8_t> bytes);
std::string Md5Hex(std::string_view bytes);
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string Sha256Hex(std::string_view bytes);

// A SHA-256 of bytes that come in pieces (a download as it arrives). One thread at a time.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void Add(std::string_view bytes);
    // The digest of everything added, as lower-case hex; the stream starts afresh afterwards.
    std::string Hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The file is read in chunks, so its size does not matter. CryptoError when it cannot be read.
std::string Md5FileHex(const std::filesystem::path& file);
std::string Sha256FileHex(const std::filesystem::path& file);

// True only for a 64-byte Ed25519 signature of `message` made with the private half of the
// raw 32-byte `publicKey`. Wrong sizes, malformed keys and bad signatures all answer false.
bool VerifyEd25519(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                   std::span<const std::uint8_t> publicKey);

std::string ToHex(std::span<const std::uint8_t> bytes);
// Accepts either case; CryptoError for an odd length or a non-hex character. Keys and
// signatures arrive from settings and files as hex.
std::vector<std::uint8_t> FromHex(std::string_view hex);

}  // namespace prelude
