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
