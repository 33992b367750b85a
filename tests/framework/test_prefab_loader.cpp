#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/core/FieldCodecs.h"
#include "framework/assets/PrefabLoader.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// The described field receives the number PanelText puts into the JSON, which lets a test tell two
// contents of the same path apart.
struct Marker : Component {
    int value = 0;
    static void DescribeFields(FieldList<Marker>& f) { f("value", &Marker::value); }
};
// Neither registered nor named in the template, so asking for it by type has to fail.
struct Absent : Component {};

// A template whose root is placed away from the origin, turned and scaled.
const char* kPanel = R"({"name": "Panel", "position": [5, 6, 7], "rotation": [0, 0, 90], "scale": [2, 2, 2],
                         "components": [{"type": "Marker", "value": %d}], "children": [{"name": "Child"}]})";

// snprintf cuts the text at 511 characters, so a longer kPanel would yield broken JSON; enlarge
// the buffer along with the template.
std::string PanelText(int value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, kPanel, value);
    return buffer;
}

struct Loader : ::testing::Test {
    Harness h;
    SceneObject* parent = nullptr;
    void SetUp() override {
        RegisterComponent<Marker>("Marker");
        h.WritePackageFile("resources/UI/Panel.json", PanelText(1));
        parent = h.world().CreateObject("Parent");
        // Moved and scaled so that a child keeping its world placement could not end up with local
        // position zero and scale one.
        parent->set_localPosition({100, 0, 0});
        parent->set_localScale({3, 3, 3});
    }
    static bool AtCleanLocalTransform(SceneObject* o) {
        return o->localPosition() == Vec3{} && o->localRotation() == Quat{} && o->localScale() == Vec3::One();
    }
};

}  // namespace

TEST_F(Loader, LoadReadsEachPathOnceAndRetriesFailures) {
    auto first = PrefabLoader::Load("UI/Panel");
    ASSERT_TRUE(first);
    // Even with the engine's own cache emptied and the file changed, the loaded template stays.
    h.world().resources().ReleaseAll();
    h.WritePackageFile("resources/UI/Panel.json", PanelText(2));
    EXPECT_EQ(PrefabLoader::Load("UI/Panel"), first);

    EXPECT_FALSE(PrefabLoader::Load("UI/Later"));
    EXPECT_TRUE(Log::Contains("找不到相应的资源(UI/Later)", LogLevel::Error));
    EXPECT_EQ(PrefabLoader::cachedCount(), 1u) << "failures are not cached";
    // The same path succeeds once its file exists, which it could not do if the earlier miss had
    // been remembered.
    h.WritePackageFile("resources/UI/Later.json", PanelText(3));
    EXPECT_TRUE(PrefabLoader::Load("UI/Later"));

    PrefabLoader::Clear();
    EXPECT_EQ(PrefabLoader::cachedCount(), 0u);
    // After Clear the file is read again, so the value is 2 from the second write, not 1. Holding
    // `first` until here keeps the old template alive, so the two pointers cannot match by a
    // reused address.
    auto reloaded = PrefabLoader::Load("UI/Panel");
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded, first);
    EXPECT_EQ(reloaded->Instantiate()->GetComponent<Marker>()->value, 2);
}

TEST_F(Loader, PlacementUnderAParentAndAtTheOrigin) {
    SceneObject* placed = PrefabLoader::Instantiate("UI/Panel", parent);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->parent(), parent);
    EXPECT_TRUE(AtCleanLocalTransform(placed));
    EXPECT_NE(placed->Find("Child"), nullptr);

    SceneObject* loose = PrefabLoader::Instantiate("UI/Panel", nullptr);
    EXPECT_EQ(loose->parent(), nullptr);
    EXPECT_EQ(loose->localPosition(), (Vec3{}));
    EXPECT_EQ(loose->localRotation(), Quat{});
    EXPECT_EQ(loose->localScale(), (Vec3{2, 2, 2})) << "without a parent the scale stays the template's";

    // The typed form by path without a parent keeps the template's own position and rotation;
    // from a held template it goes to the origin.
    Marker* byPath = PrefabLoader::Instantiate<Marker>("UI/Panel", nullptr);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->sceneObject()->localPosition(), (Vec3{5, 6, 7}));
    EXPECT_NE(byPath->sceneObject()->localRotation(), Quat{});
    Marker* held = PrefabLoader::Instantiate<Marker>(PrefabLoader::Load("UI/Panel"), nullptr);
    EXPECT_EQ(held->sceneObject()->localPosition(), (Vec3{}));
    // With a parent the typed form by path resets the transform too; its difference from the held
    // form shows only without one.
    Marker* typedUnder = PrefabLoader::Instantiate<Marker>("UI/Panel", parent);
    EXPECT_TRUE(AtCleanLocalTransform(typedUnder->sceneObject()));

    // A parent that has been destroyed counts as none.
    Ref<SceneObject> gone = h.world().CreateObject("Gone");
    // Destroyed at once while `gone` still refers to it, so the call receives a dead reference
    // rather than an empty one.
    h.world().DestroyImmediate(gone.Get());
    SceneObject* orphan = PrefabLoader::Instantiate(PrefabLoader::Load("UI/Panel"), gone);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->parent(), nullptr);

    // An empty template and an unknown path both give null, even with a usable parent.
    EXPECT_EQ(PrefabLoader::Instantiate(std::shared_ptr<Template>(), parent), nullptr);
    EXPECT_EQ(PrefabLoader::Instantiate("UI/Nothing", parent), nullptr);
}

TEST_F(Loader, ATemplateWithoutTheAskedComponentLeavesNothingBehind) {
    std::size_t before = h.world().Objects().size();
    EXPECT_EQ(PrefabLoader::Instantiate<Absent>("UI/Panel", parent), nullptr);
    EXPECT_EQ(PrefabLoader::Instantiate<Absent>(PrefabLoader::Load("UI/Panel"), parent), nullptr);
    // Checked without a step in between: whatever the failed calls made must be gone when they
    // return, from the world as well as from the parent's children.
    EXPECT_EQ(h.world().Objects().size(), before);
    EXPECT_TRUE(parent->children().empty());
    EXPECT_TRUE(Log::Contains("UI/Panel 리소스는 Absent type 이 아닙니다.", LogLevel::Error));
    EXPECT_TRUE(Log::Contains("Panel 리소스는 Absent type 이 아닙니다.", LogLevel::Error));
}
