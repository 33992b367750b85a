#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/image/Image.h"
#include "toolkit/events/UIInputRouter.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/ScreenshotRecorder.h"
#include "toolkit/render/UIRenderer.h"
#include "tween/Tween.h"

namespace prelude {

class Window;

struct UISystemOptions {
    // When given, every frame is drawn and shown in it, and its events are the input.
    Window* window = nullptr;
    Color background{0, 0, 0, 1};
};

// The UI's share of a world's frame, installed once per world. It lives on a persistent object
// ("UI System") so it survives scene loads and goes with its world. Each frame:
//   messages     the window's events (if any) become Input's, then pointer events become widget
//                events (UIInputRouter);
//   after update the world's tweens advance by the frame's scaled time;
//   render       draw order and draw calls are rebuilt; with a window the frame is drawn and shown;
//   end of frame a screenshot asked for this frame is written.
// Headless, pixels are drawn only when asked for (Render, screenshots), so tests and fast runs of
// thousands of frames pay only for the layout.
class UISystem : public Component {
public:
    static UISystem& Install(World& world, UISystemOptions options = {});
    static UISystem* Find(World& world);

    TweenRunner& tweens() { return tweens_; }
    UIInputRouter& input() { return router_; }
    // The draw calls of the last frame, in draw order.
    const std::vector<std::shared_ptr<UIDrawCall>>& drawCalls() const { return drawList_.drawCalls(); }

    // Draws every UI root into the framebuffer now, at the screen's size.
    const Image& Render();
    const Image& framebuffer() const { return framebuffer_; }
    bool WriteScreenshot(const std::filesystem::path& file);

    // From now on a screenshot goes into the folder whenever a scene loads (at the end of the
    // frame that loaded it, once it has been drawn) and whenever CaptureScreenshot is called.
    void RecordScreenshots(const std::filesystem::path& folder);
    // A numbered screenshot in the recording folder; none when not recording.
    std::optional<std::filesystem::path> CaptureScreenshot(const std::string& reason);
    // Asks for a screenshot at the end of this frame, after it has been drawn.
    void CaptureAtEndOfFrame(const std::string& reason);

protected:
    void OnDestroy() override;

private:
    void Hook(UISystemOptions options);

    UISystemOptions options_;
    TweenRunner tweens_;
    UIInputRouter router_;
    UIRenderer renderer_;
    DrawList drawList_;
    Image framebuffer_;
    std::unique_ptr<ScreenshotRecorder> recorder_;
    std::vector<std::string> pendingCaptures_;
    std::vector<int> hooks_;
};

// Renders the current world's UI into a PNG (installing the UI system when it is missing).
bool WriteScreenshot(const std::filesystem::path& file);

}  // namespace prelude
