/*
 * Drives JSON documents through the whole path from text to live objects: parsing, filling
 * component fields by their described names, resolving references, then cloning or replacing what
 * was built. A test writes files into its Harness's package folder, registers the component types,
 * loads through the world or its resources, and looks at the objects, the captured log and the
 * emitted events. The types have to be registered before a document that names them is loaded.
 * Queued loads do their work inside a step, so the asynchronous tests compare the world before and
 * after h.Step().
 */
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/RegularFile.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// Has a field for each kind of value the documents here write: numbers, a flag, text, a vector, a
// colour, one reference, a list of references and a resource.
struct Spinner : Component {
    float speed = 1;
    int count = 0;
    bool on = false;
    std::string label;
    Vec3 axis;
    Color tint;
    Ref<SceneObject> target;
    std::vector<Ref<SceneObject>> targets;
    std::shared_ptr<TextAsset> notes;
    // Left out of DescribeFields, so no document can set it. It turns true only if Awake runs
    // while target already points at an object.
    bool awokeWithTarget = false;
    void Awake() override { awokeWithTarget = bool(target); }
    // The strings are the JSON keys a document uses, and they also appear in error places such as
    // "A Spinner.speed". Renaming one changes both.
    static void DescribeFields(FieldList<Spinner>& f) {
        f("speed", &Spinner::speed)("count", &Spinner::count)("on", &Spinner::on)("label", &Spinner::label)("axis", &Spinner::axis)(
            "tint", &Spinner::tint)("target", &Spinner::target)("targets", &Spinner::targets)("notes", &Spinner::notes);
    }
};

// Refers to a component instead of an object, so its JSON needs the object's path in "ref" and the
// type name in "component". Either half can fail: no such object, or an object without that
// component.
struct Pointer : Component {
    Ref<Spinner> spinner;
    static void DescribeFields(FieldList<Pointer>& f) { f("spinner", &Pointer::spinner); }
};

// A level that its setter keeps within 0..10, and a width that documents may set within 0..100.
struct Gauge : Component {
    int level_ = 0;
    int width = 0;
    void set_level(int level) { level_ = std::clamp(level, 0, 10); }
    // The two fields treat a value out of range differently. A level of 2147483647 goes through
    // set_level and becomes 10, while a width of -1 is an error that fails the document.
    static void DescribeFields(FieldList<Gauge>& f) { f("level", &Gauge::level_, &Gauge::set_level).Within("width", &Gauge::width, 0, 100); }
};

// These names are what a document writes under "type". A name that is not registered fails the
// load with "unknown component type".
void RegisterTestTypes() {
    RegisterComponent<Spinner>("Spinner");
    RegisterComponent<Pointer>("Pointer");
    RegisterComponent<Gauge>("Gauge");
}

// Wheel refers to Hub, which comes later in the text, and Hub refers back to Wheel, so no order of
// building would let each reference be resolved as it is read. Wheel is inactive so that the test
// can activate it by hand.
const char* kScene = R"({"objects": [
  {"name": "Root", "position": [1, 2, 3], "children": [
     {"name": "Wheel", "active": false, "components": [
        {"type": "Spinner", "speed": 2.5, "count": 3, "on": true, "label": "x", "axis": [0, 1, 0], "tint": "#ff000080",
         "target": {"ref": "Root/Hub"}, "targets": [{"ref": "Root"}, {"ref": "Other"}], "notes": "Text/notes"}]},
     {"name": "Hub", "components": [{"type": "Pointer", "spinner": {"ref": "Root/Wheel", "component": "Spinner"}}]}]},
  {"name": "Other"}]})";

}  // namespace

