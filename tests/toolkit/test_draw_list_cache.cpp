// The kept draw list is the list a fresh build would give after every kind of change, and is kept
// (not built again) while nothing changes.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Renderer.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/render/DrawListCache.h"
#include "toolkit/widgets/UISprite.h"

using namespace prelude;

namespace {

// Two panels with a sprite under each and a sprite renderer beside them. The members initialise in
// declaration order, which matters here: ui needs h, group needs front, and Sprite() uses ui while
// a and b are being made. The group carries no widget of its own, so moving, scaling or
// deactivating it changes the list only through what lies below it.
struct Scene {
    test::Harness h;
    test::UITestScene ui{h.world()};
    UIPanel* front = ui.Add<UIPanel>("Front", nullptr, 1);
    UIPanel* back = ui.Add<UIPanel>("Back", nullptr, 0);
    SceneObject* group = h.world().CreateObject("Group", front->sceneObject());
    UISprite* a = Sprite("A", group, 2);
    UISprite* b = Sprite("B", back->sceneObject(), 0);
    SpriteRenderer* sparks = h.world().CreateObject("Sparks", front->sceneObject())->AddComponent<SpriteRenderer>();

    Scene() { sparks->set_sprite(Texture::FromImage(Image(2, 2, 0xffffffff))); }

    UISprite* Sprite(const char* name, SceneObject* parent, int depth) {
        auto* s = ui.Add<UISprite>(name, parent, depth);
        s->SetDimensions(40, 30);
        s->set_color({1, 0, 0, 1});
        return s;
    }
};

// The sizes are asserted first because the loop indexes both lists by the same i. The floats are
// compared exactly, not nearly: a kept list has to hold the very values a new build computes.
void ExpectSameItems(const DrawList& kept, const DrawList& fresh) {
    ASSERT_EQ(kept.items().size(), fresh.items().size());
    for (std::size_t i = 0; i < kept.items().size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const DrawItem &k = kept.items()[i], &f = fresh.items()[i];
        EXPECT_EQ(k.widget, f.widget);
        EXPECT_EQ(k.renderer, f.renderer);
        EXPECT_EQ(k.panel, f.panel);
        EXPECT_EQ(k.toScreen.tx, f.toScreen.tx);
        EXPECT_EQ(k.toScreen.ty, f.toScreen.ty);
        EXPECT_EQ(k.toScreen.a, f.toScreen.a);
        EXPECT_EQ(k.finalAlpha, f.finalAlpha);
        EXPECT_EQ(k.renderQueue, f.renderQueue);
    }
}

// One row of the suite: the text names the test and the function edits a scene whose list is
// already cached.
struct Change {
    const char* what;
    std::function<void(Scene&)> make;
};

class DrawListCacheChanges : public ::testing::TestWithParam<Change> {};

TEST_P(DrawListCacheChanges, TheKeptListIsTheFreshOne) {
    Scene s;
    DrawListCache cache;
    // This first Get fills the cache before the change. Without it the second Get would build from
    // the changed scene and could not show a stale list.
    cache.Get(s.h.world());
    GetParam().make(s);
    // No frame is stepped after the change, so the cache has to notice it on the Get itself.
    ExpectSameItems(cache.Get(s.h.world()), DrawList::Build(s.h.world()));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DrawListCacheChanges,
    ::testing::Values(Change{"an object above a widget moves", [](Scene& s) { s.group->set_localPosition({50, 20, 0}); }},
                      Change{"an object above a widget is scaled", [](Scene& s) { s.group->set_localScale({2, 2, 1}); }},
                      Change{"an object above a widget is deactivated", [](Scene& s) { s.group->SetActive(false); }},
                      Change{"a widget is disabled", [](Scene& s) { s.b->set_enabled(false); }},
                      Change{"a widget is added", [](Scene& s) { s.Sprite("C", s.group, 1); }},
                      Change{"a widget is destroyed", [](Scene& s) { s.h.world().DestroyImmediate(s.a->sceneObject()); }},
                      Change{"a widget's depth", [](Scene& s) { s.b->set_depth(-3); }},
                      Change{"a widget's alpha", [](Scene& s) { s.a->set_alpha(0.5f); }},
                      Change{"a panel's depth", [](Scene& s) { s.back->set_depth(5); }},
                      Change{"a panel's alpha", [](Scene& s) { s.front->set_alpha(0.25f); }},
                      Change{"a panel's render queue settings",
                             [](Scene& s) {
                                 // These two are assigned directly, not through a set_ function,
                                 // as are the root's manualHeight and the screen's width below.
                                 s.front->renderQueue = UIPanel::RenderQueue::StartAt;
                                 s.front->startingRenderQueue = 4000;
                             }},
                      Change{"a root's fit", [](Scene& s) { s.ui.root->manualHeight = 1080; }},
                      Change{"the screen's size", [](Scene& s) { s.h.world().screen().width = 2400; }},
                      Change{"a renderer's sorting order", [](Scene& s) { s.sparks->set_sortingOrder(-7); }},
                      Change{"the root is disabled", [](Scene& s) { s.ui.root->set_enabled(false); }}),
    [](const ::testing::TestParamInfo<Change>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the rest is
        // dropped: "a widget's depth" becomes "awidgetsdepth". The names must stay distinct after
        // that.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(DrawListCache, AStillFrameKeepsTheListAndItsDrawCalls) {
    Scene s;
    DrawListCache cache;
    const auto calls = cache.Get(s.h.world()).drawCalls();
    // Frames pass with nothing changed, then two setters are given the values already in place.
    // Neither may count as a change.
    s.h.Step(3);
    s.a->set_color({1, 0, 0, 1});  // the colour it has: no change
    s.group->set_localPosition(s.group->localPosition());
    EXPECT_EQ(cache.Get(s.h.world()).drawCalls(), calls) << "the same draw calls, not new ones";
    // A real change of colour must give other draw calls, which shows that the equality above can
    // fail.
    s.a->set_color({0, 1, 0, 1});
    EXPECT_NE(cache.Get(s.h.world()).drawCalls(), calls);
}

}  // namespace
