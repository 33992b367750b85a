/*
 * Answers from dladdr and leaves `found` untouched when it returns false.
 */
#include "engine/crash/SymbolLookup.h"

#include <dlfcn.h>

namespace prelude {

bool ExportedSymbolAt(std::uintptr_t address, FoundSymbol& found) {
    Dl_info info{};
    // dladdr can succeed knowing only the module, with the symbol fields null.
    if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_sname || !info.dli_saddr) return false;
    found.name = info.dli_sname;
    found.start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    return true;
}

}  // namespace prelude
