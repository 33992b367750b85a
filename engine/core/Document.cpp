/*
 * Turns JSON documents into live objects and live hierarchies back into JSON. Parse checks a
 * document in two passes, first collecting object paths and then checking components and
 * references against them. Instantiation walks the same JSON, creates the objects in a world batch
 * and fills deferred reference fields once the objects exist. Cloning saves a hierarchy and
 * instantiates the result, so both directions must number objects alike. Problems are thrown as
 * DocumentFault inside the walks and come out of Parse and InstantiateDocument as error results.
 */
#include "engine/core/Document.h"

#include <map>
#include <set>

#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/core/World.h"

namespace prelude {
namespace {

// Stops a document check at its first problem; Parse, the boundary of the checks, answers it.
[[noreturn]] void Refuse(const std::string& origin, const std::string& place, const std::string& problem, std::string unknownType = {}) {
    throw DocumentFault({{origin, place, problem}, std::move(unknownType)});
}

std::string Join(const std::string& prefix, const std::string& name) { return prefix.empty() ? name : prefix + "/" + name; }

// Visits every object of a document before its children, in document order, handing each visit
// what its parent's visit answered. A loop, not recursion: documents come from outside, and
// their nesting must not decide how deep the stack goes.
template <class State, class Visit>
void WalkObjects(const Json& roots, const State& rootState, Visit&& visit) {
    // A stack of objects still to visit, each with the state its parent's visit gave. For [A with
    // children A1 and A2, B] it holds B, A; popping A pushes A2, A1, so the visits run A, A1, A2,
    // B.
    std::vector<std::pair<const Json*, State>> pending;
    auto push = [&pending](const Json& list, const State& state) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) pending.emplace_back(&*it, state);
    };
    push(roots, rootState);
    while (!pending.empty()) {
        // Moved out before the pop, since the entry is gone afterwards and push may reallocate the
        // vector.
        auto [object, state] = std::move(pending.back());
        pending.pop_back();
        State mine = visit(*object, state);
        if (auto it = object->find("children"); it != object->end() && it->is_array()) push(*it, mine);
    }
}

// What an object says about itself besides its components, each field checked.
struct ObjectHeader {
    // The initial values are what an object gets for fields its document leaves out. SaveNode
    // relies on this when it omits "active" and "layer".
    std::string name = "GameObject";
    std::string path;
    bool active = true;
    int layer = 0;
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::One();
    // Points into the document's JSON, so a header must not outlive it; null when the object has
    // no "components".
    const Json* components = nullptr;
};

std::vector<float> ReadFloats(const Json& value, std::size_t min, std::size_t max, const std::string& origin,
                              const std::string& place, const char* shape) {
    std::vector<float> out;
    if (value.is_array() && value.size() >= min && value.size() <= max)
        for (auto& n : value)
            if (auto v = FiniteNumber<float>(n)) out.push_back(*v);
    // Elements that did not convert were skipped above, so a short count reveals them: ["a", 2, 3]
    // yields two floats for three elements. The empty test catches values of size zero, such as
    // null or {}, whose counts would otherwise match.
    if (out.size() != value.size() || out.empty())
        Refuse(origin, place, std::string("expected ") + shape + " of numbers, found " + JsonExcerpt(value));
    return out;
}

