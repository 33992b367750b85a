/*
 * Carries out calls, field access and construction on Java objects whose behaviour is written in
 * C++, and reports failures as JavaException with Java-style text. A templated call boxes its
 * arguments as JavaValue, passes through Invoke, and has the boxed result matched against the
 * wanted type, with WrongType as the exit on a mismatch. Each host object guards its method and
 * field maps with one mutex, held for lookups and changes but not while a method runs.
 */
#include "engine/java/JavaObject.h"

#include "engine/java/JavaRuntime.h"

namespace prelude {

const char* JavaErrorKindName(JavaErrorKind kind) {
    switch (kind) {
        case JavaErrorKind::ClassNotFound: return "class not found";
        case JavaErrorKind::MethodNotFound: return "method not found";
        case JavaErrorKind::FieldNotFound: return "field not found";
        case JavaErrorKind::Thrown: return "Java exception";
        case JavaErrorKind::WrongResultType: return "wrong result type";
    }
    return "Java error";
}

JavaException JavaException::Throw(const std::string& exceptionClass, const std::string& message) {
    return JavaException(JavaErrorKind::Thrown, message.empty() ? exceptionClass : exceptionClass + ": " + message);
}

std::string JavaObject::className() const { return object_ ? object_->className() : "null"; }

std::string JavaValue::TypeName() const {
    struct Namer {
        std::string operator()(JavaVoid) const { return "void"; }
        std::string operator()(JavaNull) const { return "null"; }
        std::string operator()(bool) const { return "boolean"; }
        std::string operator()(std::int32_t) const { return "int"; }
        std::string operator()(std::int64_t) const { return "long"; }
        std::string operator()(const std::string&) const { return "String"; }
        // The object's own class name, so an error shows which class came back instead of just "an
        // object".
        std::string operator()(const JavaObject& o) const { return o.className(); }
    };
    return std::visit(Namer{}, value_);
}

void HostObject::Define(const std::string& name, Method method) {
    std::lock_guard lock(mutex_);
    // A new shared_ptr each time, instead of assigning into the old function: an Invoke already
    // running the old method holds its own reference and can finish with it.
    methods_[name] = std::make_shared<Method>(std::move(method));
}

void HostObject::Remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    methods_.erase(name);
}

bool HostObject::HasMethod(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return methods_.count(name) != 0;
}

void HostObject::SetField(const std::string& name, JavaValue value) {
    std::lock_guard lock(mutex_);
    fields_[name] = std::move(value);
}

JavaValue HostObject::Invoke(const std::string& name, const JavaArgs& args) {
    std::shared_ptr<Method> method;
    {
        std::lock_guard lock(mutex_);
        // Taking a share of the function keeps it alive after the lock is released, even if its
        // entry is erased meanwhile.
        if (auto it = methods_.find(name); it != methods_.end()) method = it->second;
    }
    if (!method) NoSuchMethod(name, args);
    // Unlocked: a method may define or remove methods, its own included.
    return (*method)(args);
}

JavaValue HostObject::GetField(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(name);
    if (it == fields_.end())
        throw JavaException(JavaErrorKind::FieldNotFound, "java.lang.NoSuchFieldError: no field " + name + " in class " + className_);
    // The copy is made before the lock is released, so a concurrent SetField can't change it
    // halfway.
    return it->second;
}

void HostObject::NoSuchMethod(const std::string& name, const JavaArgs& args) const {
    std::string signature;
    // An int and a null argument give "int, null", since types are listed and not values.
    for (auto& a : args) signature += (signature.empty() ? "" : ", ") + a.TypeName();
    throw JavaException(JavaErrorKind::MethodNotFound,
                        "java.lang.NoSuchMethodError: no method " + name + "(" + signature + ") in class " + className_);
}

JavaObject HostClass::NewInstance(const JavaArgs& args) {
    // A class registered without a constructor can still serve static calls; only `new` on it
    // fails, as MethodNotFound for "<init>".
    if (!constructor_) NoSuchMethod("<init>", args);
    return JavaObject(constructor_(args));
}

JavaClass::JavaClass(const std::string& name) : class_(JavaRuntime::FindClass(name)) {}

namespace java_detail {

void WrongType(const std::string& owner, const std::string& member, const JavaValue& value, const char* wanted) {
    throw JavaException(JavaErrorKind::WrongResultType,
                        owner + "." + member + " answers " + value.TypeName() + ", where " + wanted + " was expected");
}

}  // namespace java_detail

}  // namespace prelude
