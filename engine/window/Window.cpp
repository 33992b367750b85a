/*
 * Opens an SDL window, shows frames in it and turns SDL events into Input's queue. Open fixes the
 * content size; Present and PlaceGlesFrame then work out the centred rectangle `shown`, and
 * PollEvents maps the mouse back through it, so pointer positions follow the latest placement. The
 * `stale` flag links the parts: window events, a moved rectangle or a new pixel buffer raise it,
 * and a whole present clears it. Closing, from the caller or from an event, ends in Impl::Destroy,
 * which also gives back the video subsystem.
 */
#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/image/Image.h"
#include "engine/window/Input.h"

namespace prelude {
namespace {

// A variable that is set but empty counts as no display.
bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// SDL counts subsystem starts, so each call must pair with one successful StartVideo.
void StopVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

bool StartVideo() {
    // The game owns its signal handling (crash capture, clean shutdown); SDL must not take it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Keys outside the table become None, and PollEvents queues them as such.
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

// SDL numbers left, middle and right 1, 2 and 3; they become 0, 2 and 1. Other buttons give -1,
// which PollEvents drops.
int ButtonOf(std::uint8_t b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1; }

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* frame = nullptr;  // the last frame's pixels, seen as an SDL surface
    // Together with the frame size below, tells Wrap whether `frame` still fits the image it is
    // given.
    const void* framePixels = nullptr;
    int frameWidth = 0, frameHeight = 0;
    int width = 0, height = 0;  // content, in framebuffer pixels
    SDL_Rect shown{};           // where the content sits in the window
    bool stale = true;          // the window shows less than the last frame
    bool videoStarted = false;
    WindowGraphics graphics = WindowGraphics::Software;

    // Can be called in any state, half-opened or already closed: each handle is checked and then
    // cleared, and the video subsystem is given back once per start. Freeing `frame` leaves the
    // image's pixels alone, since the surface only borrows them.
    void Destroy() {
        if (frame) SDL_FreeSurface(frame);
        if (window) SDL_DestroyWindow(window);
        frame = nullptr;
        framePixels = nullptr;
        window = nullptr;
        stale = true;
        if (videoStarted) StopVideo();
        videoStarted = false;
    }

    // Reuses the surface while the image keeps its address and size; new contents drawn into the
    // same buffer show through without a copy.
    SDL_Surface* Wrap(const Image& image) {
        if (frame && framePixels == image.data() && frameWidth == image.width() && frameHeight == image.height()) return frame;
        if (frame) SDL_FreeSurface(frame);
        // SDL only reads it: the surface borrows the image's pixels.
        frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.data()), image.width(), image.height(), 32,
                                                   image.width() * 4, SDL_PIXELFORMAT_RGBA32);
        framePixels = image.data();
        frameWidth = image.width();
        frameHeight = image.height();
        // The caller's changed rectangles describe edits to the previous buffer, so another buffer
        // has to be shown whole.
        stale = true;
        return frame;
    }

    // The content keeps its shape in a window of any size: centred, as large as fits. A frame of
    // another size is stretched over it.
    SDL_Rect Fit(int screenW, int screenH) const {
        // The smaller ratio wins, so both sides fit. Content of 1080 x 1920 in an 800 x 600
        // window: k = min(0.74, 0.3125), giving 338 x 600 at x = (800 - 338) / 2 = 231, y = 0.
        double k = std::min(double(screenW) / width, double(screenH) / height);
        int w = std::max(1, int(width * k + 0.5)), h = std::max(1, int(height * k + 0.5));
        return {(screenW - w) / 2, (screenH - h) / 2, w, h};
    }

