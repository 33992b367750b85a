#include "framework/launcher/SceneLoadUtil.h"

#include "engine/core/World.h"

namespace prelude {

AsyncOperation SceneLoadUtil::LoadScene(const std::string& sceneName) {
    return World::Current().LoadSceneAsync(sceneName);
}

}  // namespace prelude
