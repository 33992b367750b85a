#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/image/Image.h"
#include "engine/window/Input.h"
#include "engine/window/Window.h"
#include "tests/harness/Harness.h"

using namespace prelude;

// The display libraries (D-Bus, X and SDL's video driver) keep one-time allocations until the
// process ends, which a leak check of sanitizer builds would report as ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Runs where a display exists (a desktop, or CI under Xvfb); headless machines skip it.
TEST(Window, ShowsFramesAndTurnsEventsIntoInput) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    test::Harness h;
    Window window;
    ASSERT_TRUE(window.Open(320, 200, "Prelude test"));
    EXPECT_EQ(window.width(), 320);
    window.Present(Image(320, 200, 0x2040a0ff));
    window.Present(Image(64, 64, 0xffffffff));  // another size is scaled, not refused
    int hook = Input::Attach(h.world(), &window);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 100;
    click.button.y = 50;
    SDL_PushEvent(&click);
    h.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "Escape is the device back key";
    // The window system may add motion of its own; the press is among the frame's events.
    bool pressed = false;
    for (auto& e : Input::pointerEvents()) pressed = pressed || (e.kind == PointerEvent::Kind::Down && e.x == 100 && e.y == 50);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    h.Step();
    EXPECT_TRUE(h.world().application().quitRequested) << "closing the window quits";
    EXPECT_FALSE(window.isOpen());
    h.world().RemoveFrameHook(hook);
}

TEST(Window, WithoutADisplayNothingOpens) {
    if (Window::DisplayAvailable()) GTEST_SKIP() << "a display exists";
    Window window;
    EXPECT_FALSE(window.Open(320, 200, "Prelude test"));
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(window.PollEvents());
    window.Present(Image(4, 4));  // harmless
}
