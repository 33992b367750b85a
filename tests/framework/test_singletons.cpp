/*
 * Tests two kinds of singleton. One is a component found in the harness's world, or created there
 * on an object of its own, when it is first asked for; the other is a plain object created on
 * first use and handed out as a shared or raw pointer. Both keep their instance in static state,
 * so each test builds a Harness before touching them, and the end of that harness frees what the
 * plain kind still keeps. The tests follow an instance from first use through reuse, duplicates
 * and reset or destruction.
 */
#include <gtest/gtest.h>

#include "engine/core/FieldCodecs.h"
#include "framework/data/Singleton.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {
struct Manager : Singleton<Manager> {};
// Asks for itself while it is being created, as managers whose Awake wires up their own services do.
struct SelfAsking : Singleton<SelfAsking> {
    SelfAsking* seenInAwake = nullptr;
    int createdObjects = 0;
    void Awake() override {
        const auto before = world().Objects().size();
        seenInAwake = Instance();
        createdObjects = static_cast<int>(world().Objects().size() - before);
    }
};
// Left out of the registration in Fixture on purpose, so its object's name has to come from the
// C++ type.
struct Unregistered : Singleton<Unregistered> {};
template <class T>
struct Holder : Singleton<Holder<T>> {};
struct Cache : SingletonN<Cache> {
    int value = 0;
};
// Counts destructor runs. The counter is static and outlives a harness, so a test sets it to zero
// before relying on it.
struct Counted : SingletonN<Counted> {
    static inline int destroyed = 0;
    int value = 0;
    ~Counted() { ++destroyed; }
};
// The harness is a member and therefore exists before the constructor body registers the component
// types.
struct Fixture {
    Harness h;
    Fixture() {
        RegisterComponent<Manager>("Manager");
        RegisterComponent<SelfAsking>("SelfAsking");
    }
};
}  // namespace

TEST(Singleton, FirstUseCreatesOnePersistentObjectAndLaterUsesReuseIt) {
    Fixture f;
    auto* first = Manager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sceneObject()->name(), "(singleton) Manager");
    EXPECT_TRUE(first->sceneObject()->persistent());
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_EQ(f.h.world().Objects().size(), 1u);
    EXPECT_TRUE(Manager::CheckInstance());
}

TEST(Singleton, UnregisteredTypesAreNamedByTheirReadableClassName) {
    Fixture f;
    EXPECT_EQ(Unregistered::Instance()->sceneObject()->name(), "(singleton) Unregistered");
    // Only the outer class loses its namespace; the template argument keeps its full name.
    EXPECT_EQ(Holder<Manager>::Instance()->sceneObject()->name(), "(singleton) Holder<(anonymous namespace)::Manager>");
}

TEST(Singleton, PlacedComponentsAreFoundAndDuplicatesLogged) {
    Fixture f;
    auto* placed = f.h.world().CreateObject("a")->AddComponent<Manager>();
    // A placed component does not count until Instance() has looked for it and remembered it.
    EXPECT_FALSE(Manager::CheckInstance()) << "CheckInstance never creates";
    EXPECT_EQ(Manager::Instance(), placed);
    EXPECT_FALSE(placed->sceneObject()->persistent()) << "a found component is not marked";
    EXPECT_EQ(f.h.world().Objects().size(), 1u);
    EXPECT_EQ(Log::Count("Manager is duplicated !!"), 0u);

    Fixture g;
    auto* one = g.h.world().CreateObject("a")->AddComponent<Manager>();
    g.h.world().CreateObject("b")->AddComponent<Manager>();
    // The first call searches, finds two, logs once and keeps the one created first. The second
    // call returns the remembered instance without searching, so the count stays at 1.
    EXPECT_EQ(Manager::Instance(), one);
    EXPECT_EQ(Manager::Instance(), one);
    EXPECT_EQ(Log::Count("Manager is duplicated !!"), 1u) << "logged only while the instance was none";
}

TEST(Singleton, DestroyingAnyInstanceEndsItForGood) {
    Fixture f;
    auto* real = Manager::Instance();
    Ref<SceneObject> realObject(real->sceneObject());
    auto* duplicate = f.h.world().CreateObject("dup")->AddComponent<Manager>();
    // Destroying a mere duplicate closes the type: Instance() answers null from here on and
    // creates no replacement. The real object is gone after the next step, and OnEditorInit()
    // opens the type again.
    f.h.world().DestroyImmediate(duplicate->sceneObject());
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_FALSE(Manager::CheckInstance());
    f.h.Step();
    EXPECT_FALSE(realObject) << "the real instance went with the duplicate";
    Manager::OnEditorInit();
    EXPECT_NE(Manager::Instance(), nullptr);
}

TEST(Singleton, AskingForItselfFromItsOwnAwakeAnswersTheComponentBeingCreated) {
    Fixture f;
    // Awake runs inside this call, before it has returned an instance. The nested call must find
    // the component already attached to its object, or it would create a second one.
    auto* instance = SelfAsking::Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->seenInAwake, instance);
    EXPECT_EQ(instance->createdObjects, 0) << "the nested call creates nothing of its own";
    EXPECT_EQ(f.h.world().FindObjectsOfType<SelfAsking>().size(), 1u);
    EXPECT_EQ(SelfAsking::Instance(), instance);
    EXPECT_EQ(Log::Count("SelfAsking is duplicated !!"), 0u);
}

TEST(SingletonN, ResetGivesAFreshObjectAndHoldersKeepTheOld) {
    Harness h;
    EXPECT_FALSE(Cache::CheckInstance());
    auto held = Cache::Shared();
    held->value = 5;
    Cache::ResetInstance();
    EXPECT_FALSE(Cache::CheckInstance());
    // The held pointer keeps the old object alive, so its address cannot be reused and a different
    // address proves a new object.
    EXPECT_NE(Cache::Instance(), held.get());
    EXPECT_EQ(Cache::Instance()->value, 0);
    EXPECT_EQ(held->value, 5);
}

TEST(SingletonN, ResetLeavesHoldersOfTheRawPointerTheirObject) {
    Counted::destroyed = 0;
    {
        // The inner block ends the harness before the last check, which counts what its end has
        // freed.
        Harness h;
        Counted* raw = Counted::Instance();
        raw->value = 7;
        Counted::ResetInstance();
        Counted::ResetInstance();  // nothing to forget: nothing happens
        EXPECT_EQ(Counted::destroyed, 0) << "still in use through its raw pointer";
        EXPECT_EQ(raw->value, 7);
        // Creates the second Counted, which is why two destructions are expected below.
        EXPECT_NE(Counted::Instance(), raw);
    }
    EXPECT_EQ(Counted::destroyed, 2) << "both are freed with the static state";
}
