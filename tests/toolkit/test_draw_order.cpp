/*
 * Checks what the toolkit draws first, how drawing is grouped into draw calls and how alpha is
 * inherited. The first test reads names from a freshly built draw list, so changes to the scene
 * show at once. The second reads the draw calls kept by the panels, which are brought up to date
 * by stepping a frame. The third asks the widgets and panels directly and needs neither.
 */
#include <gtest/gtest.h>

#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/widgets/UISprite.h"
#include "toolkit/widgets/UITexture.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;

namespace {

// Builds a new list on every call. It reads item.widget without a check, so the scene must hold
// nothing that is drawn by a renderer instead of a widget.
std::vector<std::string> Order(World& world) {
    std::vector<std::string> names;
    DrawList list = DrawList::Build(world);
    for (auto& item : list.items()) names.push_back(item.widget->sceneObject()->name());
    return names;
}

}  // namespace

TEST(DrawOrder, PanelsByDepthThenWidgetsByDepthThenHierarchy) {
    Harness h;
    UITestScene ui(h.world());
    auto* high = ui.Add<UIPanel>("HighPanel", nullptr, 5);
    auto* low = ui.Add<UIPanel>("LowPanel", nullptr, 1);
    ui.Add<UISprite>("h-top", high->sceneObject(), 10);
    ui.Add<UISprite>("h-bottom", high->sceneObject(), -3);
    ui.Add<UISprite>("l-first", low->sceneObject(), 2);
    ui.Add<UISprite>("l-tie", low->sceneObject(), 2);
    // A widget deep inside the low panel's hierarchy still belongs to it; one under a nested
    // panel belongs to the nested one.
    auto* group = ui.Add<UIWidget>("l-group", low->sceneObject(), 0);
    ui.Add<UISprite>("l-deep", group->sceneObject(), 1);
    auto* nested = ui.Add<UIPanel>("Nested", group->sceneObject(), 3);
    // Depth counts only within a panel: even at -100 this sprite comes after everything in
    // LowPanel, because its own panel has depth 3 and LowPanel has 1.
    ui.Add<UISprite>("n-one", nested->sceneObject(), -100);
    // Widgets outside any panel are drawn by the root as if at panel depth 0.
    ui.Add<UISprite>("loose", nullptr, 99);
    // Panel depths run 0 (no panel), 1, 3, 5. Within LowPanel the widget depths are 0, 1, 2, 2,
    // and the tie at 2 is settled by hierarchy order, so l-first precedes l-tie.
    EXPECT_EQ(Order(h.world()), (std::vector<std::string>{"loose", "l-group", "l-deep", "l-first", "l-tie", "n-one", "h-bottom",
                                                          "h-top"}));

    EXPECT_EQ(group->panel(), low);
    EXPECT_EQ(nested->sceneObject()->GetComponentInChildren<UIWidget>()->panel(), nested);
    EXPECT_EQ(ui.root->sceneObject()->Find("loose")->GetComponent<UIWidget>()->panel(), nullptr);

    // Inactive objects, disabled widgets and disabled panels are not drawn but are still found
    // by walks that include inactive objects.
    group->sceneObject()->SetActive(false);
    // With the group inactive, l-deep and the nested panel with n-one are gone as well; the
    // disabled HighPanel takes both of its sprites along.
    high->set_enabled(false);
    ui.root->sceneObject()->Find("LowPanel/l-tie")->GetComponent<UIWidget>()->set_enabled(false);
    EXPECT_EQ(Order(h.world()), (std::vector<std::string>{"loose", "l-first"}));
    // The five widgets are l-first, l-tie, l-group, l-deep and n-one. The two panels below are
    // LowPanel itself, as the search includes the starting object, and Nested.
    EXPECT_EQ(low->sceneObject()->GetComponentsInChildren<UIWidget>(true).size(), 5u);
    EXPECT_EQ(low->sceneObject()->GetComponentsInChildren<UIPanel>(true).size(), 2u);
}

