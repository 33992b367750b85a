/*
 * Saves a frame rate and applies it to the current world's application, which must therefore
 * exist.
 */
#include "framework/services/SettingUtil.h"

#include "engine/core/World.h"
#include "framework/net/SaveData_Main.h"

namespace prelude {

void SettingUtil::SetFrameRate(std::int32_t fps) {
    SaveData_Main::SetFPS(fps);
    auto& app = World::Current().application();
    app.vSyncCount = 0;
    app.targetFrameRate = fps;
}

}  // namespace prelude
