/*
 * Keeps registered component types in two maps behind one mutex: from name to full description,
 * and from C++ type to name. A lookup by type therefore goes through the name to the same entry a
 * lookup by name finds. The pointers handed out stay valid while other types are added, since
 * std::map does not move its nodes.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <mutex>

namespace prelude {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ComponentType> byName;
    std::map<std::type_index, std::string> byType;
};

Registry& TheRegistry() {
    // Built on first use, so registration works however early it is called.
    static Registry registry;
    return registry;
}

}  // namespace

void ComponentRegistry::Add(ComponentType type) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The name is copied here before the next line moves the description away.
    r.byType[type.type] = type.name;
    r.byName[type.name] = std::move(type);
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    if (it == r.byType.end()) return nullptr;
    return &r.byName[it->second];
}

const std::string& ComponentRegistry::NameOf(const Component& component) {
    static const std::string none;
    const ComponentType* type = Find(std::type_index(typeid(component)));
    return type ? type->name : none;
}

std::vector<std::string> ComponentRegistry::Names() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (auto& [name, type] : r.byName) names.push_back(name);
    return names;
}

}  // namespace prelude
