/*
 * Implements the scene graph node: activity, parenting, lookup by path and transforms. Each node
 * stores local values and a cached activity flag; world transforms are computed on demand by
 * walking the parent links. Changes to activity, parent or local transform bump a version counter
 * in the world, and activity changes are also passed to the world. The cached flags must be
 * refreshed after any change of an active flag or a parent, before they are read again.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/core/World.h"

namespace prelude {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::NoteChange() { ++world_->sceneVersion_; }

// Deactivate is called while the subtree still counts as active, and Activate once it does again.
// Under an inactive parent only the object's own flag changes, and the world is told of neither.
void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || !IsAlive()) return;
    NoteChange();
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    if (!active && parentActive) world_->Deactivate(this);
    activeSelf_ = active;
    RefreshActivity();
    if (active && parentActive) world_->Activate(this);
}

void SceneObject::RefreshActivity() {
    bool active = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (active == activeInHierarchy_) return;
    activeInHierarchy_ = active;
    // Below an object whose activity did not change, nothing changes either.
    std::vector<SceneObject*> stack(children_.begin(), children_.end());
    // Parents are updated before their children are pushed, so the parent flag read here is
    // already current. If A is switched off, its active child B flips and B's children are
    // visited; a child C that was off already stays as it is and its subtree is skipped.
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->IsAlive()) continue;  // left in a dying parent's list, already detached
        bool a = o->activeSelf_ && o->parent_->activeInHierarchy_;
        if (a == o->activeInHierarchy_) continue;
        o->activeInHierarchy_ = a;
        stack.insert(stack.end(), o->children_.begin(), o->children_.end());
    }
}

// Only the root's field counts; the one stored in a child may be out of date.
int SceneObject::sceneId() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->sceneId_;
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_ || parent == this) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    NoteChange();
    bool wasActive = activeInHierarchy();
    // Must be read before the parent link changes. For a child whose own field is 0 under a root
    // in scene 3, this gives 3, which is stored below if the object becomes a root itself.
    int scene = sceneId();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    else sceneId_ = scene;
    RefreshActivity();
    bool isActive = activeInHierarchy();
    // Moving between two active parents, or two inactive ones, calls neither.
    if (wasActive && !isActive) {
        world_->Deactivate(this);
    } else if (!wasActive && isActive) {
        world_->Activate(this);
    }
}

int SceneObject::siblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return int(it - parent_->children_.begin());
}

// Takes the first living child of each name and does not go back: if the first "A" has no "B",
// "A/B" gives null even when a second "A" has one. A trailing slash is ignored, so "A/" finds A.
SceneObject* SceneObject::Find(const std::string& path) {
    SceneObject* node = this;
    std::size_t start = 0;
    while (node && start < path.size()) {
        auto end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        SceneObject* next = nullptr;
        for (auto* child : node->children_)
            if (child->IsAlive() && child->name_ == part) {
                next = child;
                break;
            }
        node = next;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return node;
}

std::vector<const SceneObject*> SceneObject::ChainFromRoot() const {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = this; o; o = o->parent_) chain.push_back(o);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::string SceneObject::path() const {
    std::string out;
    for (const SceneObject* o : ChainFromRoot()) {
        // Only the root has no parent, so the path starts without a slash.
        if (o->parent_) out += '/';
        out += o->name_;
    }
    return out;
}

namespace {

// Calls `visit` on the object's chain, the root first. World transforms are asked for on hot paths
// (placing a sound on every play), so ordinary depths are walked without allocating.
template <class Visit>
void VisitFromRoot(const SceneObject* object, Visit&& visit) {
    std::array<const SceneObject*, 64> near;
    std::size_t n = 0;
    const SceneObject* o = object;
    for (; o && n < near.size(); o = o->parent()) near[n++] = o;
    // Deeper chains spill over. With 70 nodes, `near` holds the object and its 63 closest
    // ancestors and `far` the 6 above them; `far` is visited from its end, which is the root, and
    // then `near` from its end down to the object.
    if (o) {
        std::vector<const SceneObject*> far;
        for (; o; o = o->parent()) far.push_back(o);
        for (auto it = far.rbegin(); it != far.rend(); ++it) visit(**it);
    }
    while (n > 0) visit(*near[--n]);
}

}  // namespace

// Composed from the root down, in the same order as the transform chain itself.
Quat SceneObject::rotation() const {
    std::optional<Quat> q;
    VisitFromRoot(this, [&](const SceneObject& o) { q = q ? *q * o.localRotation_ : o.localRotation_; });
    // Always set, because the chain contains at least this object.
    return *q;
}

// The product of the scales along the chain, so 2 above 3 gives 6; rotations between the levels do
// not enter it.
Vec3 SceneObject::lossyScale() const {
    std::optional<Vec3> s;
    VisitFromRoot(this, [&](const SceneObject& o) { s = s ? *s * o.localScale_ : o.localScale_; });
    return *s;
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
    // Each level scales, rotates, then moves, from this object up to the root. Without rotation, x
    // = 1 under scale 2 and position 5 becomes 7.
    for (const SceneObject* o = this; o; o = o->parent_) local = o->localPosition_ + o->localRotation_.Rotate(local * o->localScale_);
    return local;
}

Vec3 SceneObject::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void SceneObject::set_position(Vec3 world) {
    if (!parent_) {
        set_localPosition(world);
        return;
    }
    // Invert the parent's transform: undo its position, rotation, then scale.
    Vec3 rel = world - parent_->position();
    Quat r = parent_->rotation();
    // The conjugate, which is the inverse only for a rotation of unit length.
    Quat inv{-r.x, -r.y, -r.z, r.w};
    Vec3 local = inv.Rotate(rel);
    Vec3 s = parent_->lossyScale();
    // On an axis the parent scales to zero there is nothing to divide by, so the local value
    // becomes 0.
    set_localPosition({s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0});
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->owner_ = this;
    components_.push_back(std::move(component));
    // Told last, when the component already has its owner and its place in the list. The raw
    // pointer stays valid as the list grows, since the list holds pointers.
    world_->ComponentAdded(raw);
    return raw;
}

}  // namespace prelude
