#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/image/Image.h"
#include "toolkit/events/UIInputRouter.h"
#include "toolkit/render/DrawListCache.h"
#include "toolkit/render/ScreenshotRecorder.h"
#include "toolkit/render/UIRenderer.h"
#include "tween/Tween.h"

namespace prelude {

class Camera;
class GlesDrawTarget;
class Window;

struct UISystemOptions {
    // When given, every frame is drawn and shown in it, and its events are the input.
    Window* window = nullptr;
    Color background{0, 0, 0, 1};
    // When given, frames are drawn through OpenGL ES into it (and a window, opened for GLES, shows
    // them); screenshots and Render() read its pixels back. Otherwise the software renderer draws.
    GlesDrawTarget* gles = nullptr;
};

// The UI's share of a world's frame, installed once per world. It lives on a persistent object
// ("UI System") so it survives scene loads and goes with its world. Each frame:
//   messages     the window's events (if any) become Input's, then pointer events become widget
//                events (UIInputRouter);
//   after update the world's tweens advance by the frame's scaled time;
//   render       draw order and draw calls are brought up to date (built again only when a
//                widget, panel, root or the scene graph changed); with a window, the cameras bring their
//                pictures of the stage up to date (by depth, under the UI), what changed is drawn
//                and shown (a still screen is neither drawn nor presented); screenshots asked for
//                since the last render are written from this frame.
// Headless, pixels are drawn only when asked for (Render, screenshots), so tests and fast runs of
// thousands of frames pay only for the layout.
class UISystem : public Component {
public:
    static UISystem& Install(World& world, UISystemOptions options = {});
    static UISystem* Find(World& world);

    TweenRunner& tweens() { return tweens_; }
    UIInputRouter& input() { return router_; }
    // The draw calls of the last frame, in draw order.
    const std::vector<std::shared_ptr<UIDrawCall>>& drawCalls() const { return drawLists_.last().drawCalls(); }

    // Draws every UI root into the framebuffer now, at the screen's size (only what changed since
    // the last frame drawn).
    const Image& Render();
    // The same without reading the pixels back from the GPU: the parts that changed.
    const std::vector<PixelRect>& DrawFrame();
    // The pixels of the last frame drawn (through GLES: as last read back).
    const Image& framebuffer() const { return framebuffer_; }
    bool WriteScreenshot(const std::filesystem::path& file);

    // From now on a screenshot goes into the folder whenever a scene loads (of the frame that
    // loaded it, once drawn) and whenever CaptureScreenshot is called.
    void RecordScreenshots(const std::filesystem::path& folder);
    // Beside every screenshot of a frame drawn through GLES, the software renderer's picture of the
    // same frame goes into this folder under the same name (to compare the two renderers).
    void RecordSoftwareScreenshots(const std::filesystem::path& folder);
    // A numbered screenshot of the UI as it is now in the recording folder (after any still asked
    // for); none when not recording.
    std::optional<std::filesystem::path> CaptureScreenshot(const std::string& reason);
    // Asks for a screenshot of the next frame drawn: this frame's when its UI has not been drawn
    // yet, else the next one's. A screenshot thus shows what the player is shown, never a state
    // changed after drawing and before the next frame's layout (a panel switched on at the end
    // of a frame, before its anchors have been applied).
    void CaptureNextFrame(const std::string& reason);
    // How much of the screen a cover hides (a full-screen fade between scenes), from 0 to 1. No
    // screenshot is taken of a frame that it hides wholly; a scene's own picture waits until it
    // has lifted. Without one nothing is covered.
    void SetCoverOpacity(std::function<float()> opacity) { coverOpacity_ = std::move(opacity); }

protected:
    void OnDestroy() override;

private:
    void Hook(UISystemOptions options);
    // Brings the framebuffer up to date with the draw list; the parts that changed.
    const std::vector<PixelRect>& Draw();
    // The framebuffer with the pixels of the frame drawn last (read back from the GPU if needed).
    const Image& DrawnFrame();
    void Show(const std::vector<PixelRect>& changed);
    // A screenshot of the frame drawn last, and its software twin when one is recorded.
    std::optional<std::filesystem::path> Capture(const std::string& reason);
    struct PendingCapture {
        std::string reason;
        bool afterCover = false;  // waits until the cover has lifted, not only until it shows something
    };
    bool MayCapture(const PendingCapture& capture) const;
    bool CaptureDue() const;
    // Takes the captures the cover allows (all of them when `all`) and keeps the others asked for.
    void TakePendingCaptures(bool all = false);
    // Writes the screenshots still asked for, of the UI as it is now (when the run ends).
    void FinishCaptures();

    UISystemOptions options_;
    TweenRunner tweens_;
    UIInputRouter router_;
    UIRenderer renderer_;
    DrawListCache drawLists_;
    Image framebuffer_;
    bool framebufferBehind_ = false;  // GLES has drawn since the last read-back
    std::unique_ptr<ScreenshotRecorder> recorder_;
    std::unique_ptr<ScreenshotRecorder> softwareRecorder_;
    UIRenderer softwareRenderer_;  // the twins'
    Image softwareFrame_;
    std::vector<PendingCapture> pendingCaptures_;
    std::function<float()> coverOpacity_;
    std::vector<Camera*> cameras_;  // of the frame being drawn
    std::vector<UIRenderer::Underlay> underlays_;
    std::vector<int> hooks_;
};

// Renders the current world's UI into a PNG (installing the UI system when it is missing).
bool WriteScreenshot(const std::filesystem::path& file);

}  // namespace prelude
