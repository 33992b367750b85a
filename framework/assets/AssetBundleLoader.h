#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"
#include "framework/data/Singleton.h"

namespace prelude {

// Prepares the bundle manager for one bundle version folder: its base address on the content
// server and that folder's snapshot. A version already prepared is not fetched again.
class AssetBundleLoader : public Singleton<AssetBundleLoader> {
public:
    enum class PreLoadStatus { START_LOADING = 0, LOAD_MANIFEST = 1, LOAD_BUNDLE = 2, FINISH_LOADING = 3 };

    std::string currentVersion;
    std::string lastBundle;
    bool isInit = false;

    FrameTask InitBundle(std::string version);
};

// Places the object template at `abPath` under `root` when it is created.
class AssetBundleGoLoader : public Component {
public:
    std::string abPath;
    Ref<SceneObject> root;

    static void DescribeFields(auto& f) { f("abPath", &AssetBundleGoLoader::abPath)("root", &AssetBundleGoLoader::root); }

protected:
    void Awake() override;
};

}  // namespace prelude
