#include "engine/java/JavaRuntime.h"

#include <deque>
#include <map>
#include <mutex>

#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/java/MessageReceiver.h"

namespace prelude {
namespace {

struct RuntimeState {
    std::mutex classesMutex;
    std::map<std::string, std::shared_ptr<HostClass>> classes;

    std::mutex messagesMutex;
    std::deque<JavaMessage> messages;

    // Main thread only.
    World* attached = nullptr;
};

RuntimeState& State() {
    static RuntimeState state;
    return state;
}

StaticReset reset([] {
    auto& s = State();
    {
        std::lock_guard lock(s.classesMutex);
        s.classes.clear();
    }
    {
        std::lock_guard lock(s.messagesMutex);
        s.messages.clear();
    }
    // The world that held the hook is gone or about to be reset by its owner; its hook list is not ours.
    s.attached = nullptr;
});

}  // namespace

void JavaRuntime::RegisterClass(std::shared_ptr<HostClass> hostClass) {
    auto& s = State();
    std::lock_guard lock(s.classesMutex);
    // The move only happens inside the assignment, after className() has been read for the key, so
    // the pointer is still set at that point.
    s.classes[hostClass->className()] = std::move(hostClass);
}

void JavaRuntime::UnregisterClass(const std::string& name) {
    auto& s = State();
    std::lock_guard lock(s.classesMutex);
    s.classes.erase(name);
}

std::shared_ptr<HostClass> JavaRuntime::FindClass(const std::string& name) {
    auto& s = State();
    std::lock_guard lock(s.classesMutex);
    auto it = s.classes.find(name);
    if (it == s.classes.end()) throw JavaException(JavaErrorKind::ClassNotFound, "java.lang.ClassNotFoundException: " + name);
    // The caller shares ownership, so a JavaClass already made goes on working after its name is
    // unregistered or replaced.
    return it->second;
}

bool JavaRuntime::HasClass(const std::string& name) {
    auto& s = State();
    std::lock_guard lock(s.classesMutex);
    return s.classes.count(name) != 0;
}

void JavaRuntime::SendMessage(std::string objectName, std::string method, std::string argument) {
    auto& s = State();
    std::lock_guard lock(s.messagesMutex);
    s.messages.push_back({std::move(objectName), std::move(method), std::move(argument)});
}

std::size_t JavaRuntime::PendingMessages() {
    auto& s = State();
    std::lock_guard lock(s.messagesMutex);
    return s.messages.size();
}

void JavaRuntime::Attach(World& world) {
    auto& s = State();
    // Without this return, each repeated attach would add one more hook to the same world.
    if (s.attached == &world) return;
    s.attached = &world;
    // A hook left in a world that was attached before goes quiet rather than being removed: that
    // world may already be gone.
    world.AddFrameHook(FramePhase::Messages, [&world] {
        // The check is made every frame against the current attachment, so once another world is
        // attached this hook does nothing.
        if (State().attached == &world) DeliverQueued(world);
    });
}

void JavaRuntime::DeliverQueued(World& world) {
    auto& s = State();
    {
        // Even an empty deque takes memory: a frame with no message makes none.
        std::lock_guard lock(s.messagesMutex);
        if (s.messages.empty()) return;
    }
    std::deque<JavaMessage> batch;
    {
        std::lock_guard lock(s.messagesMutex);
        batch.swap(s.messages);
    }
    for (auto& message : batch) MessageReceiver::Deliver(world, message);
}

}  // namespace prelude
