/*
 * Loads, creates and uses Ed25519 keys through OpenSSL. Load gives the caller a signer that owns
 * its key until the destructor frees it, while Generate makes a pair, writes both files and keeps
 * nothing. Sign and PublicKeyHex work from the held key and tell of a failure by an empty result,
 * not by an Error.
 */
#include "apps/prelude-bundle/ModuleSigner.h"

#include <cstdio>
#include <fstream>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "engine/crypto/Crypto.h"

namespace prelude::bundletool {

namespace fs = std::filesystem;

namespace {

EVP_PKEY* Key(void* k) { return static_cast<EVP_PKEY*>(k); }

}  // namespace

ModuleSigner::~ModuleSigner() {
    if (key_) EVP_PKEY_free(Key(key_));
}

Result<std::unique_ptr<ModuleSigner>> ModuleSigner::Load(const fs::path& privateKeyFile) {
    FILE* f = std::fopen(privateKeyFile.c_str(), "rb");
    if (!f) return Error{privateKeyFile.string(), "", "cannot be read"};
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    // PEM_read_PrivateKey takes other key types as well, so the type is checked here. No signer
    // owns the key yet, which is why a wrong one is freed by hand.
    if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        if (key) EVP_PKEY_free(key);
        return Error{privateKeyFile.string(), "", "not an Ed25519 private key in PEM form"};
    }
    std::unique_ptr<ModuleSigner> signer(new ModuleSigner());
    signer->key_ = key;
    return signer;
}

Result<void> ModuleSigner::Generate(const fs::path& privateKeyFile, const fs::path& publicKeyFile) {
    std::error_code ec;
    if (fs::exists(privateKeyFile, ec)) return Error{privateKeyFile.string(), "", "a key is already there; remove it first to make a new one"};
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) return Error{privateKeyFile.string(), "", "the key pair could not be made"};
    // From here the signer owns the key, so each return below frees it.
    std::unique_ptr<ModuleSigner> signer(new ModuleSigner());
    signer->key_ = key;
    if (privateKeyFile.has_parent_path()) fs::create_directories(privateKeyFile.parent_path(), ec);
    {
        // The file is created empty and its mode narrowed before the key is written. Opening it
        // again with "wb" empties it but leaves the mode as set.
        std::ofstream touch(privateKeyFile, std::ios::binary);
    }
    fs::permissions(privateKeyFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    FILE* f = std::fopen(privateKeyFile.c_str(), "wb");
    bool written = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (f) std::fclose(f);
    std::ofstream pub(publicKeyFile, std::ios::trunc);
    pub << signer->PublicKeyHex() << "\n";
    if (!written || !pub.flush()) return Error{privateKeyFile.string(), "", "the key pair could not be written"};
    return {};
}

std::vector<std::uint8_t> ModuleSigner::Sign(std::span<const std::uint8_t> message) const {
    std::vector<std::uint8_t> signature(64);
    std::size_t length = signature.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, hence the null digest, and OpenSSL offers it only through the
    // one-shot EVP_DigestSign, without update calls.
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, Key(key_)) == 1 &&
              EVP_DigestSign(ctx, signature.data(), &length, message.data(), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    signature.resize(length);
    return signature;
}

std::string ModuleSigner::PublicKeyHex() const {
    std::vector<std::uint8_t> raw(32);
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(Key(key_), raw.data(), &length) != 1) return {};
    raw.resize(length);
    return ToHex(raw);
}

}  // namespace prelude::bundletool
