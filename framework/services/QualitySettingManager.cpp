#include "framework/services/QualitySettingManager.h"

#include "engine/core/World.h"

namespace prelude {

void TQualitySetting::Awake() {
    QualitySettingManager::Instance()->qualitySetting = this;
    ScreenState& screen = World::Current().screen();
    if (screen.width > kMaxWidth) {
        screen.width = kMaxWidth;
        screen.height = kCappedHeight;
    }
}

}  // namespace prelude