TEST(Documents, ASceneLoadsWithValuesReferencesAndResources) {
    Harness h;
    RegisterTestTypes();
    h.WritePackageFile("scenes/main.json", kScene);
    h.WritePackageFile("resources/Text/notes.txt", "hello");
    ASSERT_TRUE(h.world().LoadScene("main"));
    // Objects come parent first, then children in document order, and inactive ones are listed
    // too: Root is 0 and Wheel is 1.
    auto* wheel = h.world().Objects()[1];
    ASSERT_EQ(wheel->path(), "Root/Wheel");
    EXPECT_FALSE(wheel->activeSelf());
    auto* s = wheel->GetComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->count, 3);
    EXPECT_TRUE(s->on);
    EXPECT_EQ(s->axis, (Vec3{0, 1, 0}));
    // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(s->tint.a, 128 / 255.0, 1e-6);
    EXPECT_EQ(s->target->name(), "Hub");
    ASSERT_EQ(s->targets.size(), 2u);
    EXPECT_EQ(s->targets[1]->name(), "Other");
    ASSERT_TRUE(s->notes);
    EXPECT_EQ(s->notes->text, "hello");
    auto* hub = h.world().FindObject("Root/Hub");
    // Compared with the pointer found through GetComponent, so the reference must reach that very
    // component and not merely one of the same type.
    EXPECT_EQ(hub->GetComponent<Pointer>()->spinner.Get(), s);
    EXPECT_EQ(h.world().FindObject("Root")->localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(h.world().events().emitted().back()["event"], "scene");
    wheel->SetActive(true);
    EXPECT_TRUE(s->awokeWithTarget) << "references are filled before Awake";
}

// Each row loads one broken document in a fresh world and checks that the same error arrives four
// ways: as the returned Error, as its place and reason, as the last log line and as the
// "scene-failed" event.
TEST(Documents, BadDocumentsNameTheFileAndThePlace) {
    struct Row {
        std::string text;
        std::string place;
        std::string reason;
        // Bad JSON, unknown types and dangling references are found while the current scene still
        // stands. A value of the wrong type, like the speed "fast", is found only when the fields
        // are filled, and by then the old scene is gone.
        bool foundBeforeLoading = true;  // else the scene it replaces is already gone
        std::string unknownType = {};
    };
    std::vector<Row> rows = {
        {R"({"objects": [)", "", "not valid JSON"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "A", "unknown component type 'Nope'", true, "Nope"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "target": {"ref": "A/Missing"}}]}]})", "A Spinner.target",
         "reference \"A/Missing\" does not name an object"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "speed": "fast"}]}]})", "A Spinner.speed", "expected a number", false},
        {R"({"objects": [{"name": "A", "components": [{"type": "Pointer", "spinner": {"ref": "A", "component": "Spinner"}}]}]})",
         "A Pointer.spinner", "the object \"A\" has no component \"Spinner\""},
        {R"([1, 2])", "", "a document must be a JSON object"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.text);
        Harness h;
        RegisterTestTypes();
        // Plays the scene that the load would replace. Afterwards one object means the error came
        // before the replacement, and none means it came after.
        h.world().CreateObject("Survivor");
        h.WritePackageFile("scenes/bad.json", row.text);
        auto loaded = h.world().LoadScene("bad");
        ASSERT_FALSE(loaded);
        const Error& error = loaded.error();
        // Only the file name is compared, because the folder belongs to the harness and differs
        // from run to run.
        EXPECT_EQ(std::filesystem::path(error.file).filename(), "bad.json");
        EXPECT_EQ(error.place, row.place);
        EXPECT_NE(error.reason.find(row.reason), std::string::npos) << error.Text();
        auto lines = Log::Captured();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().text, error.Text()) << "the line logged";
        const Json& event = h.world().events().emitted().back();
        EXPECT_EQ(event["event"], "scene-failed");
        // The default of value() is an empty string, so rows without an unknown type also pass
        // when the event has no "type" key.
        EXPECT_EQ(event.value("type", std::string()), row.unknownType) << "the type a module lacks is told";
        EXPECT_EQ(h.world().Objects(true).size(), row.foundBeforeLoading ? 1u : 0u) << "a failed document leaves nothing behind: " << row.text;
    }
}

