#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace prelude {

// Why a call into Java failed. Callers that only log can treat them alike; the kind is there for
// those that must tell a missing method from a failing one.
enum class JavaErrorKind {
    ClassNotFound,    // no class of that name is loaded
    MethodNotFound,   // no method (or constructor) of that name and argument list
    FieldNotFound,    // no field of that name
    Thrown,           // the Java code threw; the text is the exception's class and message
    WrongResultType,  // the method answers another type than the caller asked for
};

const char* JavaErrorKindName(JavaErrorKind kind);

class JavaException : public std::runtime_error {
public:
    JavaException(JavaErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    JavaErrorKind kind() const { return kind_; }

    // What Java code throws: "java.io.FileNotFoundException: /x (No such file or directory)".
    static JavaException Throw(const std::string& exceptionClass, const std::string& message);

private:
    JavaErrorKind kind_;
};

class HostObject;

// A reference to a Java object, or null. Copies refer to the same object.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<HostObject> object) : object_(std::move(object)) {}
    // `new className(args...)`.
    template <class... A>
    static JavaObject New(const std::string& className, A&&... args);

    bool IsNull() const { return !object_; }
    explicit operator bool() const { return bool(object_); }
    // The class name; "null" for a null reference.
    std::string className() const;
    HostObject* host() const { return object_.get(); }
    const std::shared_ptr<HostObject>& shared() const { return object_; }

    // Calls an instance method. R is void, bool, std::int32_t (int), std::int64_t (long),
    // std::string, std::optional<std::string> (a string that may be null) or JavaObject.
    template <class R = void, class... A>
    R Call(const std::string& method, A&&... args) const;
    template <class R>
    R Get(const std::string& field) const;

    friend bool operator==(const JavaObject& a, const JavaObject& b) { return a.object_ == b.object_; }

private:
    std::shared_ptr<HostObject> object_;
};

// A value crossing the bridge. Void is what a method without result answers; Null is a null reference.
struct JavaVoid {
    friend bool operator==(JavaVoid, JavaVoid) { return true; }
};
struct JavaNull {
    friend bool operator==(JavaNull, JavaNull) { return true; }
};

class JavaValue {
public:
    using Storage = std::variant<JavaVoid, JavaNull, bool, std::int32_t, std::int64_t, std::string, JavaObject>;

    JavaValue() = default;
    JavaValue(JavaVoid) {}
    JavaValue(JavaNull v) : value_(v) {}
    JavaValue(std::nullptr_t) : value_(JavaNull{}) {}
    JavaValue(bool v) : value_(v) {}
    JavaValue(std::int32_t v) : value_(v) {}
    JavaValue(std::int64_t v) : value_(v) {}
    JavaValue(std::string v) : value_(std::move(v)) {}
    JavaValue(const char* v) : value_(std::string(v)) {}
    JavaValue(std::optional<std::string> v) {
        if (v) value_ = std::move(*v);
        else value_ = JavaNull{};
    }
    JavaValue(JavaObject v) {
        if (v.IsNull()) value_ = JavaNull{};
        else value_ = std::move(v);
    }

    const Storage& storage() const { return value_; }
    // The Java type name, for messages: "void", "null", "boolean", "int", "long", "String" or the class.
    std::string TypeName() const;

    bool IsVoid() const { return std::holds_alternative<JavaVoid>(value_); }
    bool IsNull() const { return std::holds_alternative<JavaNull>(value_); }
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(value_);
    }
    template <class T>
    const T& As() const {
        return std::get<T>(value_);
    }

    friend bool operator==(const JavaValue& a, const JavaValue& b) { return a.value_ == b.value_; }

private:
    Storage value_;
};

using JavaArgs = std::vector<JavaValue>;

// The Java side of an object: its class name, methods and fields, written in C++. Classes are
// host objects too, whose methods and fields are the static ones.
class HostObject : public std::enable_shared_from_this<HostObject> {
public:
    using Method = std::function<JavaValue(const JavaArgs&)>;

    explicit HostObject(std::string className) : className_(std::move(className)) {}
    virtual ~HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    const std::string& className() const { return className_; }

    // Adds or replaces a method; every overload of a name goes through one function, which
    // checks its own arguments (ExpectArgs).
    void Define(const std::string& name, Method method);
    void Remove(const std::string& name);
    bool HasMethod(const std::string& name) const;
    void SetField(const std::string& name, JavaValue value);

    // Throws JavaException: MethodNotFound / FieldNotFound, or whatever the method throws.
    JavaValue Invoke(const std::string& name, const JavaArgs& args);
    JavaValue GetField(const std::string& name) const;

    // For a method's argument checks: a MethodNotFound error naming this call's signature.
    [[noreturn]] void NoSuchMethod(const std::string& name, const JavaArgs& args) const;

private:
    std::string className_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Method>> methods_;
    std::map<std::string, JavaValue> fields_;
};

// A loaded class: its static methods and fields, and how `new` makes an instance.
class HostClass : public HostObject {
public:
    using Constructor = std::function<std::shared_ptr<HostObject>(const JavaArgs&)>;
    explicit HostClass(std::string name, Constructor constructor = {})
        : HostObject(std::move(name)), constructor_(std::move(constructor)) {}