ObjectHeader ReadHeader(const Json& object, const std::string& prefix, const std::string& origin) {
    if (!object.is_object()) Refuse(origin, prefix, "an object must be a JSON object, found " + JsonExcerpt(object));
    ObjectHeader h;
    if (auto it = object.find("name"); it != object.end()) {
        // The name itself is unreadable here, so "(object)" takes its place in the path of the
        // message.
        if (!it->is_string()) Refuse(origin, Join(prefix, "(object)") + " name", "expected a string, found " + JsonExcerpt(*it));
        h.name = it->get<std::string>();
    }
    h.path = Join(prefix, h.name);
    auto place = [&](const char* field) { return h.path + " " + field; };
    if (auto it = object.find("active"); it != object.end()) {
        if (!it->is_boolean()) Refuse(origin, place("active"), "expected true or false, found " + JsonExcerpt(*it));
        h.active = it->get<bool>();
    }
    if (auto it = object.find("layer"); it != object.end()) {
        auto layer = WholeNumber<int>(*it);
        if (!layer) Refuse(origin, place("layer"), "expected a whole number that fits 32 bits, found " + JsonExcerpt(*it));
        h.layer = *layer;
    }
    auto vec3 = [&](const char* field, Vec3 fallback) {
        auto it = object.find(field);
        if (it == object.end()) return fallback;
        auto v = ReadFloats(*it, 2, 3, origin, place(field), "[x, y] or [x, y, z]");
        // With two numbers z comes from the fallback: position [3, 4] becomes (3, 4, 0), while
        // scale [2, 2] becomes (2, 2, 1) and does not flatten the object.
        return Vec3{v[0], v[1], v.size() > 2 ? v[2] : fallback.z};
    };
    h.position = vec3("position", {});
    h.scale = vec3("scale", Vec3::One());
    if (auto it = object.find("rotation"); it != object.end()) {
        // Three numbers are Euler degrees; four are the quaternion a saved copy writes.
        auto v = ReadFloats(*it, 2, 4, origin, place("rotation"), "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
        // Two numbers are Euler degrees too, with z taken as 0.
        h.rotation = v.size() == 4 ? Quat{v[0], v[1], v[2], v[3]} : Quat::Euler({v[0], v[1], v.size() > 2 ? v[2] : 0});
    }
    if (auto it = object.find("components"); it != object.end()) {
        // Just the list is checked here; its entries are left to ReadComponentType.
        if (!it->is_array()) Refuse(origin, h.path, "\"components\" must be a list");
        h.components = &*it;
    }
    if (auto it = object.find("children"); it != object.end() && !it->is_array())
        Refuse(origin, h.path, "\"children\" must be a list");
    return h;
}

// The registered type of a component entry, its "type" and "enabled" checked.
const ComponentType& ReadComponentType(const Json& comp, const std::string& path, const std::string& origin) {
    // For a value that is not an object the end iterator merely fills the variable; the test below
    // short-circuits before using it.
    auto type = comp.is_object() ? comp.find("type") : comp.end();
    if (!comp.is_object() || type == comp.end() || !type->is_string())
        Refuse(origin, path, "a component needs a \"type\"");
    const ComponentType* registered = ComponentRegistry::Find(type->get<std::string>());
    // The type name also travels in the error's unknownType, so a caller can tell a missing
    // registration from other problems without reading the text.
    if (!registered)
        Refuse(origin, path, "unknown component type '" + type->get<std::string>() + "'", type->get<std::string>());
    if (auto en = comp.find("enabled"); en != comp.end() && !en->is_boolean())
        Refuse(origin, path + " " + registered->name + ".enabled", "expected true or false, found " + JsonExcerpt(*en));
    return *registered;
}

using PathTypes = std::map<std::string, std::set<std::string>>;  // object path -> its component type names

// First pass of Parse. It has to finish before references are checked, because a reference may
// name an object that comes later in the document. Objects that share a path share one set of
// component types.
PathTypes CollectPaths(const Json& roots, const std::string& origin) {
    PathTypes paths;
    WalkObjects(roots, std::string(), [&](const Json& object, const std::string& prefix) {
        ObjectHeader h = ReadHeader(object, prefix, origin);
        // Creates the entry even for an object without components, since its presence is what
        // makes the path a valid reference target.
        auto& types = paths[h.path];
        // Malformed entries are passed over quietly here; the second pass refuses them through
        // ReadComponentType.
        if (h.components)
            for (auto& comp : *h.components)
                if (comp.is_object() && comp.contains("type") && comp["type"].is_string()) types.insert(comp["type"].get<std::string>());
        return h.path;
    });
    return paths;
}

// Needs a value that has a "ref" key. Lenient checking lets a path that names no object pass, as
// well as a component the target lacks, but a component type that is not registered is refused in
// both modes once the path is found.
void CheckReference(const Json& value, const PathTypes& paths, const std::string& origin, const std::string& place, bool strict) {
    auto ref = value.find("ref");
    if (!ref->is_string() || !paths.contains(ref->get<std::string>())) {
        if (strict) Refuse(origin, place, "reference " + JsonExcerpt(*ref) + " does not name an object of this document");
        return;  // reported once, when the template is built
    }
    if (auto comp = value.find("component"); comp != value.end()) {
        if (!comp->is_string() || !ComponentRegistry::Find(comp->get<std::string>()))
            Refuse(origin, place, "reference to unknown component type " + JsonExcerpt(*comp));
        if (!paths.at(ref->get<std::string>()).contains(comp->get<std::string>()) && strict)
            Refuse(origin, place, "the object " + JsonExcerpt(*ref) + " has no component " + JsonExcerpt(*comp));
    }
}

// Every {"ref": ...} anywhere inside a field's value, found without recursion.
void CheckReferences(const Json& value, const PathTypes& paths, const std::string& origin, const std::string& place, bool strict) {
    std::vector<const Json*> pending{&value};
    while (!pending.empty()) {
        const Json& v = *pending.back();
        pending.pop_back();
        // An object with a "ref" key is treated as a reference as a whole; its other members are
        // not searched further.
        if (v.is_object() && v.contains("ref")) {
            CheckReference(v, paths, origin, place, strict);
        } else if (v.is_structured()) {
            for (auto& item : v) pending.push_back(&item);
        }
    }
}

// Second pass of Parse: component types, field names and references. A key that is no field of its
// type costs a warning, not the document, yet references inside its value are still checked.
void CheckObjects(const Json& roots, const PathTypes& paths, const std::string& origin, bool strict) {
    WalkObjects(roots, std::string(), [&](const Json& object, const std::string& prefix) {
        ObjectHeader h = ReadHeader(object, prefix, origin);
        if (!h.components) return h.path;
        for (auto& comp : *h.components) {
            const ComponentType& type = ReadComponentType(comp, h.path, origin);
            for (auto& [key, value] : comp.items()) {
                if (key == "type" || key == "enabled") continue;
                bool known = false;
                for (auto& f : type.fields) known = known || f.name == key;
                if (!known) Log::Warning(Error{origin, h.path, type.name + " has no field '" + key + "'; ignored"}.Text());
                CheckReferences(value, paths, origin, h.path + " " + type.name + "." + key, strict);
            }
        }
        return h.path;
    });
}

// The working state of one instantiation. Its ctx.resolveObject holds a reference back to it, so
// it must stay in place until the deferred fields are filled.
struct Instantiation {
    World& world;
    const std::string& origin;
    std::vector<SceneObject*>* externals;
    std::vector<SceneObject*> created;  // pre-order
    std::vector<SceneObject*> roots;
    LoadContext ctx;

    void Build(const Json& roots, SceneObject* parent) {
        WalkObjects(roots, parent, [&](const Json& object, SceneObject* const& above) {
            // Parse has checked every header already, so no message needs the parent's path here.
            ObjectHeader h = ReadHeader(object, std::string(), origin);
            SceneObject* o = world.CreateObject(h.name, above);
            created.push_back(o);
            // The state equals the given parent just for top-level objects, as the others hang
            // below an object created here. Recording a root at once, before the steps that can
            // throw, lets undo find it.
            if (above == parent) this->roots.push_back(o);
            // Settled before the components are added, so they join an object whose own active
            // flag is already final.
            if (!h.active) o->SetActive(false);
            o->set_layer(h.layer);
            o->set_localPosition(h.position);
            o->set_localRotation(h.rotation);
            o->set_localScale(h.scale);
            if (h.components) AddComponents(*o, *h.components);
            return o;
        });
    }

    void AddComponents(SceneObject& o, const Json& components) {
        std::string path = o.path();
        for (auto& comp : components) {
            const ComponentType& type = ReadComponentType(comp, path, origin);
            auto component = type.create();
            // Done before the component has an owner, when set_enabled merely stores the flag: no
            // hook runs and no world is touched.
            if (auto en = comp.find("enabled"); en != comp.end()) component->set_enabled(en->get<bool>());
            Component* c = o.AddComponent(std::move(component));
            for (auto& field : type.fields) {
                auto value = comp.find(field.name);
                // An absent field keeps the value the component was created with. The fields load
                // in the order the type lists them, not in the document's order.
                if (value == comp.end()) continue;
                // Set before the load, so that a codec's Fail or MissingReference names the right
                // place.
                ctx.objectPath = path;
                ctx.fieldName = type.name + "." + field.name;
                field.load(*c, *value, ctx);
            }
        }
    }

    // Understands three forms: {"node": i} indexes the objects created here, {"external": i} the
    // list of outside objects, and {"ref": "path"} searches by name from the roots. The first two
    // come from SaveObject, and a bad index in them fails even when references are lenient.
    SceneObject* Resolve(const Json& reference) {
        if (!reference.is_object()) ctx.Fail("a reference must be {\"ref\": \"path\"}");
        if (auto node = reference.find("node"); node != reference.end()) {
            auto index = WholeNumber<std::size_t>(*node);
            if (!index || *index >= created.size()) ctx.Fail("reference to a missing node");
            return created[*index];
        }
        if (auto ext = reference.find("external"); ext != reference.end()) {
            auto index = WholeNumber<std::size_t>(*ext);
            if (!externals || !index || *index >= externals->size()) ctx.Fail("reference to a missing outside object");
            return (*externals)[*index];
        }
        auto ref = reference.find("ref");
        if (ref == reference.end() || !ref->is_string()) ctx.Fail("a reference must be {\"ref\": \"path\"}");
        auto path = ref->get<std::string>();
        auto slash = path.find('/');
        // For "Root/A/B" the root name is "Root" and "A/B" goes to Find. Without a slash, npos
        // makes substr take the whole string, and the root itself is the answer.
        std::string rootName = path.substr(0, slash);
        for (auto* root : roots)
            if (root->name() == rootName) {
                SceneObject* found = slash == std::string::npos ? root : root->Find(path.substr(slash + 1));
                // When nothing is found the loop goes on, since another root of the same name may
                // hold the path.
                if (found) return found;
            }
        // Throws when references are strict; otherwise it logs and the field gets null.
        ctx.MissingReference("reference \"" + path + "\" does not name an object of this document");
        return nullptr;
    }
};

// Either answers the new roots or undoes what was built. The externals may be null, in which case
// an {"external": i} reference fails.
Result<std::vector<SceneObject*>, DocumentError> InstantiateDocument(const SceneDocument& doc, World& world, SceneObject* parent,
                                                                     std::vector<SceneObject*>* externals) {
    Instantiation inst{world, doc.origin(), externals, {}, {}, {}};
    inst.ctx.origin = doc.origin();
    inst.ctx.strictReferences = doc.references() == SceneDocument::References::Strict;
    inst.ctx.resolveObject = [&inst](const Json& j) { return inst.Resolve(j); };
    // The roots are destroyed while the batch is still open, and the batch is closed on this path
    // too, so that BeginBatch stays paired with EndBatch.
    auto undo = [&] {
        for (auto* root : inst.roots) world.DestroyImmediate(root);
        world.EndBatch();
    };
    world.BeginBatch();
    try {
        inst.Build(doc.roots(), parent);
        // Runs after Build because a reference may point to an object created later than the
        // field's own. It stays inside the try, since resolving can still raise DocumentFault.
        for (auto& fill : inst.ctx.deferred) fill();
    } catch (const DocumentFault& e) {
        undo();
        return e.error();
    } catch (...) {
        // Other exceptions leave no half-built roots behind either, but are passed on and not
        // turned into an error result.
        undo();
        throw;
    }
    world.EndBatch();
    return inst.roots;
}

// The object and the field being filled ("Root/Child UILabel.text"), as far as there are any.
std::string FieldPlace(const LoadContext& ctx) {
    return ctx.objectPath + (ctx.objectPath.empty() || ctx.fieldName.empty() ? "" : " ") + ctx.fieldName;
}

}  // namespace