// Separates two failures of a resource field. A missing resource leaves the field null with a log
// line and the scene loads; a resource that exists but cannot be read fails the whole scene.
TEST(Documents, MissingResourceIsLoggedAndTheRestLoads) {
    Harness h;
    RegisterTestTypes();
    h.WritePackageFile("scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "notes": "Text/none", "count": 7}]}]})");
    ASSERT_TRUE(h.world().LoadScene("s"));
    auto* s = h.world().FindObject("A")->GetComponent<Spinner>();
    // In the document "count" stands after the missing "notes", so a 7 here shows that filling
    // went on past it.
    EXPECT_EQ(s->count, 7);
    EXPECT_FALSE(s->notes);
    EXPECT_NE(Log::Captured().back().text.find("Resource 'Text/none' is missing"), std::string::npos);

    // One that is there but cannot be used fails the scene, and the scene's error says why.
    const auto huge = h.packagePath() / "resources/Text/huge.txt";
    // resize_file needs an existing file, so a one-byte file is written first and then grown to
    // one byte over the limit.
    h.WritePackageFile("resources/Text/huge.txt", "x");
    std::filesystem::resize_file(huge, kMaxDocumentBytes + 1);  // sparse: nothing is written
    h.WritePackageFile("scenes/t.json", R"({"objects": [{"name": "B", "components": [{"type": "Spinner", "notes": "Text/huge"}]}]})");
    auto refused = h.world().LoadScene("t");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().place, "B Spinner.notes");
    // The resource's own error, with its path and the limit, is set inside the scene's reason,
    // while place still names the object and field that asked for it.
    EXPECT_EQ(refused.error().reason, "resource 'Text/huge' cannot be used: " + huge.string() + ": larger than the " +
                                          std::to_string(kMaxDocumentBytes) + " bytes a document may have");
}

// References inside a template must point into the tree being made, whether it comes from
// Instantiate or CloneObject. References to objects outside that tree must keep their target.
TEST(Documents, TemplatesInstantiateAndCloneWithInnerReferencesRemapped) {
    Harness h;
    RegisterTestTypes();
    auto* outside = h.world().CreateObject("Outside");
    h.WritePackageFile("resources/UI/thing.json", R"({"name": "Thing", "children": [
        {"name": "Hub"},
        {"name": "Wheel", "components": [{"type": "Spinner", "speed": 4, "target": {"ref": "Thing/Hub"}}]}]})");
    auto tpl = h.world().resources().Load<Template>("UI/thing");
    ASSERT_TRUE(tpl);
    EXPECT_EQ(h.world().resources().Load<Template>("UI/thing"), tpl) << "cached";
    auto* parent = h.world().CreateObject("Parent");
    auto* a = tpl->Instantiate(parent);
    auto* b = tpl->Instantiate(parent);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(parent->children().size(), 2u);
    auto* sa = a->Find("Wheel")->GetComponent<Spinner>();
    auto* sb = b->Find("Wheel")->GetComponent<Spinner>();
    // The template holds a single path, "Thing/Hub", yet each instance gets its own Hub. Resolving
    // the path in the world instead would let both wheels share one.
    EXPECT_EQ(sa->target.Get(), a->Find("Hub"));
    EXPECT_EQ(sb->target.Get(), b->Find("Hub"));

    sa->speed = 9;
    // Sets up both cases for the clone: outside is not part of the tree being copied, while a is
    // its root.
    sa->targets = {Ref<SceneObject>(outside), Ref<SceneObject>(a)};
    auto* copy = CloneObject(*a);
    ASSERT_NE(copy, nullptr);
    auto* sc = copy->Find("Wheel")->GetComponent<Spinner>();
    // The template says 4 and the live object was changed to 9, so the clone is taken from the
    // object as it is now and not from its template.
    EXPECT_FLOAT_EQ(sc->speed, 9);
    EXPECT_EQ(sc->target.Get(), copy->Find("Hub")) << "inner reference points into the copy";
    EXPECT_EQ(sc->targets[0].Get(), outside) << "outer reference kept";
    EXPECT_EQ(sc->targets[1].Get(), copy);
}

