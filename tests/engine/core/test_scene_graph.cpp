/*
 * Pins down the behaviour of the object tree: when component hooks run, how activity and
 * transforms pass from parent to child, how objects are found, and how they are destroyed. Each
 * test builds a small world through a Harness, changes the tree, and advances frames with Step
 * where the effect belongs to a frame. Hook order is observed through a static log to which the
 * recording component appends, so tests clear that log before the part they compare. Later cases
 * cover hooks that alter the tree during teardown, and very deep trees, where one call per level
 * would exhaust the stack.
 */
#include <gtest/gtest.h>

#include "engine/base/Assert.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {
// Records each hook as tag:hook, so that an expected trace reads as a plain list, such as c:awake,
// c:enable. The tag is empty unless Add sets it.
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
    // The tag has to be set before the component is handed over, because on an active object Awake
    // and OnEnable run inside AddComponent and already log it.
    c->tag = tag;
    return static_cast<Lifecycle*>(o->AddComponent(std::move(c)));
}
}  // namespace

TEST(SceneGraph, LifecycleOfAnActiveComponent) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* o = h.world().CreateObject("o");
    // On an active object both hooks run within this call, before any frame. Start waits for the
    // first Step and runs once, ahead of the first Update.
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
    // The parent is switched off before the component is added, so the child is inactive through
    // its parent while its own flag stays true. That is why not even Awake runs.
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
    // The component was already disabled by the deactivation above, so teardown adds just the
    // destroy hook and no second disable.
    h.world().DestroyImmediate(parent);
    EXPECT_EQ(trace, (Trace{"c:destroy"}));
}

TEST(SceneGraph, NeverAwokenComponentsGetNoDestroyHook) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* o = h.world().CreateObject("o");
    o->SetActive(false);
    // OnDestroy is the counterpart of Awake. A component on an object that was never active has
    // not awoken, so neither hook runs for it.
    Add(o, "x");
    h.world().DestroyImmediate(o);
    EXPECT_TRUE(trace.empty());
}

TEST(SceneGraph, DisabledComponentsSkipUpdateAndEnableLater) {
    Harness h;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* c = Add(h.world().CreateObject("o"), "c");
    // Disabling before the first frame holds back Start as well as Update. Both come in the first
    // frame after the component is enabled again, and Awake is not repeated.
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
    // Raw pointers would dangle after the destruction, so Refs are used to tell whether the
    // objects and the component still exist.
    Ref<SceneObject> ref(o), childRef(child);
    Ref<Component> comp(child->AddComponent<Lifecycle>());
    auto& trace = Lifecycle::log;
    trace.clear();

    h.world().Destroy(o);
    EXPECT_TRUE(ref) << "deferred: alive until the end of the frame";
    EXPECT_EQ(h.world().FindObject("o"), o);
    // The end of this frame carries out the queued destruction. The child and its component go
    // with the parent, although just the parent was named.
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
    // Setting a world position has to undo the parents' transforms. The parent a sits at (12, 4,
    // 0), so the offset (-12, -4, 0) is halved to (-6, -2, 0) and turned back by 90 degrees,
    // giving the local position (-2, 6, 0).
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
    // Both objects bear the same name, and the one created first wins as long as it is active.
    EXPECT_EQ(h.world().FindObject("x"), first);
    EXPECT_EQ(h.world().FindObjectsOfType<Lifecycle>(), (std::vector<Lifecycle*>{c1, c2}));
    first->SetActive(false);
    // Inactive objects are passed over by name and by type alike, unless the type search is given
    // true.
    EXPECT_EQ(h.world().FindObject("x"), second);
    EXPECT_EQ(h.world().FindObjectsOfType<Lifecycle>(), (std::vector<Lifecycle*>{c2}));
    EXPECT_EQ(h.world().FindObjectsOfType<Lifecycle>(true).size(), 2u);
    auto* kid = h.world().CreateObject("kid", second);
    // The first x is inactive by now, so the path leads through the second one. A leading slash
    // makes no difference here.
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
            // Without this flag another component would be added in each frame, and the second
            // trace would hold more than one new component.
            if (done) return;
            done = true;
            // The object is active, so the new component awakes and is enabled inside this call,
            // but its Start and first Update wait for the next frame.
            Add(sceneObject(), "new");
        }
    };
    h.world().CreateObject("o")->AddComponent<Spawner>();
    h.Step();
    EXPECT_EQ(trace, (Trace{"new:awake", "new:enable"}));
    h.Step();
    EXPECT_EQ(trace, (Trace{"new:awake", "new:enable", "new:start", "new:update"}));
}