    // Window coordinates to framebuffer pixels.
    float ToFrameX(int x) const { return shown.w > 0 ? float(x - shown.x) * float(width) / float(shown.w) : float(x); }
    // With shown.y 0, shown.h 600 and a height of 1920, window y 300 becomes 960. Points outside
    // `shown` are not clamped and can come out negative or beyond the content.
    float ToFrameY(int y) const { return shown.h > 0 ? float(y - shown.y) * float(height) / float(shown.h) : float(y); }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() { Close(); }

// The trial start is undone at once; as starts are counted, a window that is already open keeps
// its own.
bool Window::DisplayAvailable() {
    if (!DisplayNamed()) return false;
    if (!StartVideo()) return false;
    StopVideo();
    return true;
}

Result<void> Window::Open(int width, int height, const std::string& title, WindowGraphics graphics) {
    // Reopening drops the old window first, so it is gone even when the new size is refused below.
    Close();
    if (width <= 0 || height <= 0) return Error{"", "", "No window can be opened at " + std::to_string(width) + " x " + std::to_string(height) + " pixels"};
    if (!DisplayNamed() || !StartVideo()) return Error{"", "", std::string("No window can be opened: ") + (DisplayNamed() ? SDL_GetError() : "no display")};
    Impl& w = *impl_;
    // Set before anything else can fail, so that Destroy gives the subsystem back on the error
    // path.
    w.videoStarted = true;
    // A phone's screen in pixels is often bigger than a desktop display: show it scaled down.
    int shownW = width, shownH = height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Capped at 1, so a small window is never enlarged: 1080 x 1920 on a usable 1920 x 960
        // gives k = 0.5 and a 540 x 960 window. If the bounds cannot be read, the full size
        // stands.
        double k = std::min({1.0, double(usable.w) / width, double(usable.h) / height});
        shownW = std::max(1, int(width * k));
        shownH = std::max(1, int(height * k));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (graphics == WindowGraphics::Gles) {
        // EGL, as on a phone, rather than GLX on X11.
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        // SDL applies these attributes when it creates the window, so they must come before
        // SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        flags |= SDL_WINDOW_OPENGL;
    } else {
        // The window system's framebuffer, not a texture drawn by OpenGL (see the class comment);
        // the environment's SDL_FRAMEBUFFER_ACCELERATION still wins over this default.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shownW, shownH, flags);
    // Asking for the surface now makes a software window without one fail here, not at its first
    // frame.
    if (!w.window || (graphics == WindowGraphics::Software && !SDL_GetWindowSurface(w.window))) {
        // The message is taken before Destroy, whose SDL calls could replace it.
        Error why{"", "", std::string("The window could not be opened: ") + SDL_GetError()};
        w.Destroy();
        return why;
    }
    w.graphics = graphics;
    // The requested size, not the scaled-down one: Fit and the pointer mapping work from it.
    w.width = width;
    w.height = height;
    w.shown = {0, 0, shownW, shownH};
    w.stale = true;
    return {};
}

bool Window::isOpen() const { return impl_->window != nullptr; }
int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }
bool Window::needsFrame() const { return impl_->window && impl_->stale; }
WindowGraphics Window::graphics() const { return impl_->graphics; }
SDL_Window* Window::sdlWindow() const { return impl_->window; }

// Fits the content twice: in window coordinates for the pointer mapping, and in drawable pixels
// for the returned rectangle. An empty rectangle means there is nothing to draw on.
PixelRect Window::PlaceGlesFrame() {
    Impl& w = *impl_;
    if (!w.window) return {};
    int drawableW = 0, drawableH = 0, windowW = 0, windowH = 0;
    SDL_GL_GetDrawableSize(w.window, &drawableW, &drawableH);
    SDL_GetWindowSize(w.window, &windowW, &windowH);
    if (drawableW <= 0 || drawableH <= 0) return {};
    // Pointer events come in window coordinates, which a high-density display scales.
    const SDL_Rect inWindow = w.Fit(windowW, windowH);
    if (!(inWindow.x == w.shown.x && inWindow.y == w.shown.y && inWindow.w == w.shown.w && inWindow.h == w.shown.h)) w.stale = true;
    w.shown = inWindow;
    const SDL_Rect r = w.Fit(drawableW, drawableH);
    // Turns y to count from the bottom. Content of 400 x 200 in an 800 x 601 drawable is 400 high
    // at y = 100 from the top, so the result spans y 101 to 501.
    return {r.x, drawableH - r.y - r.h, r.x + r.w, drawableH - r.y};
}

void Window::MarkPresented() { impl_->stale = false; }

void Window::Close() { impl_->Destroy(); }

void Window::Present(const Image& frame) {
    // Forces the whole-frame path below, where an empty list of changes would otherwise show
    // nothing.
    impl_->stale = true;
    Present(frame, {});
}

void Window::Present(const Image& frame, std::span<const PixelRect> changed) {
    Impl& w = *impl_;
    // A GLES window is drawn and presented by the GLES back end.
    if (!w.window || frame.empty() || w.graphics == WindowGraphics::Gles) return;
    // Fetched for each frame, because SDL invalidates the surface when the window is resized.
    SDL_Surface* screen = SDL_GetWindowSurface(w.window);
    // Must run before `stale` is tested, since wrapping another buffer raises it.
    SDL_Surface* source = w.Wrap(frame);
    if (!screen || !source) return;
    SDL_Rect shown = w.Fit(screen->w, screen->h);
    if (!(shown.x == w.shown.x && shown.y == w.shown.y && shown.w == w.shown.w && shown.h == w.shown.h)) w.stale = true;
    // Stored before the blits, which may write a clipped rectangle back into the local `shown`.
    w.shown = shown;
    const bool scaled = shown.w != frame.width() || shown.h != frame.height();
    if (w.stale || scaled) {
        // Parts of a scaled frame do not land on whole pixels: it is shown whole.
        if (w.stale) SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        if (scaled) SDL_BlitScaled(source, nullptr, screen, &shown);
        else SDL_BlitSurface(source, nullptr, screen, &shown);
        SDL_UpdateWindowSurface(w.window);
        w.stale = false;
        return;
    }
    if (changed.empty()) return;
    std::vector<SDL_Rect> rects;
    rects.reserve(changed.size());
    for (const PixelRect& r : changed) {
        // Clipped to the frame, so a rectangle reaching past its edge neither reads outside it nor
        // touches the bars.
        PixelRect c = r.Intersect({0, 0, frame.width(), frame.height()});
        if (c.empty()) continue;
        // x1 and y1 are exclusive: {10, 20, 30, 50} is 20 x 30, and with `shown` at (100, 0) it
        // lands at (110, 20).
        SDL_Rect from{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
        SDL_Rect to{shown.x + c.x0, shown.y + c.y0, from.w, from.h};
        SDL_BlitSurface(source, &from, screen, &to);
        rects.push_back({shown.x + c.x0, shown.y + c.y0, from.w, from.h});
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(w.window, rects.data(), int(rects.size()));
}

// Drains the whole queue even after a close request; the window is destroyed only after the loop,
// so the remaining events are still handled with it in place.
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
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    w.stale = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is dropped, so a held key queues a single press.
                if (!e.key.repeat) Input::QueueKey(KeyOf(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION:
                Input::QueuePointer({PointerEvent::Kind::Move, w.ToFrameX(e.motion.x), w.ToFrameY(e.motion.y), 0});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (int b = ButtonOf(e.button.button); b >= 0)
                    Input::QueuePointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
                                         w.ToFrameX(e.button.x), w.ToFrameY(e.button.y), b});
                break;
            default: break;
        }
    }
    if (!open) Close();
    return open;
}

}  // namespace prelude
