/*
 * Checks how effects drawn by renderers are placed among a panel's widget draw calls.
 * UIEffectRenderQueue takes the queue of its target widget's draw call, adds an offset and gives
 * the result to the renderers of its object, together with the panel's sorting order. The draw
 * list then merges renderers and draw calls by queue, with sorting order deciding between
 * renderers on one queue. The tests look at queues and orders, at rendered pixels where the pieces
 * overlap, and at the draw list itself.
 */
#include <gtest/gtest.h>

#include "engine/render/ParticleRenderer.h"
#include "engine/render/Renderer.h"
#include "framework/stage/UIEffectRenderQueue.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude::test {
namespace {

// One solid colour per texture, so a pixel read back tells which of the pieces is on top there.
std::shared_ptr<Texture> Flat(std::uint32_t rgba) { return Texture::FromImage(Image(4, 4, rgba)); }

constexpr std::uint32_t kA = 0xff0000ff, kB = 0x0000ffff, kEffect = 0x00ff00ff;

// A panel with two pictures of different textures (two draw calls, queues 3000 and 3001) and an
// effect among them. On the 1280 × 720 screen a UI unit is a pixel, (0, 0) at (640, 360):
//   A      pixels 590..690   (x), 310..410 (y)
//   effect pixels 620..660
//   B      pixels 640..740
struct EffectScene {
    // The members below build on one another from top to bottom: world, panel, pictures, effect,
    // sprite. Reordering them would use something not yet constructed.
    Harness h;
    UITestScene ui{h.world()};
    UIPanel* panel = ui.Add<UIPanel>("Panel");
    UITexture* a = Picture("A", kA, 0, 0);
    UITexture* b = Picture("B", kB, 1, 50);
    SceneObject* effect = h.world().CreateObject("Effect", panel->sceneObject());
    SpriteRenderer* sprite = effect->AddComponent<SpriteRenderer>();

    EffectScene() {
        panel->set_sortingOrder(7);
        sprite->set_sprite(Flat(kEffect));
        sprite->set_size({40, 40});
        sprite->set_material(Material::Create(nullptr));
        // Starts above both draw calls (3000 and 3001), so a test can tell a queue that was
        // followed from one left alone.
        sprite->material()->set_renderQueue(4000);
    }

    UITexture* Picture(const std::string& name, std::uint32_t rgba, int depth, float x) {
        auto* t = ui.Add<UITexture>(name, panel->sceneObject(), depth, {x, 0, 0});
        t->set_mainTexture(Flat(rgba));
        return t;
    }
    UIEffectRenderQueue* Follow(UIWidget* target, int offset) {
        auto* follow = effect->AddComponent<UIEffectRenderQueue>();
        follow->targetWidget = target;
        follow->renderQOffset = offset;
        return follow;
    }
    // Row 360 is the middle of the screen and crosses A, the effect and B, so x alone picks the
    // overlap: 600 is A alone, 630 is A and the effect, 650 is all three.
    std::uint32_t PixelAt(int x) { return UISystem::Find(h.world())->Render().Pixel(x, 360); }
};

TEST(UIEffectRenderQueue, KeepsTheEffectRightAboveItsWidget) {
    EffectScene s;
    EXPECT_EQ(s.PixelAt(650), kEffect) << "queue 4000 draws above everything";
    s.Follow(s.a, 0);
    s.h.Step(2);  // collected on the first frame, following the draw calls drawn
    // A's draw call is on 3000 and the offset is 0. On an equal queue the effect is drawn after
    // the call, so it covers A and stays under B on 3001.
    EXPECT_EQ(s.sprite->material()->renderQueue(), 3000);
    EXPECT_EQ(s.sprite->sortingOrder(), 7);
    EXPECT_EQ(s.PixelAt(600), kA);
    EXPECT_EQ(s.PixelAt(630), kEffect) << "above A";
    EXPECT_EQ(s.PixelAt(650), kB) << "below B";
}

TEST(UIEffectRenderQueue, TheOffsetCountsFromTheWidgetsDrawCall) {
    EffectScene s;
    s.Follow(s.b, 5);
    s.h.Step(2);
    // B's draw call is on 3001, and 3001 + 5 = 3006.
    EXPECT_EQ(s.sprite->material()->renderQueue(), 3006);
    EXPECT_EQ(s.PixelAt(650), kEffect);
}

TEST(UIEffectRenderQueue, AWidgetWithoutADrawCallLeavesTheMaterialsAlone) {
    // Two ways for a widget to have no draw call: its object is inactive, or it has no texture. In
    // both the effect keeps the queue 4000 and sorting order 0 it started with.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "nothing to draw");
        EffectScene s;
        if (hidden) s.a->sceneObject()->SetActive(false);
        else s.a->set_mainTexture(nullptr);
        s.Follow(s.a, 0);
        s.h.Step(3);
        EXPECT_EQ(s.sprite->material()->renderQueue(), 4000);
        EXPECT_EQ(s.sprite->sortingOrder(), 0);
    }
}

TEST(UIEffectRenderQueue, AQueueThatAlreadyMatchesChangesNothingNotEvenTheSortingOrder) {
    EffectScene s;
    // Already the queue that following A would give, so there is nothing to apply; otherwise the
    // panel's order 7 would replace the -2 set below.
    s.sprite->material()->set_renderQueue(3000);
    s.sprite->set_sortingOrder(-2);
    const auto version = s.sprite->material()->version();
    s.Follow(s.a, 0);
    s.h.Step(3);
    EXPECT_EQ(s.sprite->sortingOrder(), -2);
    EXPECT_EQ(s.sprite->material()->version(), version);
}

