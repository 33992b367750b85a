#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "framework/assets/AssetBundleBuildMap.h"
#include "framework/data/Singleton.h"

namespace prelude {

class TQualitySetting;

// The quality manager, as far as the asset bundle cache needs it: the scene component that
// registered a development asset map. A destroyed component reads as none.
class QualitySettingManager : public SingletonN<QualitySettingManager> {
public:
    Ref<TQualitySetting> qualitySetting;
};

// Registers itself, and with it its development asset map, when it is created; wide screens are
// capped at 1560 × 720.
class TQualitySetting : public Component {
public:
    std::shared_ptr<AssetBundleBuildMap> assetBundleBuildMap;
    static constexpr int kMaxWidth = 1560;
    static constexpr int kCappedHeight = 720;

    static void DescribeFields(FieldList<TQualitySetting>& f) { f("assetBundleBuildMap", &TQualitySetting::assetBundleBuildMap); }

protected:
    void Awake() override;
};

}  // namespace prelude
