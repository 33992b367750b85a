#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace prelude {

class World;

// One tap QA automation makes: on the scene object at `path` ("UI Root/LoginPanel/LoginButton"),
// once it exists and is active, and not before `atSeconds` of game time when that is given.
struct ObjectPress {
    std::string path;
    std::optional<double> atSeconds;
    friend bool operator==(const ObjectPress&, const ObjectPress&) = default;
};

// "PATH" or "PATH@SECONDS" (the last '@' splits, so a path may hold one). An empty path or a time
// that is not a finite number of seconds from 0 on fails with a reason that quotes the text (the
// caller puts the option or file it came from around it).
Result<ObjectPress> ParseObjectPress(std::string_view text);

// Taps named scene objects for QA, each once: every receiver on the object hears
// a press, a release and a click through the toolkit's input delivery, as from a person's finger,
// and the event {"event":"press","path":PATH} tells of it. A tap whose object never showed is a
// warning when the run ends (WarnUnpressed).
class ObjectPressAutomation : public Component {
public:
    std::vector<ObjectPress> presses;

    // On a persistent object of its own, so it watches every scene; one per world.
    static ObjectPressAutomation& Install(World& world, std::vector<ObjectPress> presses);
    static ObjectPressAutomation* Find(World& world);

    // The taps still waiting for their object.
    const std::vector<ObjectPress>& pending() const { return presses; }
    void WarnUnpressed() const;

protected:
    void Update() override;
};

}  // namespace prelude