    JavaObject NewInstance(const JavaArgs& args);

private:
    Constructor constructor_;
};

// Checks a method's arguments against the Java types it takes (bool, std::int32_t, std::int64_t,
// std::string, JavaObject); a mismatch is a MethodNotFound error, as Java resolves overloads by type.
// A null argument matches std::string and JavaObject parameters (and reads as "" / a null object).
template <class... P>
std::tuple<P...> ExpectArgs(const HostObject& self, const std::string& method, const JavaArgs& args);

// A class reached by name, like `Class.forName`. Throws ClassNotFound.
class JavaClass {
public:
    explicit JavaClass(const std::string& name);

    const std::string& name() const { return class_->className(); }
    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args) const;
    template <class R>
    R GetStatic(const std::string& field) const;
    template <class... A>
    JavaObject New(A&&... args) const {
        return class_->NewInstance(JavaArgs{JavaValue(std::forward<A>(args))...});
    }

private:
    std::shared_ptr<HostClass> class_;
};

// ---- implementation ----

namespace java_detail {

[[noreturn]] void WrongType(const std::string& owner, const std::string& member, const JavaValue& value, const char* wanted);

template <class R>
R FromJava(const JavaValue& value, const std::string& owner, const std::string& member) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, bool>) {
        if (!value.Is<bool>()) WrongType(owner, member, value, "boolean");
        return value.As<bool>();
    } else if constexpr (std::is_same_v<R, std::int32_t>) {
        if (!value.Is<std::int32_t>()) WrongType(owner, member, value, "int");
        return value.As<std::int32_t>();
    } else if constexpr (std::is_same_v<R, std::int64_t>) {
        if (!value.Is<std::int64_t>()) WrongType(owner, member, value, "long");
        return value.As<std::int64_t>();
    } else if constexpr (std::is_same_v<R, std::string>) {
        if (!value.Is<std::string>()) WrongType(owner, member, value, "String (not null)");
        return value.As<std::string>();
    } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
        if (value.IsNull()) return std::nullopt;
        if (!value.Is<std::string>()) WrongType(owner, member, value, "String");
        return value.As<std::string>();
    } else if constexpr (std::is_same_v<R, JavaObject>) {
        if (value.IsNull()) return JavaObject();
        if (!value.Is<JavaObject>()) WrongType(owner, member, value, "an object");
        return value.As<JavaObject>();
    } else {
        static_assert(sizeof(R) == 0, "the bridge answers void, bool, int32, int64, string, optional string or JavaObject");
    }
}

template <class P>
P ArgAs(const HostObject& self, const std::string& method, const JavaArgs& args, std::size_t i) {
    const JavaValue& v = args[i];
    if constexpr (std::is_same_v<P, std::string>) {
        if (v.IsNull()) return std::string();
        if (v.Is<std::string>()) return v.As<std::string>();
    } else if constexpr (std::is_same_v<P, JavaObject>) {
        if (v.IsNull()) return JavaObject();
        if (v.Is<JavaObject>()) return v.As<JavaObject>();
    } else if constexpr (std::is_same_v<P, std::int64_t>) {
        if (v.Is<std::int64_t>()) return v.As<std::int64_t>();
        if (v.Is<std::int32_t>()) return v.As<std::int32_t>();  // Java widens int to long
    } else {
        if (v.Is<P>()) return v.As<P>();
    }
    self.NoSuchMethod(method, args);
}

}  // namespace java_detail

template <class... P>
std::tuple<P...> ExpectArgs(const HostObject& self, const std::string& method, const JavaArgs& args) {
    if (args.size() != sizeof...(P)) self.NoSuchMethod(method, args);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<P...>{java_detail::ArgAs<P>(self, method, args, I)...};
    }(std::index_sequence_for<P...>{});
}

template <class... A>
JavaObject JavaObject::New(const std::string& className, A&&... args) {
    return JavaClass(className).New(std::forward<A>(args)...);
}

template <class R, class... A>
R JavaObject::Call(const std::string& method, A&&... args) const {
    if (!object_) throw JavaException::Throw("java.lang.NullPointerException", "call of " + method + " on a null object");
    JavaValue result = object_->Invoke(method, JavaArgs{JavaValue(std::forward<A>(args))...});
    return java_detail::FromJava<R>(result, object_->className(), method);
}

template <class R>
R JavaObject::Get(const std::string& field) const {
    if (!object_) throw JavaException::Throw("java.lang.NullPointerException", "read of " + field + " on a null object");
    return java_detail::FromJava<R>(object_->GetField(field), object_->className(), field);
}

template <class R, class... A>
R JavaClass::CallStatic(const std::string& method, A&&... args) const {
    JavaValue result = class_->Invoke(method, JavaArgs{JavaValue(std::forward<A>(args))...});
    return java_detail::FromJava<R>(result, class_->className(), method);
}

template <class R>
R JavaClass::GetStatic(const std::string& field) const {
    return java_detail::FromJava<R>(class_->GetField(field), class_->className(), field);
}

}  // namespace prelude
