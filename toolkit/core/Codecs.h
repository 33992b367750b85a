#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/core/ComponentRegistry.h"

namespace prelude {

// What documents may give as a widget's width or height, and as a depth, sorting order or render
// queue: far beyond any screen or dialog stack, yet leaving the layout, drawing and depth
// arithmetic (a dialog adds its depth to every widget's) room to never overflow.
inline constexpr int kDocumentSizeLimit = 1 << 16;
inline constexpr int kDocumentDepthLimit = 1 << 20;

// Toolkit enumerations read from documents by name ("pivot": "TopLeft") or by number, and are
// written by name so templates stay readable. Each enumeration lists its names in value order.
template <class E>
struct EnumNames;

template <class E>
struct NamedEnumCodec {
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

// Field lists of derived widgets name members declared in a base class; this casts the member
// pointer so FieldList<Derived> accepts it.
template <class T, class Base, class V>
void BaseField(FieldList<T>& f, const std::string& name, V Base::*member) {
    f(name, static_cast<V T::*>(member));
}
template <class T, class Base, class V>
void BaseProperty(FieldList<T>& f, const std::string& name, V (Base::*getter)() const, void (Base::*setter)(V)) {
    f.Property(name, static_cast<V (T::*)() const>(getter), static_cast<void (T::*)(V)>(setter));
}

}  // namespace prelude
