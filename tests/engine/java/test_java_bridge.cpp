/*
 * Exercises the bridge between C++ and Java-style objects, with host classes defined in the test
 * standing in for Java. Calls go from JavaClass or JavaObject to handlers defined on a HostClass
 * or HostObject, and the JavaValue that comes back is checked against the result type the caller
 * asked for. The later tests cover the other direction: JavaRuntime queues string messages, and a
 * world step hands them to receivers found by scene object name. Those tests need the world
 * attached and one frame stepped before they send, which the Messages fixture does.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/java/JavaObject.h"
#include "engine/java/JavaRuntime.h"
#include "engine/java/MessageReceiver.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// A class whose methods answer each kind of value, and one instance reached through a static field.
void RegisterEchoClass() {
    // Runs once per instance with the constructor arguments. No argument gives the prefix "hello
    // "; otherwise the first one must be a string, because std::get throws when the storage holds
    // another type.
    auto c = std::make_shared<HostClass>("test.Echo", [](const JavaArgs& args) {
        auto o = std::make_shared<HostObject>("test.Echo");
        // The handlers capture this plain reference, not the shared pointer: an object whose own
        // handlers held a shared pointer to it would keep itself alive forever.
        HostObject& self = *o;
        std::string prefix = args.empty() ? "hello " : std::get<std::string>(args[0].storage());
        o->Define("nothing", [](const JavaArgs&) { return JavaValue(); });
        o->Define("yes", [](const JavaArgs&) { return JavaValue(true); });
        o->Define("answer", [](const JavaArgs&) { return JavaValue(std::int32_t(42)); });
        // 5000000000 is above the 32-bit maximum of 2147483647, so reading it as an int would lose
        // bits.
        o->Define("big", [](const JavaArgs&) { return JavaValue(std::int64_t(5000000000)); });
        o->Define("greet", [&self, prefix](const JavaArgs& args) {
            // A missing argument or one of another type fails here and reaches the caller as
            // MethodNotFound, as two rows of the failure table check.
            auto [name] = ExpectArgs<std::string>(self, "greet", args);
            return JavaValue(prefix + name);
        });
        o->Define("nullString", [](const JavaArgs&) { return JavaValue(nullptr); });
        // Takes a new owning pointer at call time, so the result refers to this very object and
        // compares equal to the caller's handle.
        o->Define("self", [&self](const JavaArgs&) { return JavaValue(JavaObject(self.shared_from_this())); });
        o->Define("fails", [](const JavaArgs&) -> JavaValue {
            throw JavaException::Throw("java.lang.IllegalStateException", "not now");
        });
        return o;
    });
    // Captures the class by reference for the same ownership reason as the object's handlers do.
    c->Define("twice", [&self = *c](const JavaArgs& args) {
        auto [n] = ExpectArgs<std::int64_t>(self, "twice", args);
        return JavaValue(n * 2);
    });
    JavaRuntime::RegisterClass(c);
    // No constructor arguments are passed, so this shared instance greets with "hello ". The field
    // is set on the same object that was just registered.
    c->SetField("instance", c->NewInstance({}));
}

// Matches a fragment at error level; the same text logged at another level does not count.
bool LoggedError(const std::string& fragment) {
    for (auto& line : Log::Captured())
        if (line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Runs the call and returns the kind of the JavaException it raises; an exception of another type
// passes through. If nothing is thrown, the recorded failure fails the test even when the row
// expects Thrown, the value returned merely to satisfy the signature.
JavaErrorKind KindOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const JavaException& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no JavaException";
    return JavaErrorKind::Thrown;
}

}  // namespace

TEST(JavaBridge, ClassesFieldsAndCallsOfEveryResultType) {
    Harness h;
    RegisterEchoClass();
    JavaClass echo("test.Echo");
    JavaObject o = echo.GetStatic<JavaObject>("instance");
    ASSERT_FALSE(o.IsNull());
    EXPECT_EQ(o.className(), "test.Echo");

    // The call without a result type accepts a void method.
    o.Call("nothing");
    EXPECT_TRUE(o.Call<bool>("yes"));
    EXPECT_EQ(o.Call<std::int32_t>("answer"), 42);
    EXPECT_EQ(o.Call<std::int64_t>("big"), 5000000000);
    EXPECT_EQ(o.Call<std::string>("greet", "Ada"), "hello Ada");
    // Asking for an optional makes Java null a legal result; the same method read as a plain
    // string is a WrongResultType in the next test.
    EXPECT_EQ(o.Call<std::optional<std::string>>("nullString"), std::nullopt);
    EXPECT_EQ(o.Call<JavaObject>("self"), o);
    EXPECT_EQ(echo.CallStatic<std::int64_t>("twice", std::int32_t(21)), 42) << "an int argument widens to long";
    // The constructor argument replaces the default prefix, which shows that instances do not
    // share it.
    EXPECT_EQ(JavaObject::New("test.Echo", "hi ").Call<std::string>("greet", "Bo"), "hi Bo");
}

TEST(JavaBridge, FailuresAreExceptionsOfTheirKind) {
    Harness h;
    RegisterEchoClass();
    JavaObject o = JavaClass("test.Echo").GetStatic<JavaObject>("instance");
    struct Row {
        const char* what;
        std::function<void()> call;
        JavaErrorKind kind;
    };
    // Results must match the requested type exactly: "answer" is an int and is refused as a long
    // although 42 would fit, whereas an int argument is widened. Wrong arguments count as
    // MethodNotFound, since no method with that signature exists.
    const Row rows[] = {
        {"missing class", [] { JavaClass("test.Missing"); }, JavaErrorKind::ClassNotFound},
        {"missing static field", [] { JavaClass("test.Echo").GetStatic<JavaObject>("nope"); }, JavaErrorKind::FieldNotFound},
        {"missing method", [&] { o.Call<std::int32_t>("nope"); }, JavaErrorKind::MethodNotFound},
        {"argument missing", [&] { o.Call<std::string>("greet"); }, JavaErrorKind::MethodNotFound},
        {"argument of another type", [&] { o.Call<std::string>("greet", true); }, JavaErrorKind::MethodNotFound},
        {"no constructor", [] { JavaObject::New("test.Plain"); }, JavaErrorKind::MethodNotFound},
        {"Java throws", [&] { o.Call("fails"); }, JavaErrorKind::Thrown},
        {"call on null", [] { JavaObject().Call("anything"); }, JavaErrorKind::Thrown},
        {"int read as bool", [&] { o.Call<bool>("answer"); }, JavaErrorKind::WrongResultType},
        {"long read as int", [&] { o.Call<std::int32_t>("big"); }, JavaErrorKind::WrongResultType},
        {"int read as long", [&] { o.Call<std::int64_t>("answer"); }, JavaErrorKind::WrongResultType},
        {"null read as a non-null string", [&] { o.Call<std::string>("nullString"); }, JavaErrorKind::WrongResultType},
        {"object read as string", [&] { o.Call<std::string>("self"); }, JavaErrorKind::WrongResultType},
        {"void read as bool", [&] { o.Call<bool>("nothing"); }, JavaErrorKind::WrongResultType},
    };
    // Registered without a factory, so creating an instance fails for want of a constructor and
    // not for want of the class. It has to precede the loop, which is where the rows' calls run.
    JavaRuntime::RegisterClass(std::make_shared<HostClass>("test.Plain"));
    for (auto& row : rows) EXPECT_EQ(KindOf(row.call), row.kind) << row.what;

    try {
        o.Call("fails");
    } catch (const JavaException& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: not now");
    }
}

namespace {

// Notes each message and whether this frame's Update had already run when it came.
class Listener : public MessageReceiver {
public:
    std::vector<std::string> got;
    std::vector<bool> afterUpdate;
    // Set by Update and cleared by the first Note of a later frame.
    bool updatedThisFrame = false;
    // Frame number seen by the latest Note; -1 means none yet.
    std::int64_t lastFrame = -1;

    Listener() {
        OnMessage("Hear", [this](const std::string& arg) {
            // Must come before the flag is recorded, or a message arriving ahead of Update would
            // record the true left over from the previous frame.
            Note();
            got.push_back(arg);
            afterUpdate.push_back(updatedThisFrame);
        });
        OnMessage("Explode", [](const std::string&) { throw std::runtime_error("boom"); });
        // Sends from inside a delivery, and to the object named "ear" whichever object holds this
        // listener.
        OnMessage("Echo", [](const std::string& arg) { JavaRuntime::SendMessage("ear", "Hear", "echo of " + arg); });
    }

protected:
    void Update() override {
        // Called before the flag is set; otherwise a later Note in the same frame would see a new
        // frame number and clear it again.
        Note();
        updatedThisFrame = true;
    }

private:
    // Detects a new frame without a hook at its start. If Update ran in frame 5, a message in
    // frame 6 finds 6 != 5 and clears the flag, so it records false; a message after frame 6's
    // Update finds the numbers equal and records true.
    void Note() {
        if (world().time().frameCount != lastFrame) updatedThisFrame = false;
        lastFrame = world().time().frameCount;
    }
};

// Attaches the harness world to the runtime and puts one Listener on an object named "ear". The
// pointer is valid while that world keeps the object.
struct Messages {
    Harness h;
    Listener* ear = nullptr;
    Messages() {
        JavaRuntime::Attach(h.world());
        ear = h.world().CreateObject("ear")->AddComponent<Listener>();
        h.Step();  // the first frame, so the listener updates from now on
    }
};

}  // namespace

TEST(JavaMessages, ArriveOnTheNextFrameBeforeUpdateInOrderFromAnyThread) {
    Messages m;
    JavaRuntime::SendMessage("ear", "Hear", "one");
    // Joining at once fixes the order: "two" is queued from another thread, yet certainly after
    // "one".
    std::thread([] { JavaRuntime::SendMessage("ear", "Hear", "two"); }).join();
    EXPECT_TRUE(m.ear->got.empty()) << "nothing is delivered outside the frame";
    m.h.Step();
    EXPECT_EQ(m.ear->got, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(m.ear->afterUpdate, (std::vector<bool>{false, false})) << "messages come before the frame's Update";
    EXPECT_EQ(JavaRuntime::PendingMessages(), 0u);
}

TEST(JavaMessages, BadMessagesAreLoggedAndDroppedAndTheRestStillArrive) {
    Messages m;
    // An inactive object is reported in the same words as one that does not exist.
    m.h.world().CreateObject("asleep")->AddComponent<Listener>()->sceneObject()->SetActive(false);
    JavaRuntime::SendMessage("nobody", "Hear", "x");
    JavaRuntime::SendMessage("asleep", "Hear", "x");
    JavaRuntime::SendMessage("ear", "Whisper", "x");
    JavaRuntime::SendMessage("ear", "Explode", "");
    // Sent last on purpose, so it arrives only if the four failures before it did not stop the
    // delivery.
    JavaRuntime::SendMessage("ear", "Hear", "still here");
    m.h.Step();
    EXPECT_EQ(m.ear->got, (std::vector<std::string>{"still here"}));
    EXPECT_TRUE(LoggedError("no active scene object named 'nobody'"));
    EXPECT_TRUE(LoggedError("no active scene object named 'asleep'"));
    EXPECT_TRUE(LoggedError("'ear' has no receiver for 'Whisper'"));
    EXPECT_TRUE(LoggedError("'ear.Explode' failed: boom"));
    m.h.Step();
    EXPECT_EQ(m.ear->got.size(), 1u) << "dropped messages are not tried again";
}

// A message queued during delivery is held over, so receivers that answer each other cannot keep
// one frame running without end. The first step delivers "Echo", which queues "Hear"; the second
// delivers that.
TEST(JavaMessages, AnAnswerSentWhileDeliveringWaitsForTheNextFrame) {
    Messages m;
    JavaRuntime::SendMessage("ear", "Echo", "ping");
    m.h.Step();
    EXPECT_TRUE(m.ear->got.empty());
    m.h.Step();
    EXPECT_EQ(m.ear->got, (std::vector<std::string>{"echo of ping"}));
}

TEST(JavaMessages, EveryReceiverOnTheObjectThatHandlesTheMethodGetsIt) {
    Messages m;
    // Both listeners sit on the same object, so one message addressed by object name has two
    // receivers.
    auto* second = m.ear->sceneObject()->AddComponent<Listener>();
    JavaRuntime::SendMessage("ear", "Hear", "both");
    m.h.Step();
    EXPECT_EQ(m.ear->got.size(), 1u);
    EXPECT_EQ(second->got.size(), 1u);
}
