#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Result.h"

namespace prelude::bundletool {

// Ed25519 signatures for code modules. The private key is a PKCS#8 PEM file (as `keygen` or
// `openssl genpkey -algorithm ed25519` writes it); the public half is published as 64 hex digits,
// the form the client's verification takes from its settings.
class ModuleSigner {
public:
    ~ModuleSigner();
    // Fails, naming the file, when it is missing or holds no Ed25519 private key.
    static Result<std::unique_ptr<ModuleSigner>> Load(const std::filesystem::path& privateKeyFile);
    // Writes a new key pair; refuses to replace an existing private key. The private key file is
    // readable by its owner only.
    static Result<void> Generate(const std::filesystem::path& privateKeyFile, const std::filesystem::path& publicKeyFile);

    std::vector<std::uint8_t> Sign(std::span<const std::uint8_t> message) const;
    std::string PublicKeyHex() const;

private:
    ModuleSigner() = default;
    void* key_ = nullptr;  // EVP_PKEY
};

}  // namespace prelude::bundletool
