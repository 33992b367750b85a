#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/java/JavaObject.h"

namespace prelude {

class World;

// One message from Java code to a scene object: the object's name, the method and one string.
struct JavaMessage {
    std::string objectName;
    std::string method;
    std::string argument;
};

// The Java side as the engine sees it: the classes that are loaded, looked up by name, and the
// messages Java code sends to scene objects. Process-wide, like the one VM of an Android app.
class JavaRuntime {
public:
    // Loads a class; a class of the same name is replaced.
    static void RegisterClass(std::shared_ptr<HostClass> hostClass);
    static void UnregisterClass(const std::string& name);
    // Throws JavaException(ClassNotFound).
    static std::shared_ptr<HostClass> FindClass(const std::string& name);
    static bool HasClass(const std::string& name);

    // Queues a message; safe from any thread. Delivered on the main thread in the Messages phase
    // of the next frame of the world it is attached to (see Attach).
    static void SendMessage(std::string objectName, std::string method, std::string argument);
    static std::size_t PendingMessages();

    // Delivers queued messages in `world`'s FramePhase::Messages from now on. Attaching the same
    // world twice changes nothing; attaching another moves delivery there.
    static void Attach(World& world);
    // Delivers every message queued so far, in the order sent. Messages sent while delivering
    // wait for the next delivery, so a handler that answers with a message cannot loop a frame.
    static void DeliverQueued(World& world);
};

}  // namespace prelude
