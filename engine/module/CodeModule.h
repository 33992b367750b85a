#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace prelude {

class World;

// Why a module was not loaded.
enum class ModuleRefusal {
    NoKey,          // no verification key to check it with
    Unsigned,       // it carries no signature
    BadSignature,   // the signature does not verify: the bytes were altered or another key signed them
    NotALibrary,    // the bytes do not load as a shared library (or a symbol it needs is missing)
    AbiMismatch,    // built for another ABI version, or exports none
    NoEntryPoint,   // exports no entry point
    EntryFailed,    // the entry point refused or raised
};

const char* ModuleRefusalName(ModuleRefusal refusal);

// A game-logic module loaded from memory: the image is verified, written to an anonymous sealed
// memory file and opened from its descriptor, so no copy of it is left in the file system. Once
// its entry point has run, the component types it registered point into its code, so a module
// stays loaded, with its descriptor open, for the rest of the process.
class CodeModule {
public:
    struct Refused {
        ModuleRefusal refusal;
        std::string reason;  // a sentence naming the cause
    };

    // Verifies `image` against the Ed25519 `signature` with the public key (64 hex digits), then
    // loads it, checks its ABI version and runs its entry point with this world. None when any
    // step fails; `refused` then says why, and an error line names the module and the reason.
    // `origin` (the bundle asset the image came from; `name` when empty) names the module in
    // crash reports.
    static std::shared_ptr<CodeModule> Load(const std::string& name, std::span<const std::uint8_t> image,
                                            std::span<const std::uint8_t> signature, std::string_view publicKeyHex,
                                            World& world, Refused& refused, std::string_view origin = {});

    const std::string& name() const { return name_; }

private:
    explicit CodeModule(std::string name) : name_(std::move(name)) {}

    std::string name_;
};

}  // namespace prelude
