#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/json/JsonFwd.h"

namespace prelude {

class Resources;

// Why a scene or template document cannot be used: the file, the place in it and the reason;
// and, when it names a component type that nothing registered (a game module that lacks it), that
// type.
struct DocumentError : Error {
    DocumentError(Error error = {}, std::string unknown = {}) : Error(std::move(error)), unknownType(std::move(unknown)) {}
    std::string unknownType;
};

// How a field codec stops the document read it is part of (LoadContext::Fail). The read that runs
// the codecs catches it and answers its error, so it never passes a document read.
class DocumentFault : public std::runtime_error {
public:
    explicit DocumentFault(DocumentError error) : std::runtime_error(error.Text()), error_(std::move(error)) {}
    const DocumentError& error() const { return error_; }

private:
    DocumentError error_;
};

// What a field needs while a document is being instantiated.
struct LoadContext {
    std::string origin;      // file the document came from
    std::string objectPath;  // object being filled, for messages
    std::string fieldName;
    std::function<SceneObject*(const Json& reference)> resolveObject;  // raises DocumentFault
    std::vector<std::function<void()>> deferred;  // reference fields, filled once every object exists
    bool strictReferences = true;  // false: a reference that does not resolve is logged and left empty
    [[noreturn]] void Fail(const std::string& problem) const;
    // A reference that names nothing usable: fails, or is logged when references are not strict.
    void MissingReference(const std::string& problem) const;
};

// What a field needs while a live hierarchy is written out (for cloning).
struct SaveContext {
    std::function<Json(const SceneObject* target)> referenceTo;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> load;
    std::function<Json(const Component&, SaveContext&)> save;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
};

// Every component type a document can name. Types register once, at start-up, through the
// registration function of their layer.
class ComponentRegistry {
public:
    static void Add(ComponentType type);
    static const ComponentType* Find(const std::string& name);
    static const ComponentType* Find(std::type_index type);
    static const std::string& NameOf(const Component& component);
    static std::vector<std::string> Names();
};

// How a field type reads and writes itself (engine/core/FieldCodecs.h) and a component type's
// field list, declared here so that a component's header can name them.
template <class V, class = void>
struct FieldCodec;
template <class T>
class FieldList;

// The names of an enumeration that documents give by name ("pivot": "TopLeft") as well as by
// number; written by name, so templates stay readable. A specialization lists them in value
// order: template <> struct EnumNames<Pivot> { static constexpr std::array<std::string_view, 9> names{...}; };
template <class E>
struct EnumNames {};
template <class E>
inline constexpr bool kNamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::names; };

}  // namespace prelude
