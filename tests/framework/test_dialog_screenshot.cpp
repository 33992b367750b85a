#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/image/Png.h"
#include "engine/json/JsonWriter.h"
#include "framework/Registration.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/sdk/SdkRegistration.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUILoading.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempDir.h"
#include "toolkit/UISystem.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::HarnessOptions;
using prelude::test::SourcePath;

namespace {

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void Add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

bool Near(const std::uint8_t* p, int r, int g, int b, int tolerance) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

}  // namespace

// The boot road's dialog as the player first meets it: a retry question in Chinese, over the
// loading screen in its boot form, on the demo package's own templates and pictures.
TEST(DialogScreenshot, AConfirmCancelDialogSitsInTheMiddleOfTheLoadingScreenWithItsTextDrawn) {
    HarnessOptions options;
    options.packagePath = SourcePath("content/demo/package");
    Harness h(options);
    RegisterFrameworkComponents();
    RegisterDialogComponents();
    h.world().screen().width = 1280;
    h.world().screen().height = 720;
    UISystem& ui = UISystem::Install(h.world());
    ASSERT_TRUE(h.world().LoadScene("0_preloading"));
    h.Step();

    TUILoading* loading = TUILoading::current();
    ASSERT_NE(loading, nullptr);
    loading->Init(TUILoading::Type::PreLoading, "", 1);
    loading->UpdateDownloadStatus("UI_UPDATE_GET_SERVER_INFO");
    loading->UpdateProgress(0.42f, 0);
    CommonDialog* dialog =
        ScenePreLoading::Ins->CreatePopup("UI_UPDATE_NOTREACHABLE", CommonDialogType::ConfirmCancel, [] {}, [] {});
    ASSERT_NE(dialog, nullptr);
    h.Step(2);

    const Image& frame = ui.Render();
    if (const char* out = std::getenv("PRELUDE_BINARY_DIR"))
        WritePng(std::filesystem::path(out) / "screenshots" / "dialog_over_loading.png", frame);

    // The frame's cream paper: where it is tells where the dialog is.
    Box paper;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (Near(frame.At(x, y), 0xf7, 0xf1, 0xe3, 12)) paper.Add(x, y);
    ASSERT_GT(paper.width(), 0) << "no dialog paper on screen";
    EXPECT_NEAR((paper.x0 + paper.x1) / 2.0, 640, 3);
    EXPECT_NEAR((paper.y0 + paper.y1) / 2.0, 360, 3);
    EXPECT_NEAR(paper.width(), 680 - 12, 8) << "the paper lies inside the frame's rim";
    EXPECT_NEAR(paper.height(), 380 - 12, 8);

    // Text: dark content pixels on the paper above the buttons, and caption pixels on each button
    // (neither the button's colour nor the paper's).
    int contentInk = 0;
    for (int y = paper.y0; y < 360; ++y)
        for (int x = paper.x0; x <= paper.x1; ++x) contentInk += Near(frame.At(x, y), 0x3c, 0x3c, 0x3c, 40);
    EXPECT_GT(contentInk, 400) << "the Chinese message is drawn in the content colour";
    auto captionInk = [&](int centreX, int r, int g, int b) {
        int ink = 0;
        for (int y = 360 + 128 - 16; y < 360 + 128 + 16; ++y)
            for (int x = centreX - 60; x < centreX + 60; ++x) ink += !Near(frame.At(x, y), r, g, b, 60);
        return ink;
    };
    EXPECT_GT(captionInk(640 - 150, 0xf6, 0xc2, 0x5c), 150) << "确定 on the confirm button";
    EXPECT_GT(captionInk(640 + 150, 0x72, 0x98, 0xc0), 150) << "取消 on the cancel button";

    // Around the dialog the loading screen shows through the dimmed backdrop: darker than without it.
    const std::uint8_t* corner = frame.At(40, 40);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 40);
}

// The splash as a run with --screenshots records it on a phone wider than the design: the logo
// page's backdrop is anchored to the screen's edges, and its screenshot shows it laid out (no
// black bars at the sides), as the player sees it.
TEST(DialogScreenshot, TheSplashLogoOnAWideScreenIsCapturedFromEdgeToEdge) {
    HarnessOptions options;
    options.packagePath = SourcePath("content/demo/package");
    Harness h(options);
    RegisterFrameworkComponents();
    RegisterSdkComponents();
    h.world().screen().width = 2400;
    h.world().screen().height = 1080;
    UISystem& ui = UISystem::Install(h.world());
    ui.RecordScreenshots(h.temp() / "shots");
    h.world().events().Listen([&ui](const Json& event) {
        if (event.value("event", "") == "splash" && event.value("page", "") == "logo") ui.CaptureNextFrame("splash-logo");
    });
    InstallSdkStandIn(h.world());
    ASSERT_TRUE(h.world().LoadScene("0_preloading"));
    const auto shot = h.temp() / "shots" / "0002-splash-logo.png";  // after the scene's own
    ASSERT_TRUE(h.RunUntil([&] { return std::filesystem::exists(shot); }, 600));

    auto frame = ReadPng(shot);
    ASSERT_TRUE(frame);
    for (int x : {2, 120, 2280, 2397})
        for (int y : {100, 540, 1000}) {
            const std::uint8_t* p = frame->At(x, y);
            EXPECT_GT(p[0] + p[1] + p[2], 3 * 8) << "black at " << x << "," << y;
        }
}
