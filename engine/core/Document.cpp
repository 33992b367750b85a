#include "engine/core/Document.h"

#include <map>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace prelude {
namespace {

std::string Describe(const std::string& origin, const std::string& place, const std::string& problem) {
    return origin + (place.empty() ? "" : ": " + place) + ": " + problem;
}

using PathTypes = std::map<std::string, std::set<std::string>>;  // object path -> its component type names

void CollectPaths(const Json& object, const std::string& prefix, PathTypes& paths, const std::string& origin) {
    if (!object.is_object()) throw DocumentError(Describe(origin, prefix, "an object must be a JSON object"));
    auto name = object.value("name", std::string("GameObject"));
    std::string path = prefix.empty() ? name : prefix + "/" + name;
    auto& types = paths[path];
    if (auto comps = object.find("components"); comps != object.end() && comps->is_array())
        for (auto& comp : *comps)
            if (comp.is_object() && comp.contains("type") && comp["type"].is_string()) types.insert(comp["type"].get<std::string>());
    if (auto it = object.find("children"); it != object.end()) {
        if (!it->is_array()) throw DocumentError(Describe(origin, path, "\"children\" must be a list"));
        for (auto& child : *it) CollectPaths(child, path, paths, origin);
    }
}

void CheckReferences(const Json& value, const PathTypes& paths, const std::string& origin, const std::string& place, bool strict) {
    if (value.is_object()) {
        if (auto ref = value.find("ref"); ref != value.end()) {
            if (!ref->is_string() || !paths.contains(ref->get<std::string>())) {
                std::string problem = Describe(origin, place, "reference " + ref->dump() + " does not name an object of this document");
                if (strict) throw DocumentError(problem);
                return;  // reported once, when the template is built
            }
            if (auto comp = value.find("component"); comp != value.end()) {
                if (!comp->is_string() || !ComponentRegistry::Find(comp->get<std::string>()))
                    throw DocumentError(Describe(origin, place, "reference to unknown component type " + comp->dump()));
                if (!paths.at(ref->get<std::string>()).contains(comp->get<std::string>()) && strict)
                    throw DocumentError(Describe(origin, place, "the object " + ref->dump() + " has no component " + comp->dump()));
            }
            return;
        }
        for (auto& [k, v] : value.items()) CheckReferences(v, paths, origin, place, strict);
    } else if (value.is_array()) {
        for (auto& v : value) CheckReferences(v, paths, origin, place, strict);
    }
}

void CheckObject(const Json& object, const std::string& prefix, const PathTypes& paths, const std::string& origin, bool strict) {
    auto name = object.value("name", std::string("GameObject"));
    std::string path = prefix.empty() ? name : prefix + "/" + name;
    if (auto it = object.find("components"); it != object.end()) {
        if (!it->is_array()) throw DocumentError(Describe(origin, path, "\"components\" must be a list"));
        for (auto& comp : *it) {
            if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string())
                throw DocumentError(Describe(origin, path, "a component needs a \"type\""));
            auto typeName = comp["type"].get<std::string>();
            const ComponentType* type = ComponentRegistry::Find(typeName);
            if (!type) throw DocumentError(Describe(origin, path, "unknown component type '" + typeName + "'"));
            for (auto& [key, value] : comp.items()) {
                if (key == "type" || key == "enabled") continue;
                bool known = false;
                for (auto& f : type->fields) known = known || f.name == key;
                if (!known) Log::Warning(Describe(origin, path, typeName + " has no field '" + key + "'; ignored"));
                CheckReferences(value, paths, origin, path + " " + typeName + "." + key, strict);
            }
        }
    }
    if (auto it = object.find("children"); it != object.end())
        for (auto& child : *it) CheckObject(child, path, paths, origin, strict);
}

Vec3 ReadVec3(const Json& object, const char* key, Vec3 fallback, const std::string& origin, const std::string& path) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_array() || it->size() < 2 || it->size() > 3)
        throw DocumentError(Describe(origin, path, std::string("\"") + key + "\" must be [x, y] or [x, y, z]"));
    for (auto& n : *it)
        if (!n.is_number()) throw DocumentError(Describe(origin, path, std::string("\"") + key + "\" must hold numbers"));
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), it->size() > 2 ? (*it)[2].get<float>() : fallback.z};
}

struct Instantiation {
    World& world;
    const std::string& origin;
    std::vector<SceneObject*>* externals;
    std::vector<SceneObject*> created;  // pre-order
    std::vector<SceneObject*> roots;
    LoadContext ctx;

