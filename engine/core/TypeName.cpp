/*
 * Makes type names readable, preferring a registered component's name to the demangled one.
 */
#include "engine/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/ComponentRegistry.h"

namespace prelude {

std::string Demangle(const char* name) {
    int status = 0;
    // The ABI call allocates its result with malloc, hence std::free.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? readable.get() : name;
}

std::string TypeDisplayName(const std::type_info& type) {
    if (const ComponentType* registered = ComponentRegistry::Find(std::type_index(type))) return registered->name;
    std::string name = Demangle(type.name());
    // Only the outer name's qualifiers go; template arguments keep theirs.
    auto colon = name.substr(0, name.find('<')).rfind("::");
    // In "prelude::Holder<prelude::Item>" the search covers only "prelude::Holder", so
    // "Holder<prelude::Item>" remains.
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace prelude