namespace {
// root ─ a ─ b ─ c, and root ─ d: the fixture of the activity cases.
struct Tree {
    // Members are initialised in the order of declaration, and each initialiser uses a parent
    // created before it, so root, a, b, c, d must stay in this order.
    SceneObject *root, *a, *b, *c, *d;
    explicit Tree(World& w)
        : root(w.CreateObject("root")), a(w.CreateObject("a", root)), b(w.CreateObject("b", a)), c(w.CreateObject("c", b)),
          d(w.CreateObject("d", root)) {}
    std::vector<bool> Activity() const {
        std::vector<bool> out;
        // The order of this list is the order of the expected values in the table below.
        for (auto* o : {root, a, b, c, d}) out.push_back(o->activeInHierarchy());
        return out;
    }
};
}  // namespace

TEST(SceneGraph, CachedActivityFollowsEveryChange) {
    struct Row {
        std::string name;
        std::function<void(World&, Tree&)> change;
        std::vector<bool> expected;  // root, a, b, c, d
    };
    // An object counts as active when its own flag and those of its ancestors are set. With b off,
    // then a off and on again, b's own flag still holds back b and c, which gives true, true,
    // false, false, true.
    std::vector<Row> rows = {
        {"nothing changed", [](World&, Tree&) {}, {true, true, true, true, true}},
        {"a parent deactivated", [](World&, Tree& t) { t.a->SetActive(false); }, {true, false, false, false, true}},
        {"deactivated and back", [](World&, Tree& t) { t.a->SetActive(false), t.a->SetActive(true); }, {true, true, true, true, true}},
        {"the root deactivated", [](World&, Tree& t) { t.root->SetActive(false); }, {false, false, false, false, false}},
        {"an inactive child stays inactive when its parent comes back",
         [](World&, Tree& t) { t.b->SetActive(false), t.a->SetActive(false), t.a->SetActive(true); }, {true, true, false, false, true}},
        {"an active child below an inactive parent",
         [](World&, Tree& t) { t.a->SetActive(false), t.c->SetActive(false), t.c->SetActive(true); }, {true, false, false, false, true}},
        {"moved out from under an inactive parent",
         [](World&, Tree& t) { t.b->SetActive(false), t.c->SetParent(t.d); }, {true, true, false, true, true}},
        {"moved under an inactive parent", [](World&, Tree& t) { t.d->SetActive(false), t.b->SetParent(t.d); }, {true, true, false, false, false}},
        {"made a root", [](World&, Tree& t) { t.a->SetActive(false), t.b->SetParent(nullptr); }, {true, false, true, true, true}},
        {"destroyed", [](World& w, Tree& t) { w.DestroyImmediate(t.b); }, {true, true, false, false, true}},
    };
    for (auto& row : rows) {
        // Each row gets a new world and tree, so the changes of one row do not reach the next.
        Harness h;
        Tree tree(h.world());
        row.change(h.world(), tree);
        EXPECT_EQ(tree.Activity(), row.expected) << row.name;
    }
}

