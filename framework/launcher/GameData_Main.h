#pragma once
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace prelude {

// The current and previous scene, the UI roots and the content open version, filled by the
// launcher and read by the UI framework and the game module.
class GameData_Main {
public:
    enum class Scene : std::int32_t {
        Loading = 0, Login = 1, CharacterSelect = 2, Lobby = 3, InGame = 4, MaxLevelTutorial = 5,
        DreamLand = 6, Scene6 = 7, Scene7 = 8, Scene8 = 9, Scene9 = 10, Scene10 = 11,
    };

    static Scene _prevScene;
    static Scene _scene;
    static Ref<SceneObject> inGameUIRoot;
    static Ref<SceneObject> lobbyUIRoot;
    static std::int32_t contentsOpenVersion;
    static Ref<SceneObject> currentUI;
    static Ref<SceneObject> _uiRoot;

    static Scene scene() { return _scene; }
    static void set_scene(Scene value) {
        _prevScene = _scene;
        _scene = value;
    }
    static Scene prevScene() { return _prevScene; }
    static bool IsTownForAnim() { return _scene == Scene::Lobby || _scene == Scene::DreamLand; }
    static SceneObject* uiRoot();
};

}  // namespace prelude
