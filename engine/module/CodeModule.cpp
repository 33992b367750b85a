#include "engine/module/CodeModule.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "engine/base/Result.h"
#include "engine/core/Log.h"
#include "engine/crash/BuildId.h"
#include "engine/crash/CrashReporter.h"
#include "engine/crypto/Crypto.h"
#include "engine/module/ModuleAbi.h"

namespace prelude {
namespace {

constexpr std::size_t kPublicKeyHexDigits = 64;

// Writes `refused` only when it answers false. The key is judged before the signature, so an
// unsigned module on a host without a key reports NoKey, not Unsigned.
bool Verified(std::span<const std::uint8_t> image, std::span<const std::uint8_t> signature, std::string_view keyHex,
              CodeModule::Refused& refused) {
    if (keyHex.empty()) {
        refused = {ModuleRefusal::NoKey, "there is no module verification key to check it with"};
        return false;
    }
    std::vector<std::uint8_t> key;
    try {
        // A wrong length and 64 characters that FromHex rejects both leave `key` empty, and so
        // share the refusal below.
        if (keyHex.size() == kPublicKeyHexDigits) key = FromHex(keyHex);
    } catch (const CryptoError&) {
    }
    if (key.empty()) {
        refused = {ModuleRefusal::NoKey, "the module verification key is not 64 hexadecimal digits"};
        return false;
    }
    if (signature.empty()) {
        refused = {ModuleRefusal::Unsigned, "it is not signed"};
        return false;
    }
    if (!VerifyEd25519(image, signature, key)) {
        refused = {ModuleRefusal::BadSignature, "its signature does not verify (the module was altered or signed with another key)"};
        return false;
    }
    return true;
}

// An anonymous memory file holding the image, sealed so that nothing changes it between the
// check and the load.
Result<int> SealedMemoryFile(const std::string& name, std::span<const std::uint8_t> image) {
    int fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return Error{"", "", fmt::format("memfd_create: {}", std::strerror(errno))};
    std::size_t written = 0;
    while (written < image.size()) {
        ssize_t n = write(fd, image.data() + written, image.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Error failed{"", "", fmt::format("writing the memory file: {}", std::strerror(errno))};
            close(fd);
            return failed;
        }
        written += static_cast<std::size_t>(n);
    }
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        Error failed{"", "", fmt::format("sealing the memory file: {}", std::strerror(errno))};
        close(fd);
        return failed;
    }
    return fd;
}

// Its mapping names only the memory file; crash reports should name where the code came from.
void NameForCrashReports(int fd, std::string_view name) {
    char mapped[512];
    ssize_t n = readlink(fmt::format("/proc/self/fd/{}", fd).c_str(), mapped, sizeof mapped);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof mapped) return;
    CrashReporter::NameMemoryModule(std::string_view(mapped, static_cast<std::size_t>(n)), name);
}

}  // namespace

const char* ModuleRefusalName(ModuleRefusal refusal) {
    switch (refusal) {
        case ModuleRefusal::NoKey: return "NoKey";
        case ModuleRefusal::Unsigned: return "Unsigned";
        case ModuleRefusal::BadSignature: return "BadSignature";
        case ModuleRefusal::NotALibrary: return "NotALibrary";
        case ModuleRefusal::AbiMismatch: return "AbiMismatch";
        case ModuleRefusal::NoEntryPoint: return "NoEntryPoint";
        case ModuleRefusal::EntryFailed: return "EntryFailed";
    }
    return "Unknown";
}

std::shared_ptr<CodeModule> CodeModule::Load(const std::string& name, std::span<const std::uint8_t> image,
                                             std::span<const std::uint8_t> signature, std::string_view publicKeyHex,
                                             World& world, Refused& refused, std::string_view origin) {
    auto refuse = [&](ModuleRefusal refusal, std::string reason) -> std::shared_ptr<CodeModule> {
        refused = {refusal, std::move(reason)};
        Log::Error(fmt::format("module {} not loaded: {}", name, refused.reason));
        return nullptr;
    };
    if (!Verified(image, signature, publicKeyHex, refused)) return refuse(refused.refusal, refused.reason);

    auto sealed = SealedMemoryFile(name, image);
    if (!sealed) return refuse(ModuleRefusal::NotALibrary, sealed.error().reason);
    const int fd = *sealed;
    // Its own symbols stay private to it; what it needs of the framework comes from the host.
    void* handle = dlopen(fmt::format("/proc/self/fd/{}", fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        close(fd);
        return refuse(ModuleRefusal::NotALibrary, fmt::format("it does not load as a shared library: {}", why ? why : "unknown"));
    }
    NameForCrashReports(fd, origin.empty() ? std::string_view(name) : origin);
    Log::Debug(fmt::format("module {}: build id {}", name, BuildIdOfImage(image)));
    // A refused module stays open too: a C++ library may not unload at all (unique symbols make
    // it undeletable), and were its descriptor closed, the next module given the same number
    // would be answered with this one. Its entry point never runs.
    auto* abi = static_cast<const std::uint32_t*>(dlsym(handle, kModuleAbiSymbol));
    if (!abi) return refuse(ModuleRefusal::AbiMismatch, fmt::format("it exports no {}", kModuleAbiSymbol));
    if (*abi != kModuleAbiVersion)
        return refuse(ModuleRefusal::AbiMismatch, fmt::format("it was built for ABI version {}, the host has {}", *abi, kModuleAbiVersion));
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntrySymbol));
    if (!entry) return refuse(ModuleRefusal::NoEntryPoint, fmt::format("it exports no {}", kModuleEntrySymbol));

    std::shared_ptr<CodeModule> module(new CodeModule(name));
    ModuleHost host;
    host.world = &world;
    host.moduleName = module->name_.c_str();
    bool ran = false;
    try {
        ran = entry(&host);
    } catch (const std::exception& e) {
        return refuse(ModuleRefusal::EntryFailed, fmt::format("its entry point raised: {}", e.what()));
    } catch (...) {
        return refuse(ModuleRefusal::EntryFailed, "its entry point raised");
    }
    if (!ran) return refuse(ModuleRefusal::EntryFailed, "its entry point refused to run in this host");
    Log::Info(fmt::format("module {} loaded (ABI version {})", name, kModuleAbiVersion));
    return module;
}

}  // namespace prelude