// A single load removes the objects of the current scene except the persistent ones, and does so
// only once the new scene has been found.
TEST(Documents, SceneLoadsReplaceTheSceneAndKeepThePersistentSet) {
    Harness h;
    RegisterTestTypes();
    h.WritePackageFile("scenes/one.json", R"({"objects": [{"name": "A"}]})");
    h.WritePackageFile("scenes/two.json", R"({"objects": [{"name": "B"}]})");
    ASSERT_TRUE(h.world().LoadScene("one"));
    auto* keeper = h.world().CreateObject("Keeper");
    h.world().DontDestroyOnLoad(keeper);
    // A Ref turns false when its object is destroyed, so it can still be asked after the scene has
    // gone. A raw pointer could not.
    Ref<SceneObject> a(h.world().FindObject("A"));
    auto op = h.world().LoadSceneAsync("two");
    // The load is only queued here: A stays alive until the step below carries it out.
    EXPECT_FALSE(op.isDone());
    EXPECT_TRUE(a);
    h.Step();
    EXPECT_TRUE(op.isDone());
    EXPECT_TRUE(op.error().empty());
    EXPECT_FALSE(a);
    EXPECT_NE(h.world().FindObject("B"), nullptr);
    EXPECT_NE(h.world().FindObject("Keeper"), nullptr);
    EXPECT_EQ(h.world().activeSceneName(), "two");

    // The call itself reports nothing about the missing scene. The error is read from the
    // operation after the next step.
    auto missing = h.world().LoadSceneAsync("nowhere");
    h.Step();
    EXPECT_TRUE(missing.isDone());
    EXPECT_FALSE(missing.error().empty());
    EXPECT_NE(h.world().FindObject("B"), nullptr) << "a failed load keeps the current scene";
}

// Additive loads put their objects beside the current ones and leave the active scene name alone.
// The added objects are not persistent, so the next single load removes them with the rest.
TEST(Documents, AnAdditiveLoadKeepsTheLoadedScenesAndTheActiveOne) {
    Harness h;
    RegisterTestTypes();
    h.WritePackageFile("scenes/one.json", R"({"objects": [{"name": "A"}]})");
    h.WritePackageFile("scenes/two.json", R"({"objects": [{"name": "B"}]})");
    h.WritePackageFile("scenes/three.json", R"({"objects": [{"name": "C"}]})");
    ASSERT_TRUE(h.world().LoadScene("one"));
    auto added = h.world().LoadSceneAsync("two", LoadSceneMode::Additive);
    h.Step();
    EXPECT_TRUE(added.isDone());
    EXPECT_EQ(added.error(), "");
    Ref<SceneObject> a(h.world().FindObject("A")), b(h.world().FindObject("B"));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(b->persistent());
    EXPECT_EQ(h.world().activeSceneName(), "one");

    auto missing = h.world().LoadSceneAsync("nowhere", LoadSceneMode::Additive);
    h.Step();
    EXPECT_NE(missing.error(), "");
    EXPECT_TRUE(a && b) << "a failed additive load keeps everything";

    // With no mode given the load is a single one, which takes out both A and B.
    h.world().LoadSceneAsync("three");
    h.Step();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b) << "an added scene goes with the next single load";
    EXPECT_NE(h.world().FindObject("C"), nullptr);
}