void LoadContext::Fail(const std::string& problem) const { throw DocumentFault({{origin, FieldPlace(*this), problem}}); }

void LoadContext::MissingReference(const std::string& problem) const {
    if (strictReferences) Fail(problem);
    Log::Error(Error{origin, FieldPlace(*this), problem + "; left empty"}.Text());
}

// Starts with an empty list and not a null pointer, so a default document can be walked and simply
// yields no objects.
SceneDocument::SceneDocument() : roots_(std::make_shared<const Json>(Json::array())) {}

Result<SceneDocument, DocumentError> SceneDocument::Parse(const std::string& text, const std::string& origin, References references) {
    Json json;
    try {
        json = ParseOrderedJson(text);
    } catch (const JsonParseError& e) {
        return DocumentError({origin, "", std::string("not valid JSON: ") + e.what()});
    }
    Json roots;
    // Both accepted shapes end up as a list of roots: {"objects": [...]} gives its list, and a
    // lone object such as {"name": "A"} becomes [{"name": "A"}]. An empty list is valid.
    if (json.is_object() && json.contains("objects")) roots = std::move(json["objects"]);
    else if (json.is_object()) roots.push_back(std::move(json));
    else return DocumentError({origin, "", "a document must be a JSON object"});
    if (!roots.is_array()) return DocumentError({origin, "", "\"objects\" must be a list"});
    // The checks stop at the first problem, deep in the walk.
    try {
        // CollectPaths is an argument, so it completes first; a bad header anywhere is thus
        // reported before a bad component or reference.
        CheckObjects(roots, CollectPaths(roots, origin), origin, references == References::Strict);
    } catch (const DocumentFault& e) {
        return e.error();
    }
    auto doc = FromJson(std::move(roots), origin);
    // Kept with the document, so Instantiate treats unresolved references the way they were
    // checked.
    doc.references_ = references;
    return doc;
}

