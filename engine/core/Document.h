#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"
#include "engine/json/JsonFwd.h"

namespace prelude {

class World;

// A tree of objects with their components and serialized fields, as JSON:
//   {"objects": [ <object>, ... ]}                       a scene
//   <object>                                             a template (one root)
//   <object> = {"name": "...", "active": true, "layer": 0,
//               "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//               "components": [{"type": "TypeName", "enabled": true, "<field>": <value>, ...}],
//               "children": [<object>, ...]}
// References inside a document name an object by its path from a root ("Root/Child") and, for a
// component, its type: {"ref": "Root/Child", "component": "TypeName"}.
class SceneDocument {
public:
    // What a reference that names no object (or no such component) does: a scene fails as a whole;
    // a template is still built with that field empty, and the problem is logged.
    enum class References { Strict, Lenient };

    // A document with no objects.
    SceneDocument();

    // Parses and checks the whole document (structure, component types, that references name
    // existing objects); the error names the origin and the place.
    static Result<SceneDocument, DocumentError> Parse(const std::string& text, const std::string& origin,
                                                      References references = References::Strict);
    static SceneDocument FromJson(Json roots, const std::string& origin);

    // Creates every object (under `parent`, or as roots of the active scene) and returns the roots.
    // On failure nothing created stays.
    Result<std::vector<SceneObject*>, DocumentError> Instantiate(World& world, SceneObject* parent) const;

    const std::string& origin() const { return origin_; }
    // The list of root objects; copies of a document share it, as nothing changes it.
    const Json& roots() const { return *roots_; }
    References references() const { return references_; }

private:
    std::shared_ptr<const Json> roots_;
    std::string origin_;
    References references_ = References::Strict;
};

// An object template: a document with one root, instantiated as often as needed.
class Template : public Resource {
public:
    static std::vector<std::string> Extensions() { return {".json"}; }
    static Result<std::shared_ptr<Template>> FromFile(const std::filesystem::path& file);
    static Result<std::shared_ptr<Template>> FromText(const std::string& text, const std::string& origin);

    // A new copy under `parent` (a root when none); none, with an error log, if it cannot be built.
    SceneObject* Instantiate(SceneObject* parent = nullptr) const;
    const SceneDocument& document() const { return document_; }

private:
    SceneDocument document_;
};

// Writes a live hierarchy as a template document; references out of the hierarchy are kept as
// they are when it is cloned.
Json SaveObject(const SceneObject& object, std::vector<SceneObject*>* externals = nullptr);
// A copy of a live object and everything below it, with references inside it pointing at the copy.
SceneObject* CloneObject(const SceneObject& original, SceneObject* parent = nullptr);

}  // namespace prelude
