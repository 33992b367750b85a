#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/FrameTask.h"
#include "engine/core/Object.h"

namespace prelude {

class SceneObject;
class World;

// Behaviour attached to a scene object. Hooks, in the order the engine calls them:
// Awake (created, once the object is active), OnEnable, Start (first frame), FixedUpdate / Update /
// LateUpdate (every frame while enabled and active), OnDisable, OnDestroy.
class Component : public Object {
public:
    ~Component() override;

    SceneObject* sceneObject() const { return owner_; }
    World& world() const;
    // The registered type name (the name used in scene documents), or "" for unregistered types.
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    bool isActiveAndEnabled() const;

    // Frame tasks run on this component: they stop when it is destroyed or its object is
    // deactivated. Disabling the component leaves them running.
    TaskHandle StartTask(FrameTask task, std::string name = {});
    // Starts a routine registered under this name; none (and an error log) if there is none.
    TaskHandle StartTask(const std::string& routineName);
    void StopTask(const TaskHandle& task);
    void StopTask(const std::string& routineName);
    void StopAllTasks();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    void RegisterRoutine(const std::string& name, std::function<FrameTask()> routine);

private:
    friend class SceneObject;
    friend class World;
    friend class Scheduler;

    void ForgetTask(TaskState* task);

    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool destroying_ = false;
    std::vector<TaskHandle> tasks_;
    std::unordered_map<std::string, std::function<FrameTask()>> routines_;
};

}  // namespace prelude
