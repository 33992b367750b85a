#pragma once
#include <cstdint>

namespace prelude {

// The exported (dynamic) symbol whose code holds `address`: its name as the binary spells it
// (mangled) and where it starts. An address past the end of the nearest exported symbol lies in a
// function that is not exported and has none. Uses dladdr, which the loaders of glibc and Android
// both have, and both match an address against each symbol's size. Not async-signal-safe: it may
// take the loader's lock.
struct FoundSymbol {
    const char* name = nullptr;
    std::uintptr_t start = 0;
};
bool ExportedSymbolAt(std::uintptr_t address, FoundSymbol& found);

}  // namespace prelude
