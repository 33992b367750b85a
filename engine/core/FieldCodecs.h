#pragma once
// How each field type reads itself from a document and writes itself back, and the field lists
// built from them. Only what loads or saves documents, and the places where component types
// register, include this; a component's own header needs ComponentRegistry.h alone.
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/json/JsonWriter.h"

namespace prelude {

// Numbers must fit the field as they are: a document value the field cannot hold (1e300 or 2^40
// for an int, 1e300 for a float, 2.5 for a whole number) is an error rather than a wrapped value.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> || (std::is_enum_v<V> && !kNamedEnum<V>)>> {
    static void Load(V& out, const Json& j, LoadContext& ctx) {
        if constexpr (std::is_same_v<V, bool>) {
            if (!j.is_boolean()) ctx.Fail("expected true or false, found " + JsonExcerpt(j));
            out = j.get<bool>();
        } else if constexpr (std::is_enum_v<V>) {
            auto v = WholeNumber<std::underlying_type_t<V>>(j);
            if (!v) ctx.Fail("expected a whole number, found " + JsonExcerpt(j));
            out = static_cast<V>(*v);
        } else if constexpr (std::is_integral_v<V>) {
            auto v = WholeNumber<V>(j);
            if (!v)
                ctx.Fail("expected a whole number from " + std::to_string(std::numeric_limits<V>::min()) + " to " +
                         std::to_string(std::numeric_limits<V>::max()) + ", found " + JsonExcerpt(j));
            out = *v;
        } else {
            auto v = FiniteNumber<V>(j);
            if (!v) ctx.Fail("expected a number that fits a " + std::string(sizeof(V) == 4 ? "float" : "double") + ", found " + JsonExcerpt(j));
            out = *v;
        }
    }
    static Json Save(const V& v, SaveContext&) {
        if constexpr (std::is_enum_v<V>) return static_cast<std::int64_t>(v);
        else return v;
    }
};

template <>
struct FieldCodec<std::string> {
    static void Load(std::string& out, const Json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.Fail("expected a string, found " + JsonExcerpt(j));
        out = j.get<std::string>();
    }
    static Json Save(const std::string& v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<Vec2> {
    static void Load(Vec2& out, const Json& j, LoadContext& ctx);
    static Json Save(const Vec2& v, SaveContext&) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static void Load(Vec3& out, const Json& j, LoadContext& ctx);
    static Json Save(const Vec3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
};
// Colours as [r, g, b, a] in 0..1 or as "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static void Load(Color& out, const Json& j, LoadContext& ctx);
    static Json Save(const Color& v, SaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};

// A reference to a scene object of the same document, {"ref": "Root/Child/Grandchild"}, or to a
// component of one, {"ref": "Root/Child", "component": "TypeName"}; null for none. The reference is
// resolved once every object exists, while the document (which `j` belongs to) is still there.
template <class R>
struct FieldCodec<Ref<R>, std::enable_if_t<std::is_same_v<R, SceneObject> || std::is_base_of_v<Component, R>>> {
    static void Load(Ref<R>& out, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        std::string where = ctx.objectPath, field = ctx.fieldName;
        ctx.deferred.push_back([&out, &j, &ctx, where, field] {
            ctx.objectPath = where;
            ctx.fieldName = field;
            out = Resolve(ctx.resolveObject(j), ctx);
        });
    }
    static Json Save(const Ref<R>& v, SaveContext& ctx) {
        if (!v) return Json();
        if constexpr (std::is_same_v<R, SceneObject>) return ctx.referenceTo(v.Get());
        else return ctx.referenceTo(v->sceneObject());
    }

private:
    static R* Resolve(SceneObject* target, LoadContext& ctx) {
        if constexpr (std::is_same_v<R, SceneObject>) {
            return target;
        } else {
            R* component = target ? target->GetComponent<R>() : nullptr;
            if (target && !component) ctx.MissingReference("the object '" + target->path() + "' has no component of the referenced type");
            return component;
        }
    }
};

// Enumerations with EnumNames are read by name or by number and written by name.
template <class E>
struct FieldCodec<E, std::enable_if_t<kNamedEnum<E>>> {
    static void Load(E& out, const Json& j, LoadContext& ctx) {
        const auto& names = EnumNames<E>::names;
        if (j.is_number_integer()) {
            auto v = j.get<std::int64_t>();
            if (v < 0 || v >= std::int64_t(names.size())) ctx.Fail("value " + JsonExcerpt(j) + " is out of range");
            out = static_cast<E>(v);
            return;
        }
        if (j.is_string()) {
            auto s = j.get<std::string>();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == s) {
                    out = static_cast<E>(i);
                    return;
                }
        }
        std::string choices;
        for (auto n : names) choices += (choices.empty() ? "" : ", ") + std::string(n);
        ctx.Fail("expected one of " + choices);
    }
    static Json Save(const E& v, SaveContext&) {
        const auto& names = EnumNames<E>::names;
        auto i = static_cast<std::size_t>(v);
        return i < names.size() ? Json(std::string(names[i])) : Json(std::int64_t(i));
    }
};

// One field read outside a document (a material's colour): the codec's refusal as a Result.
template <class V>
Result<void> ReadField(V& out, const Json& j, LoadContext& ctx) {
    try {
        FieldCodec<V>::Load(out, j, ctx);
    } catch (const DocumentFault& e) {
        return e.error();
    }
    return {};
}

// Loaded resources (templates, textures, fonts …): a path in the built-in resources without extension.
// A missing resource leaves the field empty and logs; the rest of the document still loads.
template <class R>
struct FieldCodec<std::shared_ptr<R>> {
    static void Load(std::shared_ptr<R>& out, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        if (!j.is_string()) ctx.Fail("expected a resource path, found " + j.dump());
        const std::string& path = j.get_ref<const std::string&>();
        auto loaded = CurrentResources().Read<R>(path);
        out = loaded.value_or(nullptr);
        // A file that is there but cannot be used is a fault of the package, unlike one that is not
        // there (yet): it fails a scene as a dangling reference does.
        if (!loaded) ctx.MissingReference("resource '" + path + "' cannot be used: " + loaded.error().Text());
        else if (!out) Log::Error("Resource '" + path + "' is missing (" + ctx.origin + ": " + ctx.objectPath + ", field " + ctx.fieldName + ")");
    }
    static Json Save(const std::shared_ptr<R>& v, SaveContext&) { return v ? Json(v->resourcePath()) : Json(); }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void Load(std::vector<V>& out, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) ctx.Fail("expected a list");
        out.clear();
        out.reserve(j.size());
        for (auto& item : j) FieldCodec<V>::Load(out.emplace_back(), item, ctx);
    }
    static Json Save(const std::vector<V>& v, SaveContext& ctx) {
        Json a = Json::array();
        for (auto& item : v) a.push_back(FieldCodec<V>::Save(item, ctx));
        return a;
    }
};

// Field types whose value is filled once every object of the document exists.
template <class V>
inline constexpr bool kResolvedLater = false;
template <class R>
inline constexpr bool kResolvedLater<Ref<R>> = true;
template <class R>
inline constexpr bool kResolvedLater<std::vector<Ref<R>>> = true;

// The declarative field list of a component type:
//   static void DescribeFields(auto& f) { f("speed", &Foo::speed)("target", &Foo::target); }
// (`f` is a FieldList<Foo>; taken as `auto&`, the list and the codecs are only compiled where the
// type registers, and the component's header can leave them out.)
// A member whose setter checks or clamps binds through it, so a document gets the same checks as
// code: f("fontSize", &Foo::fontSize_, &Foo::set_fontSize). A member that documents may only set
// within bounds: f.Within("width", &Foo::width_, 0, 65536).
template <class T>
class FieldList {
public:
    explicit FieldList(std::vector<FieldInfo>& fields) : fields_(fields) {}

