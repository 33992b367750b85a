/*
 * Prepares a world for toolkit tests, with its screen size, one UI root and the UI system, and
 * then hangs objects below that root.
 */
#pragma once
#include <string>

#include "engine/core/World.h"
#include "toolkit/Registration.h"
#include "toolkit/UISystem.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"

namespace prelude::test {

// Building blocks for toolkit tests: a UI root and objects with one component each.
struct UITestScene {
    // Held by reference, so the world must outlive this object.
    World& world;
    UIRoot* root;

    explicit UITestScene(World& w, int screenWidth = 1280, int screenHeight = 720) : world(w) {
        RegisterToolkitComponents();
        w.screen().width = screenWidth;
        w.screen().height = screenHeight;
        root = w.CreateObject("UI Root")->AddComponent<UIRoot>();
        UISystem::Install(w);
    }

    // Without a parent the object goes directly under the root. The depth reaches widgets and
    // UIPanel itself; for other component types it is ignored.
    template <class T = UIWidget>
    T* Add(const std::string& name, SceneObject* parent = nullptr, int depth = 0, Vec3 position = {}) {
        SceneObject* o = world.CreateObject(name, parent ? parent : root->sceneObject());
        o->set_localPosition(position);
        T* c = o->AddComponent<T>();
        if constexpr (std::is_base_of_v<UIWidget, T>) c->set_depth(depth);
        if constexpr (std::is_same_v<UIPanel, T>) c->set_depth(depth);
        return c;
    }
};

}  // namespace prelude::test
