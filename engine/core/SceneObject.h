#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace prelude {

class World;

// A node of the scene graph: name, layer, active flag, transform and components.
class SceneObject : public Object {
public:
    ~SceneObject() override;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date on every change of an active flag or a parent, so asking costs nothing.
    bool activeInHierarchy() const { return activeInHierarchy_ && IsAlive(); }
    void SetActive(bool active);

    // The scene this object belongs to (that of its root); 0 is the persistent set.
    int sceneId() const;
    bool persistent() const { return sceneId() == 0; }

    // Transform.
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    SceneObject* root();
    // Reparents, keeping the local transform (and so moving in the world), at the end of the
    // new parent's children. nullptr makes it a root of the same scene.
    void SetParent(SceneObject* parent);
    int siblingIndex() const;
    // Finds a descendant by a "/"-separated path of child names; "" is this object.
    SceneObject* Find(const std::string& path);
    // The path from the root, names joined by "/".
    std::string path() const;

    Vec3 localPosition() const { return localPosition_; }
    void set_localPosition(Vec3 p) { Set(localPosition_, p); }
    Quat localRotation() const { return localRotation_; }
    void set_localRotation(Quat q) { Set(localRotation_, q); }
    Vec3 localScale() const { return localScale_; }
    void set_localScale(Vec3 s) { Set(localScale_, s); }
    Vec3 position() const;
    void set_position(Vec3 world);
    Quat rotation() const;
    Vec3 lossyScale() const;
    // Local point -> world point.
    Vec3 TransformPoint(Vec3 local) const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (c->IsAlive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (c->IsAlive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // Depth first, this object first, children in order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        std::vector<const SceneObject*> stack{this};
        while (!stack.empty()) {
            const SceneObject* o = stack.back();
            stack.pop_back();
            if (!includeInactive && !o->activeInHierarchy()) continue;
            for (auto& c : o->components_)
                if (c->IsAlive())
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            stack.insert(stack.end(), o->children_.rbegin(), o->children_.rend());
        }
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        auto all = GetComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

private:
    friend class World;
    SceneObject(World& world, std::string name);

    Component* Attach(std::unique_ptr<Component> component);
    // A transform field set; a new value is a change of the scene graph.
    template <class T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        NoteChange();
    }
    void NoteChange();
    // Recomputes the cached activity of this subtree after its active flag or its parent changed.
    void RefreshActivity();
    // This object and its ancestors, the root first.
    std::vector<const SceneObject*> ChainFromRoot() const;
    void Kill() { MarkDead(); }

    World* world_;
    std::string name_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // every activeSelf_ from here up to the root
    int sceneId_ = 0;
    bool pendingDestroy_ = false;
    bool destroying_ = false;  // in a teardown walk: its children leave it all at once
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::One();
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace prelude
