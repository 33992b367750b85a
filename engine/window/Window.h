#pragma once
#include <memory>
#include <string>

namespace prelude {

class Image;

// A desktop window that shows the framebuffer and turns the mouse and keyboard into Input
// events (Escape is the device back key). It is optional at run time: without a display the game
// runs headless. A window larger than the display is shown scaled down; pointer positions
// always arrive in framebuffer pixels.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a window can be opened here: a display is named in the environment and the video
    // system starts on it.
    static bool DisplayAvailable();

    // A window whose content is width × height framebuffer pixels; false with an error log when
    // it cannot be opened.
    bool Open(int width, int height, const std::string& title);
    bool isOpen() const;
    void Close();
    // Shows a frame; a frame of another size than the window's content is scaled to fit.
    void Present(const Image& frame);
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
