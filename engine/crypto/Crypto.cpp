/*
 * Computes MD5 and SHA-256 digests and checks Ed25519 signatures through OpenSSL's EVP interface,
 * and converts bytes to and from hex. The digests share one path: StartDigest makes an initialised
 * context, updates feed it, and FinishDigest turns the result into hex. OpenSSL failures on that
 * path become CryptoError, while signature checking answers false instead.
 */
#include "engine/crypto/Crypto.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace prelude {
namespace {

// One deleter serves both owning pointers, so contexts and keys are freed on early returns and
// throws too.
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;
using PublicKey = std::unique_ptr<EVP_PKEY, ContextDeleter>;

DigestContext StartDigest(const EVP_MD* type) {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1) throw CryptoError("cannot start a digest");
    return context;
}

// Finalising uses the context up: it must be initialised again before it can take more data, which
// is why Sha256Stream::Hex replaces it.
std::string FinishDigest(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) throw CryptoError("cannot finish a digest");
    return ToHex({digest, length});
}

std::string DigestHex(const EVP_MD* type, const void* data, std::size_t size) {
    DigestContext context = StartDigest(type);
    if (EVP_DigestUpdate(context.get(), data, size) != 1) throw CryptoError("cannot update a digest");
    return FinishDigest(context.get());
}

std::string FileDigestHex(const EVP_MD* type, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CryptoError("cannot open " + file.string());
    DigestContext context = StartDigest(type);
    std::vector<char> chunk(64 * 1024);
    // A short last read sets the fail state, yet gcount still holds its bytes, so they are hashed
    // before the loop ends. A 100 KiB file is read as 64 KiB and then 36 KiB; an empty file gives
    // the digest of no bytes.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(in.gcount())) != 1)
            throw CryptoError("cannot update a digest");
    }
    // The loop ends on end of file and on a read error alike. Without this check a partly read
    // file would get a digest.
    if (in.bad()) throw CryptoError("cannot read " + file.string());
    return FinishDigest(context.get());
}

// Answers -1 for a character that is no hex digit, which FromHex tests for.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

struct Sha256Stream::Context {
    DigestContext digest = StartDigest(EVP_sha256());
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {}
// Defaulted here, where Context is complete, because unique_ptr needs the full type to delete it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Add(std::string_view bytes) {
    if (EVP_DigestUpdate(context_->digest.get(), bytes.data(), bytes.size()) != 1) throw CryptoError("cannot update a digest");
}

std::string Sha256Stream::Hex() {
    std::string hex = FinishDigest(context_->digest.get());
    context_->digest = StartDigest(EVP_sha256());
    return hex;
}

std::string Md5Hex(std::span<const std::uint8_t> bytes) { return DigestHex(EVP_md5(), bytes.data(), bytes.size()); }
std::string Md5Hex(std::string_view bytes) { return DigestHex(EVP_md5(), bytes.data(), bytes.size()); }
std::string Sha256Hex(std::span<const std::uint8_t> bytes) { return DigestHex(EVP_sha256(), bytes.data(), bytes.size()); }
std::string Sha256Hex(std::string_view bytes) { return DigestHex(EVP_sha256(), bytes.data(), bytes.size()); }
std::string Md5FileHex(const std::filesystem::path& file) { return FileDigestHex(EVP_md5(), file); }
std::string Sha256FileHex(const std::filesystem::path& file) { return FileDigestHex(EVP_sha256(), file); }

bool VerifyEd25519(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                   std::span<const std::uint8_t> publicKey) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    PublicKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    if (!key) return false;
    DigestContext context(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so it takes no digest type and verifies in one call.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only an exact 1 means a match; a mismatch gives 0 and other errors may give a negative
    // value, which would pass as true.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // The high half comes first: 0x2f gives '2' and then 'f'.
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    return hex;
}

std::vector<std::uint8_t> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) throw CryptoError("hex text has an odd length");
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
        // Names the first bad character of the pair: for "0g" the high digit is fine, so the
        // offset is 1.
        if (high < 0 || low < 0) throw CryptoError("not a hex digit at offset " + std::to_string(high < 0 ? 2 * i : 2 * i + 1));
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

}  // namespace prelude
