#include "framework/services/QualitySettingTest.h"

#include "engine/core/World.h"
#include "framework/net/SaveData_Main.h"
#include "framework/services/QualitySettingManager.h"

namespace prelude {

void QualitySettingTest::Update() {
    const Time& time = world().time();
    // A frame that took no game time (paused, or the very first) has no rate to add.
    if (time.deltaTime <= 0) return;
    frames += 1;
    accum += float(time.timeScale / time.deltaTime);
}

void QualitySettingTest::OnDestroy() {
    if (SaveData_Main::GetQualitySettingTest() == 1) return;
    SaveData_Main::SetQualitySettingTest(1);
    using Level = QualitySettingManager::QualityLevel;
    float average = frames > 0 ? accum / float(frames) : 0;
    Level level = average > 25 ? Level::Fantastic : average > 15 ? Level::Good : Level::Fastest;
    QualitySettingManager::SetQualityLevel(level);
    SaveData_Main::SetQuality(std::string(QualitySettingManager::NameOf(level)));
}

}  // namespace prelude