TEST(SceneGraph, ObjectsCreatedUnderAnInactiveParentAreInactive) {
    Harness h;
    auto* parent = h.world().CreateObject("parent");
    parent->SetActive(false);
    // Neither new object is switched off itself; both take their state from the inactive parent at
    // creation, and reactivating that parent reaches down to the grandchild.
    auto* child = h.world().CreateObject("child", parent);
    auto* grandchild = h.world().CreateObject("grandchild", child);
    EXPECT_FALSE(grandchild->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_TRUE(grandchild->activeInHierarchy());
}

TEST(SceneGraph, HooksSeeTheActivityOfTheMomentTheyRunIn) {
    Harness h;
    struct Watcher : Component {
        std::vector<bool>* seen = nullptr;
        void OnEnable() override { seen->push_back(sceneObject()->activeInHierarchy()); }
        void OnDisable() override { seen->push_back(sceneObject()->activeInHierarchy()); }
    };
    std::vector<bool> seen;
    auto* parent = h.world().CreateObject("parent");
    auto* child = h.world().CreateObject("child", parent);
    auto watcher = std::make_unique<Watcher>();
    // The pointer has to be set before the component is added, since OnEnable runs during
    // AddComponent on this active child and writes through it.
    watcher->seen = &seen;
    child->AddComponent(std::move(watcher));
    // Drops the entry made by that first OnEnable, leaving just the three changes below.
    seen.clear();
    parent->SetActive(false);  // disabled while still active, as the flag changes only after
    parent->SetActive(true);   // enabled once active again
    auto* other = h.world().CreateObject("other");
    other->SetActive(false);
    child->SetParent(other);  // moved first, then disabled below its new, inactive parent
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST(SceneGraph, TeardownCallsChildrenFirstInOrderAndLeavesNothingBehind) {
    Harness h;
    auto& trace = Lifecycle::log;
    auto* root = h.world().CreateObject("root");
    auto* a = h.world().CreateObject("a", root);
    auto* a1 = h.world().CreateObject("a1", a);
    auto* a2 = h.world().CreateObject("a2", a);
    auto* b = h.world().CreateObject("b", root);
    // The first element names std::pair so that the type of the list can be deduced; the others
    // are then converted to it.
    for (auto [o, tag] : {std::pair{root, "root"}, {a, "a"}, {a1, "a1"}, {a2, "a2"}, {b, "b"}}) Add(o, tag);
    trace.clear();
    // Destroying one leaf also takes it out of its parent's list, so the later teardown of root
    // does not meet it again.
    h.world().DestroyImmediate(a2);
    EXPECT_EQ(a->children(), (std::vector<SceneObject*>{a1}));
    h.world().DestroyImmediate(root);
    // Children go before their parent and siblings in creation order, so after a2 the order is a1,
    // a, b, root. Each component is disabled and destroyed before the next one is touched.
    EXPECT_EQ(trace, (Trace{"a2:disable", "a2:destroy", "a1:disable", "a1:destroy", "a:disable", "a:destroy", "b:disable",
                            "b:destroy", "root:disable", "root:destroy"}));
    h.Step();
    EXPECT_TRUE(h.world().Objects().empty());
}

TEST(SceneGraph, TeardownCopesWithHooksThatChangeTheTree) {
    Harness h;
    // Runs a callback from OnDestroy. It must be assigned before the teardown, because calling an
    // empty std::function throws.
    struct Meddler : Component {
        std::function<void()> onDestroy;
        void OnDestroy() override { onDestroy(); }
    };
    auto* root = h.world().CreateObject("root");
    auto* first = h.world().CreateObject("first", root);
    auto* second = h.world().CreateObject("second", root);
    auto* keeper = h.world().CreateObject("keeper");
    Ref<SceneObject> late, moved(second);
    // The first child's hook destroys the root itself, moves its sibling out and adds a child to
    // the dying root: all of it goes, and the sibling is gone from its new parent too.
    first->AddComponent<Meddler>()->onDestroy = [&] {
        second->SetParent(keeper);
        late = h.world().CreateObject("late", root);
        h.world().DestroyImmediate(root);
    };
    // The hook calls DestroyImmediate on this same root while the outer call is still at work, so
    // the teardown must bear being entered twice.
    h.world().DestroyImmediate(root);
    // Moving to keeper does not save the sibling, as it was part of the tree when the teardown
    // began.
    EXPECT_FALSE(moved);
    EXPECT_FALSE(late);
    EXPECT_TRUE(keeper->children().empty());
    h.Step();
    EXPECT_EQ(h.world().Objects(), (std::vector<SceneObject*>{keeper}));
}

TEST(SceneGraph, TreesFarDeeperThanTheCallStack) {
    Harness h;
    constexpr int kDepth = 100000;
    auto& trace = Lifecycle::log;
    trace.clear();
    auto* root = h.world().CreateObject("n");
    SceneObject* deepest = root;
    std::string path;
    for (int i = 1; i < kDepth; ++i) {
        deepest = h.world().CreateObject("n", deepest);
        deepest->set_localPosition({1, 0, 0});
        // The path is relative to root, so it leaves root's own name out and holds 99,999 names.
        path += i == 1 ? "n" : "/n";
    }
    // With root switched off before the component is added at the bottom, the later activation has
    // to travel through the whole chain to awake it.
    root->SetActive(false);
    Add(deepest, "deep");
    EXPECT_TRUE(trace.empty());
    root->SetActive(true);
    EXPECT_EQ(trace, (Trace{"deep:awake", "deep:enable"}));
    EXPECT_EQ(root->GetComponentsInChildren<Lifecycle>().size(), 1u);
    EXPECT_EQ(root->Find(path), deepest);
    // 100,000 names of one letter and 99,999 slashes between them make 199,999 characters.
    EXPECT_EQ(deepest->path().size(), std::size_t(kDepth) * 2 - 1);
    // The 99,999 objects below root each add an offset of 1.
    EXPECT_FLOAT_EQ(deepest->position().x, float(kDepth - 1));
    h.Step(2);
    root->SetActive(false);
    Ref<SceneObject> ref(deepest);
    h.world().Destroy(root);
    h.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(trace.back(), "deep:destroy");
    EXPECT_TRUE(h.world().Objects().empty());
}

// World rotation and scale gather every ancestor, root first; chains longer than the few dozen
// levels walked without allocating give the same answers.
TEST(SceneGraph, WorldTransformsOfDeepChains) {
    // 63, 64 and 65 lie on both sides of a chain length of 64, while 200 goes well past it. With a
    // depth of 1 the loop does not run and the leaf is the root.
    for (int depth : {1, 2, 63, 64, 65, 200}) {
        Harness h;
        SceneObject* leaf = h.world().CreateObject("n");
        for (int i = 1; i < depth; ++i) {
            leaf = h.world().CreateObject("n", leaf);
            leaf->set_localRotation(Quat::Euler({0, 0, 1}));
            leaf->set_localPosition({1, 0, 0});
            if (i % 50 == 0) leaf->set_localScale({2, 2, 2});
        }
        // The scale doubles at i = 50, 100 and 150. For a depth of 200, 199 / 50 gives 3 and the
        // scale is 8; for 65 it is 2.
        const float scale = float(1 << ((depth - 1) / 50));
        EXPECT_FLOAT_EQ(leaf->lossyScale().x, scale) << depth;
        // Each object below the root turns by one degree about the same axis, so the angles simply
        // add up, to 199 degrees at a depth of 200.
        Quat expected = Quat::Euler({0, 0, float(depth - 1)});
        Quat r = leaf->rotation();
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_NEAR(std::abs(r.x * expected.x + r.y * expected.y + r.z * expected.z + r.w * expected.w), 1, 1e-4) << depth;
        leaf->set_position({3, -4, 5});
        Vec3 back = leaf->position();
        // The tolerance is wider than elsewhere because float rounding adds up on the way through
        // the chain and back.
        EXPECT_NEAR(back.x, 3, 1e-2) << depth;
        EXPECT_NEAR(back.y, -4, 1e-2) << depth;
        EXPECT_NEAR(back.z, 5, 1e-2) << depth;
    }
}

TEST(SceneGraph, ADyingParentCanStillBeWalkedFromTheHooksOfItsLastChildren) {
    Harness h;
    struct Walker : Component {
        std::function<void()> onDestroy;
        void OnDestroy() override { onDestroy(); }
    };
    auto* root = h.world().CreateObject("root");
    h.world().CreateObject("first", root)->AddComponent<Lifecycle>();
    auto* second = h.world().CreateObject("second", root);
    // Both results start with values the hook should not produce, so the checks cannot pass if the
    // hook never ran.
    SceneObject* found = root;
    std::size_t lifecycles = 99;
    second->AddComponent<Walker>()->onDestroy = [&] {
        // Switching root off and on makes it walk its children in the middle of the teardown, when
        // the first child is already destroyed and must not be visited.
        root->SetActive(false);
        root->SetActive(true);
        found = root->Find("first");
        // Passing true includes inactive objects, so a count of 0 means that the component is gone
        // and not just hidden.
        lifecycles = root->GetComponentsInChildren<Lifecycle>(true).size();
    };
    h.world().DestroyImmediate(root);
    EXPECT_EQ(found, nullptr) << "the first child is gone by then";
    EXPECT_EQ(lifecycles, 0u);
}

// A build with assertions stops at an EndBatch that ends no batch, which would otherwise leave
// every later batch one level short and awake its components before their references are set.
TEST(SceneGraphInvariants, AnEndBatchWithoutABeginStopsABuildWithAssertions) {
    if (!PRELUDE_ASSERTIONS) GTEST_SKIP() << "assertions are compiled out of this build";
    // The statement runs in a child process, so the abort does not end the test run. The text is a
    // regular expression matched against what the child writes to stderr, hence the escaped
    // parentheses.
    EXPECT_DEATH(
        {
            Harness h;
            h.world().EndBatch();
        },
        "assertion failed: batchDepth_ > 0 \\(every EndBatch ends a BeginBatch\\)");
}
