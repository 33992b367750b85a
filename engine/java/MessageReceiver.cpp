/*
 * Routes one queued message to the handlers registered for its method on a named scene object.
 * Deliver finds the object, gathers the matching handlers from all its receivers, then runs them
 * in turn with the message's argument.
 */
#include "engine/java/MessageReceiver.h"

#include <exception>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/java/JavaRuntime.h"

namespace prelude {

void MessageReceiver::OnMessage(const std::string& method, Handler handler) { handlers_[method] = std::move(handler); }

void MessageReceiver::Deliver(World& world, const JavaMessage& message) {
    SceneObject* object = world.FindObject(message.objectName);
    if (!object) {
        Log::Error("SendMessage: no active scene object named '" + message.objectName + "' to receive '" + message.method +
                   "'; the message is dropped");
        return;
    }
    // Handlers are copied first: one may destroy its receiver or replace handlers while it runs.
    std::vector<Handler> handlers;
    for (auto* receiver : object->GetComponents<MessageReceiver>())
        if (auto it = receiver->handlers_.find(message.method); it != receiver->handlers_.end()) handlers.push_back(it->second);
    // An object without any receiver and one whose receivers don't know the method both end up
    // here.
    if (handlers.empty()) {
        Log::Error("SendMessage: '" + message.objectName + "' has no receiver for '" + message.method +
                   "'; the message is dropped");
        return;
    }
    for (auto& handler : handlers) {
        // The try is inside the loop so that one receiver's exception doesn't keep the message
        // from the handlers after it.
        try {
            handler(message.argument);
        } catch (const std::exception& e) {
            Log::Error("SendMessage: '" + message.objectName + "." + message.method + "' failed: " + e.what());
        }
    }
}

}  // namespace prelude