    SceneObject* Build(const Json& object, SceneObject* parent) {
        auto name = object.value("name", std::string("GameObject"));
        SceneObject* o = world.CreateObject(name, parent);
        created.push_back(o);
        std::string path = o->path();
        if (object.value("active", true) == false) o->SetActive(false);
        if (auto it = object.find("layer"); it != object.end() && it->is_number_integer()) o->set_layer(it->get<int>());
        o->set_localPosition(ReadVec3(object, "position", {}, origin, path));
        if (auto it = object.find("rotation"); it != object.end() && it->is_array() && it->size() == 4)
            o->set_localRotation({(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()});
        else
            o->set_localRotation(Quat::Euler(ReadVec3(object, "rotation", {}, origin, path)));
        o->set_localScale(ReadVec3(object, "scale", Vec3::One(), origin, path));
        if (auto it = object.find("components"); it != object.end()) {
            for (auto& comp : *it) {
                const ComponentType* type = ComponentRegistry::Find(comp["type"].get<std::string>());
                if (!type) throw DocumentError(Describe(origin, path, "unknown component type " + comp["type"].dump()));
                auto component = type->create();
                if (auto en = comp.find("enabled"); en != comp.end() && en->is_boolean()) component->set_enabled(en->get<bool>());
                Component* c = o->AddComponent(std::move(component));
                for (auto& field : type->fields) {
                    auto value = comp.find(field.name);
                    if (value == comp.end()) continue;
                    ctx.objectPath = path;
                    ctx.fieldName = type->name + "." + field.name;
                    field.load(*c, *value, ctx);
                }
            }
        }
        if (auto it = object.find("children"); it != object.end())
            for (auto& child : *it) Build(child, o);
        return o;
    }

    SceneObject* Resolve(const Json& reference) {
        if (!reference.is_object()) ctx.Fail("a reference must be {\"ref\": \"path\"}");
        if (auto node = reference.find("node"); node != reference.end() && node->is_number_integer()) {
            auto index = node->get<std::size_t>();
            if (index >= created.size()) ctx.Fail("reference to a missing node");
            return created[index];
        }
        if (auto ext = reference.find("external"); ext != reference.end() && ext->is_number_integer()) {
            auto index = ext->get<std::size_t>();
            if (!externals || index >= externals->size()) ctx.Fail("reference to a missing outside object");
            return (*externals)[index];
        }
        auto ref = reference.find("ref");
        if (ref == reference.end() || !ref->is_string()) ctx.Fail("a reference must be {\"ref\": \"path\"}");
        auto path = ref->get<std::string>();
        auto slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        for (auto* root : roots)
            if (root->name() == rootName) {
                SceneObject* found = slash == std::string::npos ? root : root->Find(path.substr(slash + 1));
                if (found) return found;
            }
        ctx.MissingReference("reference \"" + path + "\" does not name an object of this document");
        return nullptr;
    }
};

SceneObject* InstantiateDocument(const SceneDocument& doc, World& world, SceneObject* parent,
                                 std::vector<SceneObject*>* externals, std::vector<SceneObject*>& roots) {
    Instantiation inst{world, doc.origin(), externals, {}, {}, {}};
    inst.ctx.origin = doc.origin();
    inst.ctx.strictReferences = doc.references() == SceneDocument::References::Strict;
    inst.ctx.resolveObject = [&inst](const Json& j) { return inst.Resolve(j); };
    world.BeginBatch();
    try {
        for (auto& object : doc.roots()) inst.roots.push_back(inst.Build(object, parent));
        for (auto& fill : inst.ctx.deferred) fill();
    } catch (...) {
        for (auto* root : inst.roots) world.DestroyImmediate(root);
        world.EndBatch();
        throw;
    }
    world.EndBatch();
    roots = inst.roots;
    return roots.empty() ? nullptr : roots.front();
}

}  // namespace

void LoadContext::Fail(const std::string& problem) const {
    throw DocumentError(Describe(origin, objectPath + (fieldName.empty() ? "" : " " + fieldName), problem));
}

void LoadContext::MissingReference(const std::string& problem) const {
    if (strictReferences) Fail(problem);
    Log::Error(Describe(origin, objectPath + (fieldName.empty() ? "" : " " + fieldName), problem + "; left empty"));
}

