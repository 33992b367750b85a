#pragma once
#include <memory>
#include <span>
#include <string>

#include "engine/base/Result.h"
#include "engine/image/PixelRect.h"

struct SDL_Window;

namespace prelude {

class Image;

// How a window's frames reach the screen: blitted from memory by the window system, or drawn by
// OpenGL ES into the window's own buffers (the GLES back end presents them).
enum class WindowGraphics { Software, Gles };

// A desktop window that shows the framebuffer and turns the mouse and keyboard into Input
// events (Escape is the device back key). It is optional at run time: without a display the game
// runs headless. A window larger than the display is shown scaled down; pointer positions
// always arrive in framebuffer pixels.
//
// Software frames go to the window system's own framebuffer (shared memory on X11), with no GPU round trip:
// the frame is already drawn in memory, and on a machine without a GPU an OpenGL path only adds a
// software GL driver's work. SDL's texture framebuffer can still be chosen with its own setting,
// SDL_FRAMEBUFFER_ACCELERATION=1, where a GPU makes it pay. A window opened for GLES instead
// holds an OpenGL ES 3.0 surface, on which the GLES back end draws and presents itself.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a window can be opened here: a display is named in the environment and the video
    // system starts on it.
    static bool DisplayAvailable();

    // A window whose content is width × height framebuffer pixels; fails saying why when it
    // cannot be opened (no display, or the window system refused it).
    Result<void> Open(int width, int height, const std::string& title, WindowGraphics graphics = WindowGraphics::Software);
    bool isOpen() const;
    WindowGraphics graphics() const;
    void Close();
    // Shows a frame; a frame of another size than the window's content is scaled to fit.
    void Present(const Image& frame);
    // Shows the parts of the frame that changed since the last one presented (the whole frame
    // when the window needs it: first shown, resized, uncovered, or of another size).
    void Present(const Image& frame, std::span<const PixelRect> changed);
    // The window shows less than the last frame (first shown, resized, uncovered): present it
    // even when it has not changed.
    bool needsFrame() const;
    // Where a GLES frame goes in the window's drawable, in its pixels (x right, y up from the
    // bottom-left): as large as fits, centred. Pointer positions are mapped back through it.
    PixelRect PlaceGlesFrame();
    // A GLES frame has been presented whole: the window shows the last frame.
    void MarkPresented();
    // For the GLES back end's context.
    SDL_Window* sdlWindow() const;
    // Hands the window's pending events to Input; false once the window has been closed.
    bool PollEvents();
    // Size of the window's content in framebuffer pixels.
    int width() const;
    int height() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace prelude
