#pragma once
// A world with one UI root for timing dialogs over their whole life, and the baseline life both
// dialog benchmarks compare with: a template's object standing under the same root for as many
// frames, then hidden and destroyed as a finished dialog is.
#include <memory>
#include <utility>

#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "toolkit/UISystem.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"

namespace prelude::bench {

struct DialogScene {
    std::unique_ptr<World> world;
    SceneObject* uiRoot = nullptr;

    // registerComponents runs on a fresh static state, before the world exists.
    explicit DialogScene(void (*registerComponents)(), WorldOptions options = {}) {
        ResetStaticState();
        registerComponents();
        world = std::make_unique<World>(std::move(options));
        UISystem::Install(*world);
        uiRoot = world->CreateObject("UI Root");
        uiRoot->AddComponent<UIRoot>();
        uiRoot->AddComponent<UIPanel>();
    }
    ~DialogScene() {
        world.reset();
        ResetStaticState();
    }
    DialogScene(const DialogScene&) = delete;
    DialogScene& operator=(const DialogScene&) = delete;

    // Steps until the object is gone; the number of frames it took.
    int StepUntilGone(const Ref<SceneObject>& object) {
        int frames = 0;
        while (object) {
            world->Step();
            ++frames;
        }
        return frames;
    }

    // The baseline's life for an object just instantiated: frames - 1 steps shown, then hidden,
    // destroyed and one last step.
    void LiveWithoutDialog(SceneObject* object, int frames) {
        for (int i = 0; i < frames - 1; ++i) world->Step();
        object->SetActive(false);
        world->Destroy(object);
        world->Step();
    }
};

}  // namespace prelude::bench
