#pragma once
#include <array>
#include <string>

#include "engine/core/AsyncOperation.h"

namespace prelude {

// The game's scene table and the one place scene loads start from.
class SceneLoadUtil {
public:
    static constexpr const char* scenePath = "bundle_1/scene.scene/";
    static constexpr std::array<const char*, 8> sceneNames = {
        "1_intro_loading", "2_login", "3_character_select", "4_lobby",
        "5_ingame_loading", "6_ingame", "7_ingame_pvp", "8_max_level_tutorial"};

    // Loads the scene, replacing every loaded scene; done in the next frame.
    static AsyncOperation LoadScene(const std::string& sceneName);
};

}  // namespace prelude