TEST(UIEffectRenderQueue, FollowsTheRenderersOfTheFirstFrameInactiveOnesIncluded) {
    EffectScene s;
    SceneObject* hiddenChild = s.h.world().CreateObject("Hidden", s.effect);
    auto* hidden = hiddenChild->AddComponent<ParticleRenderer>();
    hiddenChild->SetActive(false);
    UIEffectRenderQueue* follow = s.Follow(s.a, 1);
    // The renderers are collected in this frame: the effect's own sprite and the one on the
    // inactive child. That makes two, and the list is not gathered again later.
    s.h.Step();
    ASSERT_EQ(follow->renderers.size(), 2u);
    auto* late = s.h.world().CreateObject("Late", s.effect)->AddComponent<SpriteRenderer>();
    late->set_material(Material::Create(nullptr));
    s.h.Step(2);
    EXPECT_EQ(s.sprite->material()->renderQueue(), 3001);
    ASSERT_TRUE(hidden->material()) << "a renderer without a material is given its own";
    EXPECT_EQ(hidden->material()->renderQueue(), 3001);
    // 3000 is what a newly created material starts with here, whereas a followed one would have
    // 3000 + 1 = 3001.
    EXPECT_EQ(late->material()->renderQueue(), 3000) << "added later: not followed";
}

TEST(UIEffectRenderQueue, EffectsSharingAMaterialFollowTheirOwnWidgets) {
    EffectScene s;
    // Two effects whose documents name one material file share the one the cache loaded.
    const std::shared_ptr<Material> shared = s.sprite->material();
    constexpr std::uint32_t kOther = 0xffff00ff;
    SceneObject* other = s.h.world().CreateObject("Other", s.panel->sceneObject());
    other->set_localPosition({80, 0, 0});  // pixels 700..740: over B alone
    auto* otherSprite = other->AddComponent<SpriteRenderer>();
    otherSprite->set_sprite(Flat(kOther));
    otherSprite->set_size({40, 40});
    otherSprite->set_material(shared);
    s.Follow(s.a, 0);
    other->AddComponent<UIEffectRenderQueue>()->targetWidget = s.b;
    s.h.Step(4);
    EXPECT_EQ(shared->renderQueue(), 4000) << "the shared material is never changed";
    // Asked of the renderer, not the material: the two effects need different queues, so each
    // renderer keeps its own while the shared material still says 4000.
    EXPECT_EQ(s.sprite->renderQueue(), 3000);
    EXPECT_EQ(otherSprite->renderQueue(), 3001);
    EXPECT_EQ(s.PixelAt(630), kEffect) << "above A";
    EXPECT_EQ(s.PixelAt(650), kB) << "the effect that follows A stays below B";
    EXPECT_EQ(s.PixelAt(720), kOther) << "above B";
}

// The first pair of values goes to the scene's Effect and the second to an added object named
// Second; order lists the expected object names from the bottom up.
struct InterleaveRow {
    const char* name;
    int firstQueue, firstOrder, secondQueue, secondOrder;
    std::vector<std::string> order;
};

class RendererInterleaving : public ::testing::TestWithParam<InterleaveRow> {};

TEST_P(RendererInterleaving, RenderersComeAmongTheDrawCallsByQueueThenSortingOrder) {
    const InterleaveRow& row = GetParam();
    EffectScene s;
    s.sprite->material()->set_renderQueue(row.firstQueue);
    s.sprite->set_sortingOrder(row.firstOrder);
    auto* second = s.h.world().CreateObject("Second", s.panel->sceneObject())->AddComponent<SpriteRenderer>();
    second->set_material(Material::Create(nullptr));
    second->material()->set_renderQueue(row.secondQueue);
    second->set_sortingOrder(row.secondOrder);
    std::vector<std::string> names;
    const DrawList list = DrawList::Build(s.h.world());
    // An item stands for a widget or for a renderer; widget is null in the second case, and the
    // name is then taken from the renderer's object.
    for (const DrawItem& item : list.items())
        names.push_back((item.widget ? static_cast<Component*>(item.widget) : item.renderer)->sceneObject()->name());
    EXPECT_EQ(names, row.order);
}

// A is on queue 3000 and B on 3001. A renderer on a call's queue comes after that call, whatever
// its sorting order: Effect at 3001 with order -5 still follows B. Between renderers on one queue
// the lower order comes first, so 1 (Second) precedes 3 (Effect), and with equal orders Effect,
// created earlier, stays ahead.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererInterleaving,
    ::testing::Values(InterleaveRow{"below everything", 2999, 0, 2000, 0, {"Second", "Effect", "A", "B"}},
                      InterleaveRow{"on the queue of A", 3000, 0, 5000, 0, {"A", "Effect", "B", "Second"}},
                      InterleaveRow{"between the calls", 3000, 0, 3000, 0, {"A", "Effect", "Second", "B"}},
                      InterleaveRow{"by sorting order", 3000, 3, 3000, 1, {"A", "Second", "Effect", "B"}},
                      InterleaveRow{"queue first", 3001, -5, 3000, 9, {"A", "Second", "B", "Effect"}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "on the
        // queue of A" becomes "on_the_queue_of_A".
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(RendererInterleaving, RenderersTakeNoPointerEventsAndHitTestingSkipsThem) {
    EffectScene s;
    s.a->collider = true;
    DrawList list = DrawList::Build(s.h.world());
    // At x 630 the effect on queue 4000 lies over A, and B begins at 640, so the hit has to pass
    // through the effect to reach A.
    EXPECT_EQ(UIInputRouter::HitTest(list, 630, 360), s.a->sceneObject());
}

}  // namespace
}  // namespace prelude::test
