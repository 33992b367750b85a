#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace prelude {

// Music for a scene: its track starts on the component's first frame and plays on after the
// component has gone, until another track or a stop.
class TSoundBGM : public Component {
public:
    std::string soundName;  // an asset key

    static void DescribeFields(FieldList<TSoundBGM>& f) { f("soundName", &TSoundBGM::soundName); }

protected:
    void Start() override;
};

}  // namespace prelude