// The place in the queue decides. The additive load queued before the single one is dropped, and
// the one queued after it still runs in the same step.
TEST(Documents, ASingleLoadSupersedesOnlyTheLoadsWaitingBeforeIt) {
    Harness h;
    RegisterTestTypes();
    h.WritePackageFile("scenes/one.json", R"({"objects": [{"name": "A"}]})");
    h.WritePackageFile("scenes/two.json", R"({"objects": [{"name": "B"}]})");
    auto early = h.world().LoadSceneAsync("two", LoadSceneMode::Additive);
    auto single = h.world().LoadSceneAsync("one");
    // No step has run yet: the superseded operation ends at once, inside the call that queued the
    // single load.
    EXPECT_TRUE(early.isDone());
    EXPECT_EQ(early.error(), "superseded by a load of one");
    auto late = h.world().LoadSceneAsync("two", LoadSceneMode::Additive);
    h.Step();
    EXPECT_EQ(single.error(), "");
    EXPECT_EQ(late.error(), "");
    EXPECT_NE(h.world().FindObject("A"), nullptr);
    // The two objects are A from the single load and B from the later additive one.
    EXPECT_EQ(h.world().Objects().size(), 2u) << "the superseded load made nothing";
    EXPECT_EQ(h.world().activeSceneName(), "one");
}

TEST(Documents, ALoadFromItsOwnSourceAsksNoOtherSource) {
    Harness h;
    RegisterTestTypes();
    h.WritePackageFile("scenes/one.json", R"({"objects": [{"name": "FromPackage"}]})");
    // The source gets the scene's name, returns its text and writes to origin where that text came
    // from. The package holds a scene of the same name, so a fall back to it would show up as
    // "FromPackage".
    auto own = h.world().LoadSceneAsync("one", LoadSceneMode::Single, [](const std::string& name, std::string& origin) -> std::optional<std::string> {
        origin = "memory/" + name;
        return R"({"objects": [{"name": "FromSource"}]})";
    });
    h.Step();
    EXPECT_EQ(own.error(), "");
    EXPECT_NE(h.world().FindObject("FromSource"), nullptr);
    EXPECT_EQ(h.world().FindObject("FromPackage"), nullptr);
    // An empty optional means the source has no such scene. The load then fails and the objects
    // from the load before it stay.
    auto empty = h.world().LoadSceneAsync("one", LoadSceneMode::Single, [](const std::string&, std::string&) { return std::optional<std::string>{}; });
    h.Step();
    EXPECT_NE(empty.error(), "") << "a source without the scene is not replaced by the package's";
    EXPECT_NE(h.world().FindObject("FromSource"), nullptr);
}

TEST(Documents, AnAsynchronousResourceLoadEndsOnTheNextFrameThroughTheSameCache) {
    Harness h;
    h.WritePackageFile("resources/Table/a.txt", "alpha");
    h.WritePackageFile("secret.txt", "no");
    auto request = h.world().resources().LoadAsync<TextAsset>("Table/a");
    EXPECT_FALSE(request.isDone());
    EXPECT_FALSE(request.asset());
    h.Step();
    ASSERT_TRUE(request.isDone());
    EXPECT_EQ(request.operation().error(), "");
    // Equal pointers mean that the asynchronous load left its asset in the cache the direct load
    // reads from.
    EXPECT_EQ(request.asset(), h.world().resources().Load<TextAsset>("Table/a"));
    // secret.txt does exist one level above the resources folder, so the second path has to be
    // refused for leaving the folder, not for lack of a file. The error text is the same for both.
    for (auto path : {"Table/none", "../secret"}) {
        auto failed = h.world().resources().LoadAsync<TextAsset>(path);
        h.Step();
        EXPECT_TRUE(failed.isDone()) << path;
        EXPECT_FALSE(failed.asset()) << path;
        EXPECT_EQ(failed.operation().error(), std::string("resource '") + path + "' could not be loaded");
    }
}