// Takes the JSON as it is, without the checks of Parse. The tree is held as shared const data.
SceneDocument SceneDocument::FromJson(Json roots, const std::string& origin) {
    SceneDocument doc;
    doc.roots_ = std::make_shared<const Json>(std::move(roots));
    doc.origin_ = origin;
    return doc;
}

Result<std::vector<SceneObject*>, DocumentError> SceneDocument::Instantiate(World& world, SceneObject* parent) const {
    return InstantiateDocument(*this, world, parent, nullptr);
}

Result<std::shared_ptr<Template>> Template::FromFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    return FromText(*text, file.string());
}

Result<std::shared_ptr<Template>> Template::FromText(const std::string& text, const std::string& origin) {
    // Lenient, so a template with a dangling reference still loads; the reference is logged and
    // left empty when an instance is built.
    auto document = SceneDocument::Parse(text, origin, SceneDocument::References::Lenient);
    if (!document) return document.error();
    // Instantiate answers a single object, which this rule makes possible.
    if (document->roots().size() != 1) return Error{origin, "", "a template has exactly one root object"};
    auto made = std::make_shared<Template>();
    made->document_ = std::move(*document);
    return made;
}

// Builds in the current world. A failure is logged and answered with null, so callers have to
// check.
SceneObject* Template::Instantiate(SceneObject* parent) const {
    auto roots = document_.Instantiate(World::Current(), parent);
    if (!roots) {
        Log::Error(roots.error().Text());
        return nullptr;
    }
    return roots->empty() ? nullptr : roots->front();
}

