/*
 * Holds the launcher's shared scene and UI state, restores its starting values through a
 * registered reset, and looks up the UI root only when asked.
 */
#include "framework/launcher/GameData_Main.h"

#include "engine/core/StaticState.h"
#include "engine/core/World.h"

namespace prelude {

GameData_Main::Scene GameData_Main::_prevScene = GameData_Main::Scene::Loading;
GameData_Main::Scene GameData_Main::_scene = GameData_Main::Scene::InGame;
Ref<SceneObject> GameData_Main::inGameUIRoot;
Ref<SceneObject> GameData_Main::lobbyUIRoot;
std::int32_t GameData_Main::contentsOpenVersion = 0;
Ref<SceneObject> GameData_Main::currentUI;
Ref<SceneObject> GameData_Main::_uiRoot;

namespace {
// Repeats the initial values above, so a changed default must be changed in both places.
StaticReset reset([] {
    GameData_Main::_prevScene = GameData_Main::Scene::Loading;
    GameData_Main::_scene = GameData_Main::Scene::InGame;
    GameData_Main::inGameUIRoot = nullptr;
    GameData_Main::lobbyUIRoot = nullptr;
    GameData_Main::contentsOpenVersion = 0;
    GameData_Main::currentUI = nullptr;
    GameData_Main::_uiRoot = nullptr;
});
}  // namespace

SceneObject* GameData_Main::uiRoot() {
    // While set, this takes precedence and the cached root is neither searched for nor changed.
    if (currentUI) return currentUI.Get();
    if (!_uiRoot) {
        // A failed search stores nothing, so the next call searches again.
        if (SceneObject* found = World::Current().FindObject("UI Root")) _uiRoot = found;
    }
    return _uiRoot.Get();
}

}  // namespace prelude
