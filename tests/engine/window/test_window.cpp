#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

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
    auto opened = window.Open(320, 200, "Prelude test");
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().reason.starts_with("No window can be opened: ")) << opened.error().Text();
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(window.PollEvents());
    window.Present(Image(4, 4));  // harmless
}

namespace {

// The colour the window system shows at a pixel of the window.
std::uint32_t Shown(int x, int y) {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 256 && !window; ++id) window = SDL_GetWindowFromID(id);
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s) return 0;
    Uint32 v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return std::uint32_t(r) << 24 | std::uint32_t(g) << 16 | std::uint32_t(b) << 8 | 0xff;
}

}  // namespace

// Only the parts said to have changed are sent, unless the window lost what it showed.
TEST(Window, PresentsTheChangedPartsAndAllOfItWhenUncovered) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    Window window;
    ASSERT_TRUE(window.Open(320, 200, "Prelude test"));
    EXPECT_TRUE(window.needsFrame()) << "nothing is shown yet";
    Image frame(320, 200, 0x2040a0ff);
    window.Present(frame, {});
    EXPECT_FALSE(window.needsFrame());
    EXPECT_EQ(Shown(10, 10), 0x2040a0ffu);

    frame.SetPixel(110, 55, 0xff0000ff);
    frame.SetPixel(5, 5, 0x00ff00ff);  // changed, but not said to be
    const PixelRect changed[] = {{100, 50, 120, 60}};
    window.Present(frame, changed);
    EXPECT_EQ(Shown(110, 55), 0xff0000ffu);
    EXPECT_EQ(Shown(5, 5), 0x2040a0ffu);
    window.Present(frame, {});
    EXPECT_EQ(Shown(5, 5), 0x2040a0ffu) << "nothing changed, nothing sent";

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    EXPECT_TRUE(window.PollEvents());
    EXPECT_TRUE(window.needsFrame());
    window.Present(frame, {});
    EXPECT_EQ(Shown(5, 5), 0x00ff00ffu);
}
