/*
 * Turns names into shaders and property IDs, and keeps the global colours shared by the whole
 * process. A property name is interned to an integer, and global colours are stored under that
 * integer with a version number that tells callers when to redraw. The name table is locked; the
 * globals are not, so they expect one thread at a time. Documents hold a shader as its name, which
 * loading resolves through Find.
 */
#include "engine/render/Shader.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/FieldCodecs.h"
#include "engine/core/StaticState.h"
#include "engine/image/Texture.h"
#include "engine/render/BloomShader.h"
#include "engine/render/StageShaders.h"

namespace prelude {

Shader::Shader(std::string name, std::vector<Pass> passes, SpriteTint spriteTint)
    : name_(std::move(name)), passes_(std::move(passes)), spriteTint_(std::move(spriteTint)) {}

Color Shader::SpriteColor(const Material& material) const { return spriteTint_ ? spriteTint_(material) : Color{}; }

namespace {

// IDs stay the same for the whole run (holders keep them), so the names are never reset.
struct PropertyNames {
    std::mutex lock;
    std::unordered_map<std::string, int> ids;
};

PropertyNames& Names() {
    static PropertyNames names;
    return names;
}

struct Globals {
    std::map<int, Color> colors;
    std::uint64_t version = 1;
};

Globals& TheGlobals() {
    static Globals globals;
    static StaticReset reset([] {
        globals.colors.clear();
        // The version keeps rising through a reset: put back to 1, it could reach again a number
        // some cached picture was drawn at.
        ++globals.version;
    });
    return globals;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    PropertyNames& names = Names();
    std::lock_guard guard(names.lock);
    // The size is taken before the insertion, so the first name gets 0 and the next 1; a known
    // name keeps its ID.
    auto [it, added] = names.ids.try_emplace(std::string(name), int(names.ids.size()));
    return it->second;
}

void Shader::SetGlobalColor(int id, Color color) {
    Globals& g = TheGlobals();
    auto [it, added] = g.colors.try_emplace(id, color);
    // A newly added colour always raises the version, even one equal to a reader's fallback;
    // setting the same colour again does not.
    if (!added && it->second == color) return;
    it->second = color;
    ++g.version;
}

Color Shader::GetGlobalColor(int id, Color fallback) {
    Globals& g = TheGlobals();
    auto it = g.colors.find(id);
    return it == g.colors.end() ? fallback : it->second;
}

std::uint64_t Shader::globalsVersion() { return TheGlobals().version; }

std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    for (const auto& shader : {BloomShader(), StageLitShader()})
        if (shader->name() == name) return shader;
    return nullptr;
}

Json FieldCodec<std::shared_ptr<const Shader>>::Save(const std::shared_ptr<const Shader>& v, SaveContext&) { return v ? Json(v->name()) : Json(); }

void FieldCodec<std::shared_ptr<const Shader>>::Load(std::shared_ptr<const Shader>& out, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.Fail("expected a shader name, found " + JsonExcerpt(j));
    out = Shader::Find(j.get<std::string>());
    if (!out) ctx.Fail("no shader is named \"" + j.get<std::string>() + "\"");
}

}  // namespace prelude
