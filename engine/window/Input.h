#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace prelude {

class World;
class Window;

// The keys the game reads. On a phone the device back key arrives as Escape.
enum class KeyCode : int { None, Escape, Return, Space, Backspace, Tab, Left, Right, Up, Down, F1, F2, F3, F4, F5, F12 };

// A pointer change in screen pixels (origin top-left, y down), in the order it happened.
struct PointerEvent {
    enum class Kind { Move, Down, Up };
    Kind kind = Kind::Move;
    float x = 0, y = 0;
    int button = 0;  // 0 is the primary button (or the touch)
};

// Keyboard and pointer state as the frame sees it. Events are queued as they arrive (from the
// window, or from tests and tools) and become this frame's state at the frame's message point, so
// that "pressed this frame" means the same thing to every component of one frame.
class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static Vec2 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // This frame's pointer events, oldest first.
    static const std::vector<PointerEvent>& pointerEvents();

    static void QueueKey(KeyCode key, bool down);
    static void QueuePointer(PointerEvent event);

    // Makes the queued events this frame's; a second call for the same frame does nothing.
    static void BeginFrame(std::int64_t frame);
    // Hooks BeginFrame into the world's message point, first pumping the window (if any), whose
    // closing asks the world to quit. Returns the hook's id.
    static int Attach(World& world, Window* window = nullptr);
};

}  // namespace prelude
