/*
 * Carries out what a component does through its owner and world: switching on and off, and
 * starting and stopping frame tasks. The enabled flag is stored at once, while the hooks run just
 * for an awoken component on an active object. Tasks go to the world's scheduler with this
 * component as their owner, and named routines are factories that make a fresh task for each
 * start.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace prelude {

Component::~Component() = default;

World& Component::world() const { return owner_->world(); }

const std::string& Component::typeName() const { return ComponentRegistry::NameOf(*this); }

void Component::set_enabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Counted even when no hook runs below; without an owner there is no world to tell.
    if (owner_) ++world().sceneVersion_;
    if (!owner_ || destroying_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (value) {
        // Set before the hook, so that an OnEnable that disables its own component still gets the
        // matching OnDisable.
        enableCalled_ = true;
        OnEnable();
        if (!started_) world().pendingStart_.push_back(this);
    } else if (enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const { return IsAlive() && enabled_ && owner_ && owner_->activeInHierarchy(); }

TaskHandle Component::StartTask(FrameTask task, std::string name) {
    if (!IsAlive() || destroying_ || !owner_->activeInHierarchy()) {
        Log::Error("Frame task " + (name.empty() ? std::string("(unnamed)") : name) + " couldn't be started because the object '" +
                   owner_->name() + "' is inactive or destroyed");
        return nullptr;
    }
    return world().scheduler().Start(std::move(task), this, std::move(name));
}

TaskHandle Component::StartTask(const std::string& routineName) {
    auto it = routines_.find(routineName);
    if (it == routines_.end()) {
        Log::Error("Frame task '" + routineName + "' couldn't be started: no such routine on " + typeName());
        return nullptr;
    }
    return StartTask(it->second(), routineName);
}

void Component::StopTask(const TaskHandle& task) {
    if (task && task->owner.Get() == this) world().scheduler().Stop(task);
}

void Component::StopTask(const std::string& routineName) {
    // Loops over a copy, because ForgetTask erases from tasks_ and would invalidate the iteration
    // if stopping a task led there.
    auto tasks = tasks_;
    for (auto& t : tasks)
        if (t->name == routineName) world().scheduler().Stop(t);
}

void Component::StopAllTasks() {
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& t : tasks) world().scheduler().Stop(t);
}

void Component::RegisterRoutine(const std::string& name, std::function<FrameTask()> routine) {
    routines_[name] = std::move(routine);
}

void Component::ForgetTask(TaskState* task) {
    std::erase_if(tasks_, [&](const TaskHandle& t) { return t.get() == task; });
}

}  // namespace prelude
