#pragma once
#include <string>

#include "framework/data/Singleton.h"

namespace prelude {

// Runs frame tasks for code that is not a component (static caches, loaders, fades), on a
// persistent object, so they keep running across scene changes. Refuses once the app quits.
class TService : public Singleton<TService> {
public:
    static bool lobbyTestMode;  // kept for the game module; nothing here reads it

    static TaskHandle Run(FrameTask iterationResult);
    // Starts a routine registered on the instance under this name.
    static TaskHandle Run(const std::string& iterationResult);
    static void Stop(const TaskHandle& iterationResult);
    static void Stop(const std::string& iterationResult);

protected:
    void OnDestroy() override;
};

}  // namespace prelude
