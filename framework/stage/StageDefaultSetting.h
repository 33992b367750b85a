#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Resources.h"

namespace prelude {

// The stage's settings asset: a JSON file of the resources, {"actorCamMargin_x": 0, "actorCamMargin_y": 0}
// (vectors as the JSON helper reads them). Nothing in the launcher reads it; the game does.
class StageDefaultSetting : public Resource {
public:
    Vec2 actorCamMargin;

    static std::vector<std::string> Extensions() { return {".json"}; }
    // Fails, naming the file and the field, when it cannot be used.
    static Result<std::shared_ptr<StageDefaultSetting>> FromFile(const std::filesystem::path& file);
    static Result<std::shared_ptr<StageDefaultSetting>> FromText(const std::string& text, const std::string& origin);
};

}  // namespace prelude
