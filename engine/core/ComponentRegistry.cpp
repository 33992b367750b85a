/*
 * Holds the table of component types under two keys, name and C++ type, and reads vectors and
 * colours from JSON. The type index stores only a name, which leads to the full entry in the name
 * map. Each access to the table takes one mutex, and returned pointers are used after it is
 * released, which works because std::map entries don't move when others are added. Registering a
 * name again overwrites the entry those pointers refer to.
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
    static Registry registry;
    return registry;
}

// Two hex digits to 0..1: "80" is 128, giving about 0.502. The caller must have checked the digits
// first.
float Channel(const std::string& hex, std::size_t at) { return float(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0f; }

}  // namespace

void ComponentRegistry::Add(ComponentType type) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The name is copied here before type is moved from below.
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
    // Reads the map directly: the mutex isn't recursive, so calling the other Find here would lock
    // it twice.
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

// out must have room for max floats; entries past the list's length keep the caller's defaults, so
// [1, 2] for a Vec3 gives z 0 and three colour numbers give alpha 1.
static void LoadFloats(float* out, std::size_t min, std::size_t max, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() < min || j.size() > max) ctx.Fail("expected a list of " + std::to_string(min) + " to " + std::to_string(max) + " numbers");
    for (std::size_t i = 0; i < j.size(); ++i) {
        auto v = FiniteNumber<float>(j[i]);
        if (!v) ctx.Fail("expected numbers that fit a float, found " + JsonExcerpt(j[i]));
        out[i] = *v;
    }
}

void FieldCodec<Vec2>::Load(Vec2& out, const Json& j, LoadContext& ctx) {
    float v[2] = {0, 0};
    LoadFloats(v, 2, 2, j, ctx);
    out = {v[0], v[1]};
}

void FieldCodec<Vec3>::Load(Vec3& out, const Json& j, LoadContext& ctx) {
    float v[3] = {0, 0, 0};
    LoadFloats(v, 2, 3, j, ctx);
    out = {v[0], v[1], v[2]};
}

void FieldCodec<Color>::Load(Color& out, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        auto s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        bool hex = (s.size() == 6 || s.size() == 8) && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (!hex) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        out = {Channel(s, 0), Channel(s, 2), Channel(s, 4), s.size() == 8 ? Channel(s, 6) : 1.0f};
        return;
    }
    float v[4] = {1, 1, 1, 1};
    LoadFloats(v, 3, 4, j, ctx);
    out = {v[0], v[1], v[2], v[3]};
}

}  // namespace prelude
