/*
 * Reads the stage setting from JSON, turning parse failures into an Error instead of an exception.
 * FromFile reads the text, up to a size limit, and hands it to FromText with the path as origin.
 */
#include "framework/stage/StageDefaultSetting.h"

#include "engine/core/RegularFile.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {

Result<std::shared_ptr<StageDefaultSetting>> StageDefaultSetting::FromFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    return FromText(*text, file.string());
}

Result<std::shared_ptr<StageDefaultSetting>> StageDefaultSetting::FromText(const std::string& text, const std::string& origin) {
    try {
        JsonValue json = JsonValue::Parse(text);
        if (!json.IsObject()) throw JsonTypeError("the setting is not a JSON object");
        auto setting = std::make_shared<StageDefaultSetting>();
        // The zero vector is the fallback when the margin is absent.
        TJsonHelper::Get(json, "actorCamMargin", setting->actorCamMargin, Vec2{});
        return setting;
    } catch (const JsonError& e) {
        return Error{origin, "", e.what()};
    }
}

}  // namespace prelude
