#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/window/Input.h"

namespace prelude {
namespace {

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

void StopVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

bool StartVideo() {
    // The game owns its signal handling (crash capture, clean shutdown); SDL must not take it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

KeyCode KeyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_F1: return KeyCode::F1;
        case SDLK_F2: return KeyCode::F2;
        case SDLK_F3: return KeyCode::F3;
        case SDLK_F4: return KeyCode::F4;
        case SDLK_F5: return KeyCode::F5;
        case SDLK_F12: return KeyCode::F12;
        default: return KeyCode::None;
    }
}

int ButtonOf(std::uint8_t b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1; }

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;          // content, in framebuffer pixels
    int textureWidth = 0, textureHeight = 0;
    bool videoStarted = false;

    void Destroy() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        if (videoStarted) StopVideo();
        videoStarted = false;
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() { Close(); }

bool Window::DisplayAvailable() {
    if (!DisplayNamed()) return false;
    if (!StartVideo()) return false;
    StopVideo();
    return true;
}

bool Window::Open(int width, int height, const std::string& title) {
    Close();
    if (width <= 0 || height <= 0) return false;
    if (!DisplayNamed() || !StartVideo()) {
        Log::Error(std::string("No window can be opened: ") + (DisplayNamed() ? SDL_GetError() : "no display"));
        return false;
    }
    Impl& w = *impl_;
    w.videoStarted = true;
    // A phone's screen in pixels is often bigger than a desktop display: show it scaled down.
    int shownW = width, shownH = height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        double k = std::min({1.0, double(usable.w) / width, double(usable.h) / height});
        shownW = std::max(1, int(width * k));
        shownH = std::max(1, int(height * k));
    }
    w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shownW, shownH, SDL_WINDOW_RESIZABLE);
    if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (w.window && !w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.window || !w.renderer) {
        Log::Error(std::string("The window could not be opened: ") + SDL_GetError());
        w.Destroy();
        return false;
    }
    // Mouse positions come back in framebuffer pixels whatever size the window is shown at.
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    w.width = width;
    w.height = height;
    return true;
}

bool Window::isOpen() const { return impl_->window != nullptr; }
int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }

void Window::Close() { impl_->Destroy(); }

void Window::Present(const Image& frame) {
    Impl& w = *impl_;
    if (!w.renderer || frame.empty()) return;
    if (!w.texture || w.textureWidth != frame.width() || w.textureHeight != frame.height()) {
        if (w.texture) SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width(), frame.height());
        w.textureWidth = frame.width();
        w.textureHeight = frame.height();
        if (!w.texture) return;
    }
    SDL_UpdateTexture(w.texture, nullptr, frame.data(), frame.width() * 4);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
}

bool Window::PollEvents() {
    Impl& w = *impl_;
    if (!w.window) return false;
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (!e.key.repeat) Input::QueueKey(KeyOf(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION:
                Input::QueuePointer({PointerEvent::Kind::Move, float(e.motion.x), float(e.motion.y), 0});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (int b = ButtonOf(e.button.button); b >= 0)
                    Input::QueuePointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
                                         float(e.button.x), float(e.button.y), b});
                break;
            default: break;
        }
    }
    if (!open) Close();
    return open;
}

}  // namespace prelude