SceneDocument SceneDocument::Parse(const std::string& text, const std::string& origin, References references) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw DocumentError(Describe(origin, "", std::string("not valid JSON: ") + e.what()));
    }
    Json roots;
    if (json.is_object() && json.contains("objects")) roots = json["objects"];
    else if (json.is_object()) roots = Json::array({json});
    else throw DocumentError(Describe(origin, "", "a document must be a JSON object"));
    if (!roots.is_array()) throw DocumentError(Describe(origin, "", "\"objects\" must be a list"));
    PathTypes paths;
    for (auto& root : roots) CollectPaths(root, "", paths, origin);
    for (auto& root : roots) CheckObject(root, "", paths, origin, references == References::Strict);
    auto doc = FromJson(std::move(roots), origin);
    doc.references_ = references;
    return doc;
}

SceneDocument SceneDocument::FromJson(Json roots, const std::string& origin) {
    SceneDocument doc;
    doc.roots_ = std::move(roots);
    doc.origin_ = origin;
    return doc;
}

std::vector<SceneObject*> SceneDocument::Instantiate(World& world, SceneObject* parent) const {
    std::vector<SceneObject*> roots;
    InstantiateDocument(*this, world, parent, nullptr, roots);
    return roots;
}

std::shared_ptr<Template> Template::FromFile(const std::filesystem::path& file) {
    auto text = ReadTextFile(file);
    if (!text) return nullptr;
    try {
        return FromText(*text, file.string());
    } catch (const DocumentError& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

std::shared_ptr<Template> Template::FromText(const std::string& text, const std::string& origin) {
    auto t = std::make_shared<Template>();
    t->document_ = SceneDocument::Parse(text, origin, SceneDocument::References::Lenient);
    if (t->document_.roots().size() != 1) throw DocumentError(Describe(origin, "", "a template has exactly one root object"));
    return t;
}

SceneObject* Template::Instantiate(SceneObject* parent) const {
    try {
        auto roots = document_.Instantiate(World::Current(), parent);
        return roots.empty() ? nullptr : roots.front();
    } catch (const DocumentError& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

namespace {
void Number(const SceneObject& o, std::map<const SceneObject*, int>& index) {
    index[&o] = int(index.size());
    for (auto* child : o.children())
        if (child->IsAlive()) Number(*child, index);
}

Json SaveNode(const SceneObject& o, SaveContext& ctx) {
    Json j;
    j["name"] = o.name();
    if (!o.activeSelf()) j["active"] = false;
    if (o.layer() != 0) j["layer"] = o.layer();
    auto p = o.localPosition();
    auto r = o.localRotation();
    auto s = o.localScale();
    j["position"] = Json::array({p.x, p.y, p.z});
    j["rotation"] = Json::array({r.x, r.y, r.z, r.w});
    j["scale"] = Json::array({s.x, s.y, s.z});
    Json comps = Json::array();
    for (auto& c : o.components()) {
        if (!c->IsAlive()) continue;
        const ComponentType* type = ComponentRegistry::Find(std::type_index(typeid(*c)));
        if (!type) {
            Log::Warning("Object '" + o.path() + "' has a component of an unregistered type; it is not copied");
            continue;
        }
        Json cj;
        cj["type"] = type->name;
        if (!c->enabled()) cj["enabled"] = false;
        for (auto& f : type->fields) cj[f.name] = f.save(*c, ctx);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    Json children = Json::array();
    for (auto* child : o.children())
        if (child->IsAlive()) children.push_back(SaveNode(*child, ctx));
    j["children"] = std::move(children);
    return j;
}
}  // namespace

Json SaveObject(const SceneObject& object, std::vector<SceneObject*>* externals) {
    std::map<const SceneObject*, int> index;
    Number(object, index);
    SaveContext ctx;
    ctx.referenceTo = [&](const SceneObject* target) -> Json {
        if (auto it = index.find(target); it != index.end()) return Json{{"node", it->second}};
        if (!externals) return Json{{"ref", target->path()}};
        externals->push_back(const_cast<SceneObject*>(target));
        return Json{{"external", externals->size() - 1}};
    };
    return SaveNode(object, ctx);
}

SceneObject* CloneObject(const SceneObject& original, SceneObject* parent) {
    std::vector<SceneObject*> externals;
    Json json = SaveObject(original, &externals);
    auto doc = SceneDocument::FromJson(Json::array({std::move(json)}), "copy of " + original.path());
    std::vector<SceneObject*> roots;
    try {
        return InstantiateDocument(doc, original.world(), parent, &externals, roots);
    } catch (const DocumentError& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

}  // namespace prelude
