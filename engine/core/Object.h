#pragma once
#include <cstdint>
#include <memory>

namespace prelude {

// Shared by an engine object and every weak reference to it; `alive` drops to false when the
// object is destroyed, which is what makes a destroyed object read as none.
struct ObjectLife {
    bool alive = true;
};

// Base of scene objects and components.
class Object {
public:
    Object() : life_(std::make_shared<ObjectLife>()) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Read from the object itself: the frame loop asks this of every component, and the shared
    // record lives in another allocation.
    bool IsAlive() const { return alive_; }
    const std::shared_ptr<ObjectLife>& life() const { return life_; }
    std::uint64_t instanceId() const { return reinterpret_cast<std::uintptr_t>(life_.get()); }

protected:
    void MarkDead() {
        alive_ = false;
        life_->alive = false;
    }

private:
    std::shared_ptr<ObjectLife> life_;
    bool alive_ = true;
};

// A weak reference to an engine object: reads as none once the object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : object_(object), life_(object ? object->life() : nullptr) {}
    template <class U>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return life_ && life_->alive ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    void Reset() { *this = Ref(); }

private:
    T* object_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace prelude
