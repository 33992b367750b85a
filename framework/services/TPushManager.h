#pragma once
#include <optional>
#include <string>

#include "framework/data/Singleton.h"

namespace prelude {

// Push-notification state. This build registers with no push service, so there is never a token.
class TPushManager : public Singleton<TPushManager> {
public:
    bool isInitialized = false;
    std::optional<std::string> registrationID;

    void Init() { isInitialized = true; }
    std::optional<std::string> PushToken() const { return registrationID; }
    bool IsInitialzed() const { return isInitialized; }
};

}  // namespace prelude
