/*
 * Chooses a quality level from the graphics chip's name and supplies the stage camera that matches
 * it. The GPU route runs from LevelForChip to SetQualityLevel, which stores the level on the
 * singleton and notifies TelvoSender. StageCameraPath later reads that stored level, so the level
 * has to be set before a camera is requested.
 */
#include "framework/services/QualitySettingManager.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/core/Document.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/services/TelvoSender.h"

namespace prelude {

// Entries here and below have to be lower case, because LevelForChip lowers the chip name before
// searching for them.
const std::vector<std::string> QualitySettingManager::adrenoHigh = {"540", "530", "430", "420", "512"};
const std::vector<std::string> QualitySettingManager::adrenoMid = {"418", "330", "510", "508"};
const std::vector<std::string> QualitySettingManager::maliHigh = {"g72", "g71"};
const std::vector<std::string> QualitySettingManager::maliMid = {"t880"};
const std::vector<std::string> QualitySettingManager::powerVRHigh = {"7xtp"};
const std::vector<std::string> QualitySettingManager::powerVRMid = {"g6200", "g6250"};

// A value outside the enum reads as "Fastest", so the camera path always gets a known level name.
std::string_view QualitySettingManager::NameOf(QualityLevel level) {
    for (const auto& member : EnumMembers(level))
        if (member.value == level) return member.name;
    return "Fastest";
}

// "Adreno (TM) 530" is lowered, matches "adreno" and then "530", giving Fantastic; "Mali-T880"
// finds only a mid model and gives Good.
QualitySettingManager::QualityLevel QualitySettingManager::LevelForChip(const std::string& graphicsDeviceName) {
    std::string name = graphicsDeviceName;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    struct Family {
        const char* word;
        const std::vector<std::string>& high;
        const std::vector<std::string>& mid;
    };
    const Family families[] = {{"adreno", adrenoHigh, adrenoMid}, {"mali", maliHigh, maliMid}, {"powervr", powerVRHigh, powerVRMid}};
    auto names = [&](const std::vector<std::string>& models) {
        return std::any_of(models.begin(), models.end(), [&](const std::string& model) { return name.find(model) != std::string::npos; });
    };
    for (const Family& family : families) {
        if (name.find(family.word) == std::string::npos) continue;
        if (names(family.high)) return QualityLevel::Fantastic;
        if (names(family.mid)) return QualityLevel::Good;
        // The first family word found settles the result, so a model number is never compared with
        // another family's list.
        return QualityLevel::Fastest;
    }
    return QualityLevel::Fastest;
}

void QualitySettingManager::SetQualityLevelByGPUSpec() {
    const std::string& name = World::Current().application().graphicsDeviceName;
    Log::Info(fmt::format("graphicsDeviceName = {0}", name));
    SetQualityLevel(LevelForChip(name));
}

// The level is stored before TelvoSender is told, and the notice goes out even when the level is
// unchanged.
void QualitySettingManager::SetQualityLevel(QualityLevel qualityLevel) {
    Instance()->currentQualityLevel = qualityLevel;
    TelvoSender::QualityChanged();
}

std::string QualitySettingManager::StageCameraPath() {
    QualityLevel level = Instance()->currentQualityLevel;
    std::string path = fmt::format("Camera/StageCamera_Quality_{0}", NameOf(level));
    auto scene = GameData_Main::scene();
    bool inStage = scene == GameData_Main::Scene::InGame || scene == GameData_Main::Scene::MaxLevelTutorial;
    // Only Fantastic has a separate camera outside the stages: there it gives
    // "Camera/StageCamera_Quality_Fantastic_Town", while Good stays
    // "Camera/StageCamera_Quality_Good" everywhere.
    if (level == QualityLevel::Fantastic && !inStage) path += "_Town";
    return path;
}

void QualitySettingManager::SetStageCamera(const std::function<void(SceneObject*)>& callback) {
    auto camera = PrefabLoader::Load(StageCameraPath());
    if (!camera) return;
    // The template's own placement is the camera's: it is not moved to the origin.
    SceneObject* copy = camera->Instantiate();
    if (copy && callback) callback(copy);
}

// The latest component to wake replaces the one registered before. The height is set, not scaled:
// 2340 × 1080 becomes 1560 × 720, and a width of exactly 1560 is left alone.
void TQualitySetting::Awake() {
    QualitySettingManager::Instance()->qualitySetting = this;
    ScreenState& screen = World::Current().screen();
    if (screen.width > kMaxWidth) {
        screen.width = kMaxWidth;
        screen.height = kCappedHeight;
    }
}

}  // namespace prelude
