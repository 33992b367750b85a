/*
 * Collects key and pointer events in queues and turns them into per-frame state. QueueKey and
 * QueuePointer only append under the mutex; BeginFrame drains both queues once per frame and works
 * out what is held, newly pressed and newly released. The getters read that result without
 * locking, so they belong on the thread that runs BeginFrame. Everything lives in one static
 * State, which the StaticReset callback empties.
 */
#include "engine/window/Input.h"

#include <array>
#include <mutex>

#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/window/Window.h"

namespace prelude {
namespace {

constexpr std::size_t kKeys = std::size_t(KeyCode::F12) + 1;
constexpr int kButtons = 3;

struct State {
    std::mutex mutex;  // the queue may be fed from a platform thread
    std::vector<std::pair<KeyCode, bool>> queuedKeys;
    std::vector<PointerEvent> queuedPointer;

    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, kButtons> buttonHeld{}, buttonDown{}, buttonUp{};
    std::vector<PointerEvent> pointer;
    Vec2 mouse{};
    std::int64_t frame = -1;
};

// Built on first use, so the reset object below and other early callers find it ready.
State& S() {
    static State state;
    return state;
}

StaticReset reset([] {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.queuedKeys.clear();
    s.queuedPointer.clear();
    s.held = s.down = s.up = {};
    s.buttonHeld = s.buttonDown = s.buttonUp = {};
    s.pointer.clear();
    s.mouse = {};
    s.frame = -1;
});

// A code outside the enum falls back to the slot of None, which keeps lookups inside the arrays.
std::size_t Index(KeyCode k) { return std::size_t(k) < kKeys ? std::size_t(k) : 0; }
bool ValidButton(int b) { return b >= 0 && b < kButtons; }

}  // namespace

bool Input::GetKey(KeyCode key) { return S().held[Index(key)]; }
bool Input::GetKeyDown(KeyCode key) { return S().down[Index(key)]; }
bool Input::GetKeyUp(KeyCode key) { return S().up[Index(key)]; }
Vec2 Input::mousePosition() { return S().mouse; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().buttonHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().buttonDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().buttonUp[b]; }
const std::vector<PointerEvent>& Input::pointerEvents() { return S().pointer; }

void Input::QueueKey(KeyCode key, bool isDown) {
    if (key == KeyCode::None) return;
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.queuedKeys.emplace_back(key, isDown);
}

void Input::QueuePointer(PointerEvent event) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.queuedPointer.push_back(event);
}

void Input::BeginFrame(std::int64_t frame) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // The stored frame starts at -1 so that frame 0 is taken as new.
    if (frame == s.frame) return;
    s.frame = frame;
    s.down = s.up = {};
    s.buttonDown = s.buttonUp = {};
    for (auto [key, isDown] : s.queuedKeys) {
        std::size_t i = Index(key);
        // A key that went down and up between two frames still counts as pressed in this one.
        if (isDown && !s.held[i]) s.down[i] = true;
        if (!isDown && s.held[i]) s.up[i] = true;
        s.held[i] = isDown;
    }
    s.queuedKeys.clear();
    s.pointer = std::move(s.queuedPointer);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    s.queuedPointer.clear();
    for (auto& e : s.pointer) {
        s.mouse = {e.x, e.y};
        // The position is already updated, so moves count towards it. Moves must stop here because
        // they carry button 0 and would otherwise read as a release of the primary button.
        if (!ValidButton(e.button) || e.kind == PointerEvent::Kind::Move) continue;
        bool isDown = e.kind == PointerEvent::Kind::Down;
        if (isDown && !s.buttonHeld[e.button]) s.buttonDown[e.button] = true;
        if (!isDown && s.buttonHeld[e.button]) s.buttonUp[e.button] = true;
        s.buttonHeld[e.button] = isDown;
    }
}

int Input::Attach(World& world, Window* window) {
    // The hook keeps the world by reference and the window by pointer, so both must outlive it.
    // Polling precedes BeginFrame so that events just pumped belong to this frame.
    return world.AddFrameHook(FramePhase::Messages, [&world, window] {
        if (window && window->isOpen() && !window->PollEvents()) world.Quit();
        BeginFrame(world.time().frameCount);
    });
}

}  // namespace prelude