TEST(Documents, ResourcePathsCannotLeaveTheResourcesFolder) {
    Harness h;
    h.WritePackageFile("secret.txt", "no");
    h.WritePackageFile("resources/ok.txt", "yes");
    // Keeping the returned pointer is what protects this resource from UnloadUnused.
    auto held = h.world().resources().Load<TextAsset>("ok");
    EXPECT_TRUE(held);
    h.WritePackageFile("resources/other.txt", "x");
    // The result is dropped at once, so nothing but the cache holds it and UnloadUnused lets it
    // go.
    h.world().resources().Load<TextAsset>("other");
    h.world().resources().UnloadUnused();
    EXPECT_EQ(h.world().resources().loadedCount(), 1u) << "only the resource still held stays";
    // A step up, an absolute path, a step up hidden behind a folder (a/../../secret comes down to
    // ../secret) and an empty path must each give null.
    for (auto path : {"../secret", "/etc/passwd", "a/../../secret", ""})
        EXPECT_FALSE(h.world().resources().Load<TextAsset>(path)) << path;
}

// Templates are more lenient than scenes: the same dangling reference that fails a scene load is
// logged as an error here, the field stays empty and the rest is built. Hub exists but has no
// Spinner, which covers the second way a reference can dangle.
TEST(Documents, ATemplateWithADanglingReferenceIsBuiltWithThatFieldEmpty) {
    Harness h;
    RegisterTestTypes();
    h.WritePackageFile("resources/UI/broken.json", R"({"name": "T", "children": [{"name": "Hub"}],
        "components": [{"type": "Spinner", "count": 2, "target": {"ref": "T/Gone"}},
                       {"type": "Pointer", "spinner": {"ref": "T/Hub", "component": "Spinner"}}]})");
    auto tpl = h.world().resources().Load<Template>("UI/broken");
    ASSERT_TRUE(tpl);
    auto* copy = tpl->Instantiate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Spinner>()->count, 2);
    EXPECT_FALSE(copy->GetComponent<Spinner>()->target);
    EXPECT_FALSE(copy->GetComponent<Pointer>()->spinner);
    auto lines = Log::Captured();
    auto mentions = [&](const std::string& text) {
        for (auto& l : lines)
            if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("broken.json: T Spinner.target: reference \"T/Gone\" does not name an object of this document; left empty"));
    EXPECT_TRUE(mentions("T Pointer.spinner: the object 'T/Hub' has no component of the referenced type; left empty"));
}

// Values are refused instead of being rounded, truncated or converted. Each expected text is the
// error as logged after the file name: the place, a colon, then the reason.
TEST(Documents, ValuesAFieldCannotHoldAreErrorsNamingTheFileTheObjectAndTheField) {
    struct Row {
        std::string object;
        std::string expected;
    };
    // 1099511627776 is 2 to the 40th, a whole number but too large for a 32-bit int. 1e39 is past
    // the largest float, about 3.4e38. The child whose name is 5 has no usable name, so its place
    // reads "(object)".
    std::vector<Row> rows = {
        {R"({"name": "A", "components": [{"type": "Spinner", "count": 1e300}]})", "A Spinner.count: expected a whole number"},
        {R"({"name": "A", "components": [{"type": "Spinner", "count": 1099511627776}]})", "A Spinner.count: expected a whole number"},
        {R"({"name": "A", "components": [{"type": "Spinner", "count": 2.5}]})", "A Spinner.count: expected a whole number"},
        {R"({"name": "A", "components": [{"type": "Spinner", "speed": 1e300}]})", "A Spinner.speed: expected a number that fits a float"},
        {R"({"name": "A", "components": [{"type": "Spinner", "axis": [0, 1e39]}]})", "A Spinner.axis: expected numbers that fit a float"},
        {R"({"name": "A", "components": [{"type": "Spinner", "on": "yes"}]})", "A Spinner.on: expected true or false"},
        {R"({"name": "A", "components": [{"type": "Spinner", "enabled": 1}]})", "A Spinner.enabled: expected true or false"},
        {R"({"name": "A", "components": [{"type": "Gauge", "width": -1}]})", "A Gauge.width: expected a value from 0 to 100"},
        {R"({"name": "A", "layer": 1099511627776})", "A layer: expected a whole number"},
        {R"({"name": "A", "children": [{"name": 5}]})", "A/(object) name: expected a string, found 5"},
        {R"({"name": "A", "active": "no"})", "A active: expected true or false"},
        {R"({"name": "A", "rotation": ["a", "b", "c"]})", "A rotation: expected Euler degrees"},
        {R"({"name": "A", "scale": [1, 1, 1e39]})", "A scale: expected [x, y] or [x, y, z] of numbers"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.object);
        Harness h;
        RegisterTestTypes();
        h.WritePackageFile("scenes/bad.json", R"({"objects": [)" + row.object + "]}");
        // No earlier scene exists in this harness, so the empty world checked below means that
        // objects built before the error was found were removed again.
        EXPECT_FALSE(h.world().LoadScene("bad"));
        auto lines = Log::Captured();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().text.find("bad.json: " + row.expected), std::string::npos) << lines.back().text;
        EXPECT_TRUE(h.world().Objects(true).empty()) << "nothing of the document stays";
    }
}

