#pragma once
#include <string>
#include <typeinfo>

namespace prelude {

// The readable C++ name of a mangled symbol or type name ("prelude::World::Step()" for
// "_ZN7prelude5World4StepEv"); a name that is not mangled comes back as it is.
std::string Demangle(const char* name);

// A type as messages and object names show it: its registered component name, otherwise its
// readable name without the namespaces in front ("TSoundManager", "Holder<prelude::Item>").
std::string TypeDisplayName(const std::type_info& type);

}  // namespace prelude