namespace {

// Pre-order, as the loader creates objects, so that {"node": i} names the same object in both.
std::map<const SceneObject*, int> Number(const SceneObject& top) {
    std::map<const SceneObject*, int> index;
    std::vector<const SceneObject*> pending{&top};
    while (!pending.empty()) {
        const SceneObject* o = pending.back();
        pending.pop_back();
        // Since C++17 the right side of an assignment is evaluated first, so the size is read
        // before the new entry is added: the top object gets 0, the next one 1.
        index[o] = int(index.size());
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            if ((*it)->IsAlive()) pending.push_back(*it);
    }
    return index;
}

// One object without its children.
Json SaveNode(const SceneObject& o, SaveContext& ctx) {
    Json j;
    j["name"] = o.name();
    // Values equal to the defaults of ObjectHeader are left out and come back on reading.
    if (!o.activeSelf()) j["active"] = false;
    if (o.layer() != 0) j["layer"] = o.layer();
    auto p = o.localPosition();
    auto r = o.localRotation();
    auto s = o.localScale();
    j["position"] = Json::array({p.x, p.y, p.z});
    // Four numbers, so ReadHeader takes them as a quaternion and the rotation does not pass
    // through Euler angles.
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
        // Reference fields reach ctx.referenceTo through save, which may add to the list of
        // outside objects.
        for (auto& f : type->fields) cj[f.name] = f.save(*c, ctx);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    return j;
}

// The whole hierarchy, written top-down without recursion: live hierarchies have no depth limit.
Json SaveTree(const SceneObject& top, SaveContext& ctx) {
    Json result;
    // Each entry pairs an object with the place in the result where its JSON belongs, so a child
    // can be written long after its parent.
    std::vector<std::pair<const SceneObject*, Json*>> pending{{&top, &result}};
    while (!pending.empty()) {
        auto [o, slot] = pending.back();
        pending.pop_back();
        *slot = SaveNode(*o, ctx);
        // Added after SaveNode's result is stored, because that assignment replaces the whole
        // slot.
        Json& children = (*slot)["children"] = Json::array();
        std::vector<const SceneObject*> alive;
        for (auto* child : o->children())
            if (child->IsAlive()) alive.push_back(child);
        // The array is sized once, so the slots handed out below stay where they are.
        for (std::size_t i = 0; i < alive.size(); ++i) children.push_back(Json());
        for (std::size_t i = alive.size(); i-- > 0;) pending.emplace_back(alive[i], &children[i]);
    }
    return result;
}

}  // namespace