TEST(Documents, FieldsBoundThroughASetterGetItsChecks) {
    Harness h;
    RegisterTestTypes();
    auto doc = SceneDocument::Parse(R"({"objects": [{"name": "G", "components": [{"type": "Gauge", "level": 2147483647, "width": 100}]}]})", "g.json");
    auto* gauge = doc.value().Instantiate(h.world(), nullptr).value().front()->GetComponent<Gauge>();
    EXPECT_EQ(gauge->level_, 10);
    // 100 is accepted, so the upper bound given to Within belongs to the range.
    EXPECT_EQ(gauge->width, 100);
    auto* copy = CloneObject(*gauge->sceneObject())->GetComponent<Gauge>();
    EXPECT_EQ(copy->level_, 10) << "saved from the member, loaded through the setter";
}

// The limit must stop the parser itself, while a document just inside it must also survive
// building and cloning, which go through the same depth.
TEST(Documents, NestingIsLimitedWhileParsingAndTheDeepestAllowedDocumentLoadsAndCopies) {
    // Wraps a leaf in the given number of objects, each the only child of the one around it.
    // nested(1) is an N whose children list holds Leaf.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
        text += R"({"name": "Leaf"})";
        for (int i = 0; i < levels; ++i) text += "]}";
        return text;
    };
    Harness h;
    // Each level is an object and its list; the document's own object and list take two more.
    int deepest = (JsonValue::MaxDepth - 2) / 2 - 1;
    auto doc = SceneDocument::Parse(R"({"objects": [)" + nested(deepest) + "]}", "deep.json");
    auto roots = doc.value().Instantiate(h.world(), nullptr).value();
    ASSERT_EQ(roots.size(), 1u);
    SceneObject* copy = CloneObject(*roots.front());
    ASSERT_NE(copy, nullptr);
    int depth = 0;
    // Follows the only child down and counts the steps from the outermost N to Leaf, which equals
    // the argument given to nested.
    for (SceneObject* o = copy; !o->children().empty(); o = o->children().front()) ++depth;
    EXPECT_EQ(depth, deepest);
    // With 100000 levels, a parser that checked the depth only after reading the whole text could
    // run out of stack first.
    auto deeper = SceneDocument::Parse(R"({"objects": [)" + nested(100000) + "]}", "deeper.json");
    ASSERT_FALSE(deeper);
    EXPECT_EQ(deeper.error().file, "deeper.json");
    EXPECT_NE(deeper.error().reason.find("not valid JSON"), std::string::npos) << deeper.error().Text();
    EXPECT_NE(deeper.error().reason.find("nesting is deeper than 512 levels"), std::string::npos) << deeper.error().Text();
}
