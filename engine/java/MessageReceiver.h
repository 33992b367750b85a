#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/Component.h"

namespace prelude {

class World;
struct JavaMessage;

// A component that receives messages by method name, the way Java code addresses a scene object:
// the object by name, then every receiver on it that handles the method.
class MessageReceiver : public Component {
public:
    using Handler = std::function<void(const std::string& argument)>;

    // Adds or replaces the handler of `method`.
    void OnMessage(const std::string& method, Handler handler);
    bool HandlesMessage(const std::string& method) const { return handlers_.count(method) != 0; }

    // Delivers one message: to every receiver of the first active object with that name that
    // handles the method. A missing object or method, and a handler that throws, are logged at
    // error level and the message is dropped; the caller goes on with the next one.
    static void Deliver(World& world, const JavaMessage& message);

private:
    std::map<std::string, Handler> handlers_;
};

}  // namespace prelude
