#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "framework/assets/AssetBundleBuildMap.h"
#include "framework/data/Singleton.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {

class TQualitySetting;

// The quality level the stages render at, chosen from the graphics chip's name or from a measured
// frame rate, and the stage camera that goes with it. The engine's own quality settings are left
// alone: stages read the level from here.
class QualitySettingManager : public SingletonN<QualitySettingManager> {
public:
    // The member names appear in resource paths and stored preferences.
    enum class QualityLevel : std::int32_t { Fantastic = 0, Good = 1, Fastest = 2 };
    friend constexpr auto EnumMembers(QualityLevel) {
        return std::to_array<EnumMember<QualityLevel>>(
            {{QualityLevel::Fantastic, "Fantastic"}, {QualityLevel::Good, "Good"}, {QualityLevel::Fastest, "Fastest"}});
    }
    static std::string_view NameOf(QualityLevel level);

    QualityLevel currentQualityLevel = QualityLevel::Fantastic;
    // The scene component that registered a development asset map; a destroyed one reads as none.
    Ref<TQualitySetting> qualitySetting;

    // Chip models by family, matched as parts of the lower-case chip name.
    static const std::vector<std::string> adrenoHigh;
    static const std::vector<std::string> adrenoMid;
    static const std::vector<std::string> maliHigh;
    static const std::vector<std::string> maliMid;
    static const std::vector<std::string> powerVRHigh;
    static const std::vector<std::string> powerVRMid;

    // From the engine's graphics chip name: a high model of its family is Fantastic, a mid one
    // Good, anything else (other families included) Fastest.
    static void SetQualityLevelByGPUSpec();
    static void SetQualityLevel(QualityLevel qualityLevel);
    // A new copy of the current level's stage camera for the callback, whose owner keeps it.
    // Nothing is called when the package has no such camera.
    static void SetStageCamera(const std::function<void(SceneObject*)>& callback);
    // "Camera/StageCamera_Quality_<level>", with "_Town" at Fantastic outside the game's stages.
    static std::string StageCameraPath();
    static QualityLevel LevelForChip(const std::string& graphicsDeviceName);
};

// Registers itself, and with it its development asset map, when it is created; wide screens are
// capped at 1560 × 720.
class TQualitySetting : public Component {
public:
    std::shared_ptr<AssetBundleBuildMap> assetBundleBuildMap;
    static constexpr int kMaxWidth = 1560;
    static constexpr int kCappedHeight = 720;

    static void DescribeFields(auto& f) { f("assetBundleBuildMap", &TQualitySetting::assetBundleBuildMap); }

protected:
    void Awake() override;
};

}  // namespace prelude
