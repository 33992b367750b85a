#include <gtest/gtest.h>

#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {
struct Lifecycle : Component {
    static inline std::vector<std::string> log;  // outlives every harness, unlike a test's locals
    std::string tag;
    void Awake() override { log.push_back(tag + ":awake"); }
    void OnEnable() override { log.push_back(tag + ":enable"); }
    void Start() override { log.push_back(tag + ":start"); }
    void Update() override { log.push_back(tag + ":update"); }
    void OnDisable() override { log.push_back(tag + ":disable"); }
    void OnDestroy() override { log.push_back(tag + ":destroy"); }
};
using Trace = std::vector<std::string>;
Lifecycle* Add(SceneObject* o, const std::string& tag) {
    auto c = std::make_unique<Lifecycle>();
    c->tag = tag;
    return static_cast<Lifecycle*>(o->AddComponent(std::move(c)));
}
}  // namespace

TEST(SceneGraph, LifecycleOfAnActiveComponent) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* o = h.world().CreateObject("o");
    o->AddComponent<Lifecycle>();  // tag empty
    EXPECT_EQ(trace, (Trace{":awake", ":enable"}));
    h.Step(2);
    EXPECT_EQ(trace, (Trace{":awake", ":enable", ":start", ":update", ":update"}));
    trace.clear();
    h.world().DestroyImmediate(o);
    EXPECT_EQ(trace, (Trace{":disable", ":destroy"}));
}

TEST(SceneGraph, InactiveObjectsWaitForActivationToAwake) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* parent = h.world().CreateObject("parent");
    auto* child = h.world().CreateObject("child", parent);
    parent->SetActive(false);
    Add(child, "c");
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    h.Step();
    EXPECT_TRUE(trace.empty());
    parent->SetActive(true);
    h.Step();
    EXPECT_EQ(trace, (Trace{"c:awake", "c:enable", "c:start", "c:update"}));
    trace.clear();
    parent->SetActive(false);
    EXPECT_EQ(trace, (Trace{"c:disable"}));
    trace.clear();
    h.world().DestroyImmediate(parent);
    EXPECT_EQ(trace, (Trace{"c:destroy"}));
}

TEST(SceneGraph, NeverAwokenComponentsGetNoDestroyHook) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* o = h.world().CreateObject("o");
    o->SetActive(false);
    Add(o, "x");
    h.world().DestroyImmediate(o);
    EXPECT_TRUE(trace.empty());
}

TEST(SceneGraph, DisabledComponentsSkipUpdateAndEnableLater) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* c = Add(h.world().CreateObject("o"), "c");
    c->set_enabled(false);
    h.Step();
    EXPECT_EQ(trace, (Trace{"c:awake", "c:enable", "c:disable"}));
    trace.clear();
    c->set_enabled(true);
    h.Step();
    EXPECT_EQ(trace, (Trace{"c:enable", "c:start", "c:update"}));
}

TEST(SceneGraph, DeferredAndImmediateDestructionAndWeakReferences) {
    Harness h;
    auto* o = h.world().CreateObject("o");
    auto* child = h.world().CreateObject("child", o);
    Ref<SceneObject> ref(o), childRef(child);
    Ref<Component> comp(child->AddComponent<Lifecycle>());
    auto& trace = Lifecycle::log;
    trace.clear();

    h.world().Destroy(o);
    EXPECT_TRUE(ref) << "deferred: alive until the end of the frame";
    EXPECT_EQ(h.world().FindObject("o"), o);
    h.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(comp);
    EXPECT_EQ(h.world().FindObject("o"), nullptr);

    auto* p = h.world().CreateObject("p");
    Ref<SceneObject> pref(p);
    h.world().DestroyImmediate(p);
    EXPECT_FALSE(pref);
    EXPECT_EQ(h.world().FindObject("p"), nullptr);
}

TEST(SceneGraph, TransformHierarchy) {
    Harness h;
    auto* root = h.world().CreateObject("root");
    auto* a = h.world().CreateObject("a", root);
    auto* b = h.world().CreateObject("b", root);
    auto* leaf = h.world().CreateObject("leaf", a);
    root->set_localPosition({10, 0, 0});
    root->set_localScale({2, 2, 2});
    a->set_localPosition({1, 2, 0});
    a->set_localRotation(Quat::Euler({0, 0, 90}));
    leaf->set_localPosition({1, 0, 0});
    EXPECT_EQ(root->children(), (std::vector<SceneObject*>{a, b}));
    EXPECT_EQ(b->siblingIndex(), 1);
    EXPECT_EQ(root->Find("a/leaf"), leaf);
    EXPECT_EQ(leaf->path(), "root/a/leaf");
    Vec3 w = leaf->position();  // root: (10,0,0)+2*((1,2,0)+rot90(1,0,0)) = (12, 6, 0)
    EXPECT_NEAR(w.x, 12, 1e-4);
    EXPECT_NEAR(w.y, 6, 1e-4);
    leaf->set_position({0, 0, 0});
    EXPECT_NEAR(leaf->position().x, 0, 1e-4);
    EXPECT_NEAR(leaf->position().y, 0, 1e-4);

    leaf->SetParent(b);
    EXPECT_EQ(a->children().size(), 0u);
    EXPECT_EQ(leaf->parent(), b);
    root->SetParent(leaf);  // would be a cycle: refused
    EXPECT_EQ(root->parent(), nullptr);
}

TEST(SceneGraph, FindAndFindObjectsOfTypeInCreationOrder) {
    Harness h;
    auto* first = h.world().CreateObject("x");
    auto* second = h.world().CreateObject("x");
    auto* c1 = first->AddComponent<Lifecycle>();
    auto* c2 = second->AddComponent<Lifecycle>();
    auto& trace = Lifecycle::log;
    trace.clear();
    EXPECT_EQ(h.world().FindObject("x"), first);
    EXPECT_EQ(h.world().FindObjectsOfType<Lifecycle>(), (std::vector<Lifecycle*>{c1, c2}));
    first->SetActive(false);
    EXPECT_EQ(h.world().FindObject("x"), second);
    EXPECT_EQ(h.world().FindObjectsOfType<Lifecycle>(), (std::vector<Lifecycle*>{c2}));
    EXPECT_EQ(h.world().FindObjectsOfType<Lifecycle>(true).size(), 2u);
    auto* kid = h.world().CreateObject("kid", second);
    EXPECT_EQ(h.world().FindObject("x/kid"), kid);
    EXPECT_EQ(h.world().FindObject("/x/kid"), kid);
}

TEST(SceneGraph, ComponentsAddedDuringUpdateStartNextFrame) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            Add(sceneObject(), "new");
        }
    };
    h.world().CreateObject("o")->AddComponent<Spawner>();
    h.Step();
    EXPECT_EQ(trace, (Trace{"new:awake", "new:enable"}));
    h.Step();
    EXPECT_EQ(trace, (Trace{"new:awake", "new:enable", "new:start", "new:update"}));
}