    template <class V>
    FieldList& operator()(const std::string& name, V T::*member) {
        return Add(name, [member](Component& c, const Json& j, LoadContext& ctx) {
            FieldCodec<V>::Load(static_cast<T&>(c).*member, j, ctx);
        }, SaveMember(member));
    }

    // Loaded through the setter, saved from the member.
    template <class V, class S>
    FieldList& operator()(const std::string& name, V T::*member, void (T::*setter)(S)) {
        return Add(name, LoadThrough(setter), SaveMember(member));
    }

    // A field behind a getter and a setter, for values whose change must do something.
    template <class V, class S>
    FieldList& Property(const std::string& name, V (T::*getter)() const, void (T::*setter)(S)) {
        return Add(name, LoadThrough(setter), [getter](const Component& c, SaveContext& ctx) {
            return FieldCodec<std::remove_cvref_t<V>>::Save((static_cast<const T&>(c).*getter)(), ctx);
        });
    }

    // A value outside [min, max] is an error naming the field.
    template <class V>
    FieldList& Within(const std::string& name, V T::*member, V min, V max) {
        return Add(name, [member, min, max](Component& c, const Json& j, LoadContext& ctx) {
            V value{};
            FieldCodec<V>::Load(value, j, ctx);
            if (value < min || value > max)
                ctx.Fail("expected a value from " + std::to_string(min) + " to " + std::to_string(max) + ", found " + JsonExcerpt(j));
            static_cast<T&>(c).*member = value;
        }, SaveMember(member));
    }

private:
    using Load = std::function<void(Component&, const Json&, LoadContext&)>;
    using Save = std::function<Json(const Component&, SaveContext&)>;

    FieldList& Add(const std::string& name, Load load, Save save) {
        fields_.push_back({name, std::move(load), std::move(save)});
        return *this;
    }
    template <class V>
    static Save SaveMember(V T::*member) {
        return [member](const Component& c, SaveContext& ctx) { return FieldCodec<V>::Save(static_cast<const T&>(c).*member, ctx); };
    }
    template <class S>
    static Load LoadThrough(void (T::*setter)(S)) {
        // A reference is filled once every object exists, long after a setter would have run.
        static_assert(!kResolvedLater<std::remove_cvref_t<S>>, "references bind to their member, not through a setter");
        return [setter](Component& c, const Json& j, LoadContext& ctx) {
            std::remove_cvref_t<S> value{};
            FieldCodec<std::remove_cvref_t<S>>::Load(value, j, ctx);
            (static_cast<T&>(c).*setter)(std::move(value));
        };
    }

    std::vector<FieldInfo>& fields_;
};

// Registers T under `name`; T has a default constructor and, optionally, a static DescribeFields.
template <class T>
void RegisterComponent(const std::string& name) {
    ComponentType type;
    type.name = name;
    type.type = typeid(T);
    type.create = [] { return std::make_unique<T>(); };
    FieldList<T> list(type.fields);
    if constexpr (requires { T::DescribeFields(list); }) T::DescribeFields(list);
    ComponentRegistry::Add(std::move(type));
}

}  // namespace prelude
