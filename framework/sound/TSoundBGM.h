#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace prelude {

class World;

// Music for a scene: its track starts on the component's first frame and plays on after the
// component has gone, until another track or a stop. A track that cannot be loaded then (the boot
// road has not read the installed manifest yet) waits for PlayWaitingTracks.
class TSoundBGM : public Component {
public:
    std::string soundName;  // an asset key

    static void DescribeFields(auto& f) { f("soundName", &TSoundBGM::soundName); }

    // Tries again the tracks of the active components whose clip could not be loaded, unless
    // another track has started since; for whoever has just made more bundles loadable.
    static void PlayWaitingTracks(World& world);

protected:
    void Start() override;

private:
    void TryPlay();

    bool waiting_ = false;
};

}  // namespace prelude