Json SaveObject(const SceneObject& object, std::vector<SceneObject*>* externals) {
    // Numbered before anything is saved, since a field may refer to an object whose turn comes
    // later.
    std::map<const SceneObject*, int> index = Number(object);
    SaveContext ctx;
    // A target inside the hierarchy becomes its number, so a copy refers to its own objects. One
    // outside becomes its path, or, given a list, an index into it: the first is pushed and
    // written as 0. A target met twice is listed twice, which resolves to the same object.
    ctx.referenceTo = [&](const SceneObject* target) -> Json {
        if (auto it = index.find(target); it != index.end()) return Json{{"node", it->second}};
        if (!externals) return Json{{"ref", target->path()}};
        externals->push_back(const_cast<SceneObject*>(target));
        return Json{{"external", externals->size() - 1}};
    };
    return SaveTree(object, ctx);
}

// References within the hierarchy lead to the copied objects, while those leading outside keep
// their original targets through externals, which SaveObject fills and Resolve reads. The copy is
// made in the original's world; a failure is logged and answered with null.
SceneObject* CloneObject(const SceneObject& original, SceneObject* parent) {
    std::vector<SceneObject*> externals;
    Json saved = Json::array();
    saved.push_back(SaveObject(original, &externals));
    auto doc = SceneDocument::FromJson(std::move(saved), "copy of " + original.path());
    auto roots = InstantiateDocument(doc, original.world(), parent, &externals);
    if (!roots) {
        Log::Error(roots.error().Text());
        return nullptr;
    }
    return roots->empty() ? nullptr : roots->front();
}

}  // namespace prelude
