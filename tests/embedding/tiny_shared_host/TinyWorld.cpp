// A world run inside a shared library: a frame task waits half a second of game time while a tween
// of the UI system moves a value, and the answer says how many frames that took.
#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleHashData.h"
#include "toolkit/UISystem.h"

namespace {

struct Waiter : prelude::Component {
    bool waited = false;
    prelude::FrameTask Wait() {
        co_await prelude::WaitForSeconds{0.5};
        waited = true;
    }
};

}  // namespace

// Frames until the task has waited and the tween has reached its end; -1 when either never did
// within `maxFrames`, or the framework did not read its own snapshot format.
extern "C" int tiny_world_run(int maxFrames) {
    auto snapshot = prelude::AssetBundleHashDataWrapper::Parse(R"({"version": 7, "datas": []})");
    if (snapshot.version != 7) return -1;
    prelude::World world;
    auto& ui = prelude::UISystem::Install(world);
    float value = 0;
    ui.tweens().Value(0.f, 1.f, 0.25f, [&](float v) { value = v; });
    auto* waiter = world.CreateObject("waiter")->AddComponent<Waiter>();
    waiter->StartTask(waiter->Wait());
    bool done = world.RunUntil([&] { return waiter->waited && value == 1.f; }, maxFrames);
    return done ? static_cast<int>(world.time().frameCount) : -1;
}
