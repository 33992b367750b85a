/*
 * Runs the widgets through resource loading, layout, pointer input and drawing. The tests build
 * widgets in code or write scenes, images and fonts into the harness's package, step the world so
 * that the changes take effect, and then read widget state or pixels from UISystem::Render(). The
 * screen is 1280 by 720 with its origin in the centre and y pointing up, so a widget at (x, y) has
 * its centre at pixel (640 + x, 360 - y). The fixed pixel coordinates below come from that rule.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/image/Png.h"
#include "engine/window/Input.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/text/Font.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UIPopupList.h"
#include "toolkit/widgets/UIProgressBar.h"
#include "toolkit/widgets/UISprite.h"
#include "toolkit/widgets/UITexture.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;

namespace {

// Pixels of a screen rectangle that are not the black background.
int Painted(const Image& frame, int x0, int y0, int x1, int y1) {
    // x1 and y1 are excluded. The mask drops the alpha byte, so opaque black, 0x000000ff, counts
    // as not painted.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += (frame.Pixel(x, y) & 0xffffff00u) != 0;
    return n;
}

// Matches part of a line's text but the exact level, so a warning with the same words does not
// count as an error.
bool Logged(const std::string& part, LogLevel level) {
    for (auto& line : Log::Captured())
        if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
}

void WriteSolidPng(Harness& h, const std::string& path, std::uint32_t rgba) { WritePng(h.packagePath() / path, Image(8, 8, rgba)); }

}  // namespace

TEST(Widgets, TemplatesLoadEveryResourceKindTheToolkitDraws) {
    Harness h;
    UITestScene ui(h.world());
    WriteSolidPng(h, "resources/UI/red.png", 0xff0000ff);
    WriteSolidPng(h, "resources/UI/white.png", 0xffffffff);
    // A blue tint on a white texture must come out as pure blue; without the tint the square would
    // be white.
    h.WritePackageFile("resources/UI/tinted.mat", R"({"texture": "UI/white", "color": "#0000ffff"})");
    h.WritePackageFile("resources/Fonts/cjk.font", R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})");
    // A bitmap font with one glyph, "A", that is a white 8×8 square.
    h.WritePackageFile("resources/Fonts/blocks.bmfont", R"({"texture": "UI/white", "size": 8, "lineHeight": 10, "base": 8,
      "glyphs": [{"id": 65, "x": 0, "y": 0, "width": 8, "height": 8, "xoffset": 0, "yoffset": 0, "xadvance": 9}]})");
    h.WritePackageFile("scenes/main.json", R"({"objects": [{"name": "Screen", "components": [{"type": "UIRoot"}], "children": [
      {"name": "Tex", "position": [-400, 0], "components": [{"type": "UITexture", "mainTexture": "UI/red", "width": 100, "height": 100}]},
      {"name": "Mat", "position": [-200, 0], "components": [{"type": "UITexture", "material": "UI/tinted", "width": 100, "height": 100}]},
      {"name": "Cjk", "position": [0, 0], "components": [{"type": "UILabel", "trueTypeFont": "Fonts/cjk", "text": "中文 한국어",
         "fontSize": 30, "overflowMethod": "ResizeFreely"}]},
      {"name": "Blocks", "position": [300, 0], "components": [{"type": "UILabel", "bitmapFont": "Fonts/blocks", "text": "AA",
         "fontSize": 16, "overflowMethod": "ResizeFreely"}]}]}]})");
    ASSERT_TRUE(h.world().LoadScene("main"));
    h.Step();
    // The system is still found after LoadScene because Install marks its object with
    // DontDestroyOnLoad.
    const Image& frame = UISystem::Find(h.world())->Render();
    // The centre of "Tex", which stands at (-400, 0): 640 - 400 = 240.
    EXPECT_EQ(frame.Pixel(240, 360), 0xff0000ffu);
    EXPECT_EQ(frame.Pixel(440, 360), 0x0000ffffu) << "a material's tint multiplies its texture";
    auto* cjk = h.world().FindObject("Screen/Cjk")->GetComponent<UILabel>();
    ASSERT_TRUE(cjk->trueTypeFont());
    EXPECT_GT(cjk->width(), 100);
    // The label grows to fit its text around its centre, so the counted area is taken from its
    // width and not from a fixed number.
    EXPECT_GT(Painted(frame, 640 - cjk->width() / 2, 340, 640 + cjk->width() / 2, 380), 200);
    auto* blocks = h.world().FindObject("Screen/Blocks")->GetComponent<UILabel>();
    EXPECT_EQ(blocks->width(), 36) << "two advances of 18 at twice the font's size";
    // The label's centre is at 940 and it is 36 wide, so it starts at 922. 4 pixels further in
    // lies inside the first glyph, which is 16 wide at this size.
    EXPECT_EQ(frame.Pixel(940 - 18 + 4, 360), 0xffffffffu);
}

TEST(Widgets, MissingResourcesAndBrokenMarkupStillDrawWhatTheyCan) {
    Harness h;
    UITestScene ui(h.world());
    WriteSolidPng(h, "resources/UI/red.png", 0xff0000ff);
    h.WritePackageFile("scenes/main.json", R"({"objects": [{"name": "Screen", "components": [{"type": "UIRoot"}], "children": [
      {"name": "Gone", "components": [{"type": "UITexture", "mainTexture": "UI/missing", "width": 100, "height": 100}]},
      {"name": "Tex", "position": [-400, 0], "components": [{"type": "UITexture", "mainTexture": "UI/red", "width": 100, "height": 100}]},
      {"name": "Label", "position": [300, 0], "components": [{"type": "UILabel", "trueTypeFont": "Fonts/missing",
         "text": "[ff00 broken [-] [zzzzzz]markup[-", "fontSize": 24, "width": 400, "height": 40}]},
      {"name": "Bar", "components": [{"type": "UIProgressBar", "value": 0.5, "foregroundWidget": null}]}]}]})");
    ASSERT_TRUE(h.world().LoadScene("main"));
    // Both errors are logged by the load itself, before any step.
    EXPECT_TRUE(Logged("Resource 'UI/missing' is missing", LogLevel::Error));
    EXPECT_TRUE(Logged("Resource 'Fonts/missing' is missing", LogLevel::Error));
    h.Step();
    const Image& frame = UISystem::Find(h.world())->Render();
    EXPECT_EQ(frame.Pixel(240, 360), 0xff0000ffu);
    // "Gone" has no position, so it stands in the centre: 640 and 360, 50 pixels to each side.
    // "Bar" stands there too, and with a null foreground it paints nothing either.
    EXPECT_EQ(Painted(frame, 590, 310, 690, 410), 0) << "the texture that is missing draws nothing";
    // The label's own box: 400 by 40 around (940, 360).
    EXPECT_GT(Painted(frame, 740, 340, 1140, 380), 300) << "the label falls back to the default font";
    // Only the complete "[-]" is taken out, which leaves the spaces on both sides of it. The tag
    // without an end, the one that is not hexadecimal and the cut one at the end stay as plain
    // text.
    EXPECT_EQ(h.world().FindObject("Screen/Label")->GetComponent<UILabel>()->processedText(), "[ff00 broken  [zzzzzz]markup[-");
}

TEST(Widgets, FontDescriptorsOnlyNameFontFolders) {
    Harness h;
    // loads is the expected result of Font::FromFile. A path is judged by where it leads, so one
    // that starts in the font folder and climbs out with ".." is refused. The face must be a
    // number that can be an index: 0 loads, while the string "0" and 1e300 are refused.
    struct Row {
        const char* descriptor;
        bool loads;
    } rows[] = {
        {R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})", true},
        {R"({"file": "/etc/passwd"})", false},
        {R"({"file": "/usr/share/fonts/../../../etc/passwd"})", false},
        {R"({"file": "../../outside.ttf"})", false},
        {R"({"file": "absent.ttf"})", false},
        {R"({"nofile": true})", false},
        {"not json", false},
        {R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": 0})", true},
        {R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": "0"})", false},
        {R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": 1e300})", false},
        {R"({"file": "linked.ttc"})", false},  // a link that leads out of the package
    };
    // The folder must exist before the link can be created in it.
    std::filesystem::create_directories(h.packagePath() / "resources/Fonts");
    std::filesystem::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", h.packagePath() / "resources/Fonts/linked.ttc");
    for (auto& row : rows) {
        // The same file is written again for each row, so FromFile has to read it anew each time.
        h.WritePackageFile("resources/Fonts/f.font", row.descriptor);
        const auto file = h.packagePath() / "resources/Fonts/f.font";
        auto font = Font::FromFile(file);
        EXPECT_EQ(font.has_value(), row.loads) << row.descriptor;
        if (!font) EXPECT_EQ(font.error().file, file.string()) << "the descriptor is named: " << font.error().Text();
    }
}

TEST(Widgets, ProgressBarsClampAndDrawTheirShare) {
    Harness h;
    UITestScene ui(h.world());
    auto* bar = ui.Add<UIProgressBar>("Bar");
    auto* fg = ui.Add<UISprite>("Fg", bar->sceneObject());
    fg->SetDimensions(301, 20);
    bar->foregroundWidget = fg;
    int changes = 0;
    bar->onChange.push_back(EventDelegate([&] { ++changes; }));
    // The rows run in order on one bar. 0.25, 1 and 0 are three changes; NaN is then read as 0,
    // which the bar already holds, so onChange stays at 3.
    struct Row {
        float set, value;
    } rows[] = {{0.25f, 0.25f}, {1.5f, 1}, {-1, 0}, {std::nanf(""), 0}};
    for (auto& row : rows) {
        bar->set_value(row.set);
        EXPECT_FLOAT_EQ(bar->value(), row.value);
        // The share is shown by cutting the foreground's draw region, not by resizing the widget.
        EXPECT_FLOAT_EQ(fg->drawRegion().xMax, row.value);
    }
    EXPECT_EQ(changes, 3) << "setting the value it already has is no change";
    EXPECT_EQ(fg->width(), 301) << "the foreground keeps its size";

    bar->set_value(0.5f);
    h.Step();
    const Image& frame = UISystem::Find(h.world())->Render();
    int y = 360;
    // At 0.5 the foreground, which spans about 490 to 790, is drawn only up to the middle at 640.
    // Pixel 500 is therefore painted and pixel 650 is background.
    EXPECT_NE(frame.Pixel(640 - 140, y), 0x000000ffu);
    EXPECT_EQ(frame.Pixel(640 + 10, y), 0x000000ffu);
}

TEST(Widgets, PopupListsOpenChooseAndClose) {
    Harness h;
    UITestScene ui(h.world());
    auto* box = ui.Add<UISprite>("Language", nullptr, 0, {0, 100, 0});
    box->SetDimensions(200, 30);
    auto* popup = box->sceneObject()->AddComponent<UIPopupList>();
    auto* shown = ui.Add<UILabel>("label", box->sceneObject(), 1);
    popup->label = shown;
    popup->items = {"English", "中文", "한국어"};
    popup->set_value("English");
    // The handler is added after "English" was set, so that first value is not in the list.
    std::vector<std::string> changes;
    popup->onChange.push_back(EventDelegate([&] { changes.push_back(UIPopupList::current()->value()); }));
    // Takes UI units with y up and turns them into pixels with y down. Down and Up are queued
    // together, so a single step handles the whole click.
    auto click = [&](float x, float y) {
        Input::QueuePointer({PointerEvent::Kind::Down, 640 + x, 360 - y, 0});
        Input::QueuePointer({PointerEvent::Kind::Up, 640 + x, 360 - y, 0});
        h.Step();
    };
    h.Step();
    click(0, 100);
    ASSERT_TRUE(popup->isOpen());
    // The items hang below the box, one row of fontSize + 10 each after a 4-unit margin.
    click(0, 85 - 4 - 26 - 13);
    EXPECT_EQ(popup->value(), "中文");
    EXPECT_EQ(shown->text(), "中文");
    EXPECT_EQ(changes, std::vector<std::string>{"中文"});
    // The value is already set in the click's own frame; the list is expected to be closed after
    // one more.
    h.Step();
    EXPECT_FALSE(popup->isOpen());

    click(0, 100);
    ASSERT_TRUE(popup->isOpen());
    // Lands at pixel (1140, 660), outside the box and its items, so the list closes and the value
    // stays.
    click(500, -300);  // anywhere else
    h.Step();
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(popup->value(), "中文");
}

TEST(Widgets, ScreenshotsAreNumberedAndNamedSafely) {
    Harness h;
    UITestScene ui(h.world());
    h.WritePackageFile("scenes/main.json", R"({"objects": [{"name": "Screen", "components": [{"type": "UIRoot"}]}]})");
    auto folder = h.temp() / "shots";
    auto* system = UISystem::Find(h.world());
    // Must come before LoadScene: a loaded scene asks for its screenshot only if a recorder is
    // set.
    system->RecordScreenshots(folder);
    ASSERT_TRUE(h.world().LoadScene("main"));
    h.Step();
    // The scene's own screenshot was taken during the step and has number 1, so this one gets
    // number 2.
    auto end = system->CaptureScreenshot("../../end");
    EXPECT_TRUE(std::filesystem::exists(folder / "0001-scene-main.png"));
    ASSERT_TRUE(end);
    // Each of the six characters in "../../" becomes an underscore, so the reason cannot lead out
    // of the folder.
    EXPECT_EQ(end->filename(), "0002-______end.png");
    auto png = ReadPng(*end);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 1280);
}
