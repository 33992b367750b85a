#include <gtest/gtest.h>

#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/render/DrawList.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;

namespace {

constexpr int kLevels = 100000;
constexpr int kPanelLevel = kLevels / 2;

// A chain of widgets, each one unit to the right of its parent, built by code as deep as a call
// stack would not go; a panel halfway down, and alphas that halve every 10,000 levels.
struct DeepChain {
    Harness h;
    UITestScene ui{h.world()};
    std::vector<UIWidget*> levels;
    UIPanel* panel = nullptr;

    DeepChain() {
        SceneObject* parent = nullptr;
        for (int i = 0; i < kLevels; ++i) {
            UIWidget* w = ui.Add<UIWidget>("level", parent, 0, {1, 0, 0});
            if (i % 10000 == 0) w->set_alpha(0.5f);
            if (i == kPanelLevel) panel = w->sceneObject()->AddComponent<UIPanel>();
            levels.push_back(w);
            parent = w->sceneObject();
        }
    }
};

}  // namespace

TEST(DeepWidgets, AChainOfAHundredThousandLevelsIsListedInOrderWithWhatEachInherits) {
    DeepChain chain;
    DrawList list = DrawList::Build(chain.h.world());
    ASSERT_EQ(list.items().size(), std::size_t(kLevels));
    // The root's own widgets come first, then the panel's, each in hierarchy order.
    for (int i = 0; i < kLevels; ++i) {
        const DrawItem& item = list.items()[std::size_t(i)];
        ASSERT_EQ(item.widget, chain.levels[std::size_t(i)]) << "level " << i;
        ASSERT_EQ(item.panel, i >= kPanelLevel ? chain.panel : nullptr) << "level " << i;
    }
    // Against the lookups a single widget makes on its own, walking up to the root.
    const Affine2 rootToScreen = chain.ui.root->RootToScreen();
    for (int i : {0, 1, 9999, 10000, 10001, kPanelLevel - 1, kPanelLevel, kPanelLevel + 1, kLevels - 1}) {
        const DrawItem& item = list.items()[std::size_t(i)];
        UIWidget* w = chain.levels[std::size_t(i)];
        Affine2 expected = rootToScreen * RelativeAffine(*w->sceneObject(), *chain.ui.root->sceneObject());
        EXPECT_FLOAT_EQ(item.toScreen.tx, expected.tx) << "level " << i;
        EXPECT_FLOAT_EQ(item.toScreen.ty, expected.ty) << "level " << i;
        EXPECT_FLOAT_EQ(item.toScreen.a, expected.a) << "level " << i;
        EXPECT_FLOAT_EQ(item.parentAlpha, w->parentAlpha()) << "level " << i;
        EXPECT_FLOAT_EQ(item.finalAlpha, w->finalAlpha()) << "level " << i;
    }
    // The last level sits a hundred thousand units right of the root, under ten halvings.
    EXPECT_FLOAT_EQ(list.items().back().toScreen.tx, rootToScreen.Apply({float(kLevels), 0}).x);
    EXPECT_FLOAT_EQ(list.items().back().finalAlpha, 1.0f / 1024);
}

TEST(DeepWidgets, HidingAnObjectHalfwayDownHidesEverythingBelowIt) {
    DeepChain chain;
    chain.levels[kPanelLevel]->sceneObject()->SetActive(false);
    DrawList list = DrawList::Build(chain.h.world());
    ASSERT_EQ(list.items().size(), std::size_t(kPanelLevel));
    EXPECT_EQ(list.items().back().widget, chain.levels[kPanelLevel - 1]);
}
