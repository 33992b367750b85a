/*
 * Converts through OpenSSL's one-shot block functions, sizing each result up front and then
 * trimming it.
 */
#include "engine/crypto/Base64.h"

#include <openssl/evp.h>

namespace prelude {

std::string ToBase64(std::string_view bytes) {
    // Each three bytes, or a last partial group, become four characters: 4 bytes give 4 * (6 / 3)
    // = 8. The NUL that EVP_EncodeBlock appends lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // The decoder counts the padding as zero bytes.
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    // "TQ==" decodes to n = 3 with padding 2, which leaves one byte.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace prelude
