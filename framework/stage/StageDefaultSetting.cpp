/*
 * Loads the stage settings in two steps: FromFile reads the text and FromText parses it into a new
 * object. Unreadable files and JSON errors end in a log line and a null result, so callers must
 * test the pointer.
 */
#include "framework/stage/StageDefaultSetting.h"

#include "engine/core/Log.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {

std::shared_ptr<StageDefaultSetting> StageDefaultSetting::FromFile(const std::filesystem::path& file) {
    auto text = ReadTextFile(file);
    if (!text) {
        Log::Error("StageDefaultSetting: cannot read " + file.string());
        return nullptr;
    }
    return FromText(*text, file.string());
}

std::shared_ptr<StageDefaultSetting> StageDefaultSetting::FromText(const std::string& text, const std::string& origin) {
    try {
        JsonValue json = JsonValue::Parse(text);
        // Thrown so that a wrong top-level type shares the log line and null result below.
        if (!json.IsObject()) throw JsonTypeError("the setting is not a JSON object");
        auto setting = std::make_shared<StageDefaultSetting>();
        TJsonHelper::Get(json, "actorCamMargin", setting->actorCamMargin, Vec2{});
        return setting;
    } catch (const JsonError& e) {
        Log::Error("StageDefaultSetting: " + origin + ": " + e.what());
        return nullptr;
    }
}

}  // namespace prelude