TEST(DrawOrder, DrawCallsBatchByTextureAndTakeTheirPanelsRenderQueue) {
    Harness h;
    UITestScene ui(h.world());
    auto texA = Texture::FromImage(Image(4, 4));
    auto texB = Texture::FromImage(Image(4, 4));
    auto* automatic = ui.Add<UIPanel>("Automatic", nullptr, 0);
    // a0 and a1 share a texture and fall into one draw call; a2 has another texture and needs a
    // second one, which takes the next queue, 3001.
    for (int i = 0; i < 3; ++i) ui.Add<UITexture>("a" + std::to_string(i), automatic->sceneObject(), i)->set_mainTexture(i < 2 ? texA : texB);
    // A dialog container raised above a panel of depth 5 starts its queue at 3000 + 105.
    auto* container = ui.Add<UIPanel>("Container", nullptr, 105);
    container->renderQueue = UIPanel::RenderQueue::StartAt;
    container->startingRenderQueue = 3105;
    ui.Add<UITexture>("c0", container->sceneObject(), 0)->set_mainTexture(texA);
    ui.Add<UITexture>("c1", container->sceneObject(), 1)->set_mainTexture(texB);
    auto* explicitPanel = ui.Add<UIPanel>("Explicit", nullptr, 200);
    // An explicit queue does not count up: both draw calls stay at 4000 although their textures
    // differ.
    explicitPanel->renderQueue = UIPanel::RenderQueue::Explicit;
    explicitPanel->startingRenderQueue = 4000;
    explicitPanel->set_sortingOrder(7);
    ui.Add<UITexture>("e0", explicitPanel->sceneObject(), 0)->set_mainTexture(texA);
    ui.Add<UITexture>("e1", explicitPanel->sceneObject(), 1)->set_mainTexture(texB);
    // An automatic panel goes on after the queue of the panel before it, here 4000 + 1, and not
    // from 3000 again.
    auto* after = ui.Add<UIPanel>("After", nullptr, 300);
    auto* last = ui.Add<UITexture>("z", after->sceneObject(), 0);
    last->set_mainTexture(texA);
    h.Step();

    auto queues = [](UIPanel* p) {
        std::vector<int> q;
        for (auto& c : p->drawCalls()) q.push_back(c->finalRenderQueue);
        return q;
    };
    EXPECT_EQ(queues(automatic), (std::vector<int>{3000, 3001}));
    EXPECT_EQ(automatic->drawCalls()[0]->widgets.size(), 2u);
    EXPECT_EQ(queues(container), (std::vector<int>{3105, 3106}));
    EXPECT_EQ(queues(explicitPanel), (std::vector<int>{4000, 4000}));
    EXPECT_EQ(explicitPanel->drawCalls()[0]->sortingOrder, 7);
    EXPECT_EQ(queues(after), (std::vector<int>{4001}));
    // Fatal when null, because the next line dereferences the draw call.
    ASSERT_TRUE(last->drawCall());
    EXPECT_EQ(last->drawCall()->finalRenderQueue, 4001);

    // A hidden widget has no draw call once the next frame has been laid out.
    last->sceneObject()->SetActive(false);
    h.Step();
    EXPECT_EQ(last->drawCall(), nullptr);
}

TEST(DrawOrder, AlphaMultipliesDownThroughWidgetsAndPanels) {
    Harness h;
    UITestScene ui(h.world());
    auto* dialog = ui.Add<UIWidget>("Dialog");
    dialog->set_alpha(0.5f);
    auto* panel = ui.Add<UIPanel>("Panel", dialog->sceneObject(), 1);
    panel->set_alpha(0.5f);
    auto* sprite = ui.Add<UISprite>("Sprite", panel->sceneObject());
    sprite->set_alpha(0.8f);
    auto* onPanelObject = panel->sceneObject()->AddComponent<UISprite>();
    // 0.5 from the dialog, 0.5 from the panel and 0.8 of its own multiply to 0.2.
    EXPECT_FLOAT_EQ(sprite->finalAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(onPanelObject->finalAlpha(), 0.25f) << "a panel on the widget's own object counts";
    EXPECT_FLOAT_EQ(panel->finalAlpha(), 0.25f);
    panel->set_alpha(7);
    EXPECT_FLOAT_EQ(panel->alpha(), 1) << "alpha is clamped to 0..1";
}
