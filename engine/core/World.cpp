#include "engine/core/World.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/PackagePath.h"
#include "engine/core/Preferences.h"
#include "engine/core/Resources.h"
#include "engine/json/JsonWriter.h"

namespace prelude {

// Worlds nest like a stack: a new one remembers the current one in previous_ and puts it back when
// destroyed, so they must be destroyed in reverse order of creation.
World* World::current_ = nullptr;

World::World(WorldOptions options)
    : clock_(options.clock ? std::move(options.clock) : std::make_unique<FastClock>()), scheduler_(time_) {
    application_.platform = options.platform;
    application_.packagePath = options.packagePath;
    application_.persistentDataPath = options.persistentDataPath;
    if (!options.packagePath.empty()) application_.streamingAssetsPath = options.packagePath / "streaming";
    resources_ = std::make_unique<Resources>(options.packagePath, "resources");
    events_ = std::make_unique<EventLog>(time_);
    previous_ = current_;
    current_ = this;
    // Scenes shipped in the package are the first source; bundles add theirs later.
    AddSceneSource([this](const std::string& name, std::string& origin) -> std::optional<std::string> {
        if (application_.packagePath.empty()) return std::nullopt;
        auto file = ResolveInPackage(application_.packagePath, "scenes/" + name + ".json");
        if (!file) {
            Log::Error("Scene '" + name + "' is refused: " + file.error().Text());
            return std::nullopt;
        }
        origin = file->string();
        return ReadTextFile(*file);
    });
}

World::~World() {
    // Tasks end first, while the objects they use still exist.
    scheduler_.StopAll();
    // Tear the graph down with the usual hooks so that services see their destruction.
    for (auto* o : Objects(true))
        if (!o->parent_ && o->IsAlive()) DestroyNow(o);
    // An OnDestroy may have started tasks again; these must end before the memory goes.
    scheduler_.StopAll();
    ReleaseDestroyed();
    // Frees whatever is left, such as an object that an OnDestroy created after the list of roots
    // was taken.
    objects_.clear();
    // Restored last, so that the hooks above still find this world through Current().
    current_ = previous_;
}

World& World::Current() {
    if (!current_) throw std::logic_error("no world is running");
    return *current_;
}

bool World::HasCurrent() { return current_ != nullptr; }

Resources& World::resources() { return *resources_; }
EventLog& World::events() { return *events_; }

Result<void> World::OpenPreferences() {
    if (preferences_) return {};
    // A world with no data folder has nowhere to keep them: they last as long as it does.
    auto opened = Preferences::Open(application_.persistentDataPath.empty() ? std::filesystem::path(Preferences::kInMemory)
                                                                            : application_.persistentDataPath / "preferences.sqlite");
    if (!opened) return opened.error();
    preferences_ = std::make_unique<Preferences>(std::move(*opened));
    return {};
}

Preferences& World::preferences() {
    if (auto opened = OpenPreferences(); !opened) throw PreferencesError(opened.error().Text());
    return *preferences_;
}

void World::Quit(int exitCode) {
    // The first call decides the exit code. The frame in progress still runs to its end; RunUntil
    // looks at the flag between frames.
    if (application_.quitRequested) return;
    application_.quitRequested = true;
    application_.exitCode = exitCode;
}

// ---- frame ----

void World::Step() {
    double delta = clock_->NextFrame(application_.targetFrameRate, application_.vSyncCount);
    ++time_.frameCount;
    time_.unscaledDeltaTime = delta;
    time_.unscaledTime += delta;
    // A delta of 0.02 at a timeScale of 0.5 moves scaled time by 0.01, while unscaled time moves
    // by the full 0.02.
    time_.deltaTime = delta * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.realtimeSinceStartup = clock_->Realtime();

    // Done before the Start pass, so the enabled components of a scene loaded here get Start and
    // their first Update in this same frame.
    CarryOutSceneLoad();

    // Swapped through a spare buffer, so components enabled by a Start wait for the next frame and
    // neither list gives up its capacity.
    std::vector<Ref<Component>> starting;
    starting.swap(starting_);
    starting.swap(pendingStart_);
    for (auto& ref : starting) {
        Component* c = ref.Get();
        // A component disabled since it was queued is passed over, and enabling it again queues it
        // anew. That can leave two entries for one component; started_ makes the second do
        // nothing.
        if (c && !c->started_ && c->enableCalled_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            c->Start();
        }
    }
    starting.clear();
    starting_.swap(starting);

    // Runs as many fixed steps as fit into scaled time: with a step of 0.02, a first frame of 0.05
    // gives two, leaving fixedTime at 0.04 and 0.01 for the next frame. The 1e-9 keeps rounding
    // from delaying a step. A timeScale of 0 stops the loop, even when a FixedUpdate sets it.
    while (time_.timeScale > 0 && time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) {
        time_.fixedTime += time_.fixedDeltaTime;
        ForEachComponent([](Component* c) { c->FixedUpdate(); });
        scheduler_.ResumeFixedUpdate();
    }

    RunHooks(FramePhase::Messages);
    ForEachComponent([](Component* c) { c->Update(); });
    // Tasks resume between Update and LateUpdate, so LateUpdate sees what they changed.
    scheduler_.ResumeAfterUpdate();
    RunHooks(FramePhase::AfterUpdate);
    ForEachComponent([](Component* c) { c->LateUpdate(); });
    RunHooks(FramePhase::Render);
    scheduler_.ResumeEndOfFrame();
    RunHooks(FramePhase::EndOfFrame);
    // Comes last, so objects destroyed during the frame still take part in rendering and in the
    // end-of-frame hooks.
    FlushDestroyed();
}

template <class F>
void World::ForEachComponent(F&& f) {
    // Components added during the walk get their first call next frame. Raw pointers are safe
    // here: destroyed objects and components keep their memory until the end of the frame.
    if (componentsDirty_) {
        componentOrder_.clear();
        for (auto& o : objects_)
            for (auto& c : o->components_) componentOrder_.push_back(c.get());
        componentsDirty_ = false;
    }
    auto& order = componentOrder_;
    // n is fixed at the start, which leaves out later additions; the second bound covers a list
    // rebuilt shorter during the walk.
    for (std::size_t i = 0, n = order.size(); i < n && i < order.size(); ++i) {
        Component* c = order[i];
        // Tested at each component's turn, so one that was disabled or destroyed earlier in the
        // walk is skipped, as is one still waiting for Start.
        if (c->IsAlive() && c->started_ && c->enabled_ && c->owner_->activeInHierarchy()) f(c);
    }
}

bool World::RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames) {
    // The condition is tested before each frame and once more after the last: a maxFrames of 3
    // allows three steps and four tests. It is tested before the quit flag, so a condition met in
    // the quitting frame still returns true. An empty condition runs the frames and returns false.
    for (std::int64_t i = 0; i < maxFrames; ++i) {
        if (condition && condition()) return true;
        if (application_.quitRequested) return false;
        Step();
    }
    return condition && condition();
}

int World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    // Held by shared_ptr so that the snapshot in RunHooks keeps a function alive if its hook is
    // removed while it runs.
    hooks_.push_back({nextHookId_, phase, std::make_shared<std::function<void()>>(std::move(hook))});
    return nextHookId_++;
}

void World::RemoveFrameHook(int id) {
    std::erase_if(hooks_, [&](const Hook& h) { return h.id == id; });
}

void World::RunHooks(FramePhase phase) {
    // A snapshot: hooks may add or remove hooks, and one removed meanwhile still finishes this phase.
    std::vector<HookFn> run;
    // Each phase keeps its own buffer to reuse its capacity. A nested run of the same phase finds
    // it swapped out and empty, so the outer snapshot isn't disturbed.
    auto& spare = hookSnapshots_[std::size_t(phase)];
    run.swap(spare);
    for (auto& h : hooks_)
        if (h.phase == phase) run.push_back(h.fn);
    for (auto& fn : run) (*fn)();
    run.clear();
    spare.swap(run);
}

// ---- scene graph ----

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
    objects_.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name))));
    SceneObject* o = objects_.back().get();
    o->sceneId_ = activeSceneId_;
    ++sceneVersion_;
    if (parent) {
        o->parent_ = parent;
        o->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(o);
    }
    return o;
}

void World::ComponentAdded(Component* c) {
    componentsDirty_ = true;
    ++sceneVersion_;
    if (!c->owner_->activeInHierarchy()) return;
    if (batchDepth_ > 0) {
        batchAwake_.push_back(c);
        return;
    }
    AwakeAndEnable(c);
}

void World::EndBatch() {
    PRELUDE_ASSERT(batchDepth_ > 0, "every EndBatch ends a BeginBatch");
    if (--batchDepth_ > 0) return;
    auto batch = std::move(batchAwake_);
    batchAwake_.clear();
    std::vector<Ref<Component>> refs(batch.begin(), batch.end());
    for (auto& ref : refs)
        if (Component* c = ref.Get(); c && c->owner_->activeInHierarchy()) AwakeAndEnable(c);
}

// Brings a component to its enabled state: Awake once in its life, OnEnable on each change to
// enabled, and a place in the Start queue until Start has run. Flags are set before their hook, so
// a nested call from inside the hook doesn't run it twice.
void World::AwakeAndEnable(Component* c) {
    Ref<Component> ref(c);
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Awake may have destroyed the component, and the next test covers an Awake that disabled it
    // or deactivated its object.
    if (!ref || c->destroying_) return;
    if (c->enabled_ && !c->enableCalled_ && c->owner_->activeInHierarchy()) {
        c->enableCalled_ = true;
        c->OnEnable();
        if (ref && !c->started_) pendingStart_.push_back(ref);
    }
}

void World::Disable(Component* c) {
    // Pairs OnDisable with an earlier OnEnable: a component that was never enabled gets neither.
    // Clearing the flag first keeps a nested call from repeating the hook.
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
}

// The hierarchy walks below keep their own stacks: a tree may be far deeper than the call stack.
// Each visits an object, then each child's subtree in turn, as a recursion would; the children
// are those the object had when its own components were done. Raw pointers are safe: destroyed
// objects keep their memory until the end of the frame.

void World::Activate(SceneObject* top) {
    std::vector<SceneObject*> stack{top};
    std::vector<Ref<Component>> comps;
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        // Checked when the object is popped, as an earlier hook may have deactivated it; its
        // children are then skipped too.
        if (!object->activeInHierarchy()) continue;
        comps.clear();
        for (auto& c : object->components_) comps.emplace_back(c.get());
        for (auto& ref : comps)
            if (Component* c = ref.Get()) {
                // During a batch, first-time components wait for EndBatch, while those already
                // awoken are enabled at once.
                if (batchDepth_ > 0 && !c->awoken_) batchAwake_.push_back(c);
                else AwakeAndEnable(c);
            }
        // Pushed in reverse, so the first child is popped first and its whole subtree is done
        // before the second.
        stack.insert(stack.end(), object->children_.rbegin(), object->children_.rend());
    }
}

void World::Deactivate(SceneObject* top) {
    std::vector<SceneObject*> stack{top};
    std::vector<Ref<Component>> comps;
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        if (object != top && !object->IsAlive()) continue;
        comps.clear();
        for (auto& c : object->components_) comps.emplace_back(c.get());
        for (auto& ref : comps)
            if (Component* c = ref.Get()) {
                Disable(c);
                // After Disable, so tasks that OnDisable starts are stopped too. It also applies
                // to components that were already disabled.
                c->StopAllTasks();
            }
        stack.insert(stack.end(), object->children_.rbegin(), object->children_.rend());
    }
}

void World::Destroy(SceneObject* object) {
    // The flag makes repeated calls harmless; the object stays alive until FlushDestroyed.
    if (!object || !object->IsAlive() || object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    pendingDestroy_.emplace_back(object);
}

void World::Destroy(Component* component) {
    if (!component || !component->IsAlive()) return;
    // A component queued twice is still destroyed once, because by the second entry its ref no
    // longer resolves.
    pendingComponentDestroy_.emplace_back(component);
}

void World::DestroyImmediate(SceneObject* object) {
    // The hooks run before this returns, but the memory stays until ReleaseDestroyed, so a
    // component may destroy its own object this way.
    if (object && object->IsAlive()) DestroyNow(object);
}

void World::DestroyImmediate(Component* component) {
    if (component && component->IsAlive()) DestroyNow(component);
}

void World::DestroyNow(Component* c) {
    if (c->destroying_) return;
    c->destroying_ = true;
    Disable(c);
    c->StopAllTasks();
    if (c->awoken_) c->OnDestroy();
    c->StopAllTasks();
    c->MarkDead();
    componentsDirty_ = true;
    ++sceneVersion_;
    auto& list = c->owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    if (it != list.end()) {
        componentGraveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void World::DestroyNow(SceneObject* top) {
    // Children go first, so a parent's OnDestroy still sees a consistent subtree above it. A hook
    // may destroy part of the tree itself meanwhile: whatever is found dead is already done.
    struct Visit {
        SceneObject* object;
        bool childrenPushed;
    };
    std::vector<Visit> stack{{top, false}};
    std::vector<Component*> comps;
    auto pushLiveChildren = [&stack](SceneObject* o) {
        bool any = false;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            if ((*it)->IsAlive()) {
                stack.push_back({*it, false});
                any = true;
            }
        return any;
    };
    while (!stack.empty()) {
        SceneObject* object = stack.back().object;
        if (!object->IsAlive()) {
            stack.pop_back();
            continue;
        }
        if (!stack.back().childrenPushed) {
            stack.back().childrenPushed = true;
            object->destroying_ = true;
            pushLiveChildren(object);
            continue;
        }
        // Children that hooks attached meanwhile go too, rather than outliving their parent.
        if (pushLiveChildren(object)) continue;
        stack.pop_back();
        comps.clear();
        for (auto& c : object->components_) comps.push_back(c.get());
        for (auto* c : comps)
            if (c->IsAlive()) DestroyNow(c);
        if (!object->IsAlive()) continue;  // a hook of its own destroyed it meanwhile
        object->Kill();
        ++deadObjects_;
        ++sceneVersion_;
        // A parent that is going too drops all its children at once, which keeps teardown linear.
        SceneObject* parent = object->parent_;
        if (parent && !(parent->destroying_ && parent->IsAlive())) std::erase(parent->children_, object);
        object->children_.clear();
        object->parent_ = nullptr;
        object->RefreshActivity();
    }
}

void World::ReleaseDestroyed() {
    // The count spares frames in which no object died a pass over all objects.
    if (deadObjects_ > 0) {
        std::size_t kept = 0;
        for (auto& o : objects_) {
            // Survivors close up in order: from [A, dead, C], A stays, the dead one goes to the
            // graveyard, C moves to slot 1 and the last slot is erased. The address test avoids
            // moving a pointer onto itself, which would be wasted work.
            if (!o->IsAlive()) graveyard_.push_back(std::move(o));
            else if (&o != &objects_[kept]) objects_[kept++] = std::move(o);
            else ++kept;
        }
        objects_.erase(objects_.begin() + std::ptrdiff_t(kept), objects_.end());
        deadObjects_ = 0;
    }
    graveyard_.clear();
    componentGraveyard_.clear();
}

void World::FlushDestroyed() {
    // An OnDestroy may queue further destruction, so this repeats until both lists are empty. Each
    // round works on moved-out lists, which leaves the members free to take new entries.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& ref : comps)
            if (Component* c = ref.Get()) DestroyNow(c);
        auto objects = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& ref : objects)
            if (SceneObject* o = ref.Get()) DestroyNow(o);
    }
    // Memory goes only now: a task or hook that destroyed its own object has returned by here.
    ReleaseDestroyed();
}

void World::DontDestroyOnLoad(SceneObject* object) {
    // Scene ID 0 marks the persistent set. Marking the root is enough, because a Single load tests
    // only roots.
    if (object && object->IsAlive()) object->root()->sceneId_ = 0;
}

SceneObject* World::FindObject(const std::string& nameOrPath) const {
    // With a slash the first part names a root and the rest is looked up below it: "/Body/Arm"
    // searches for "Arm" under roots called "Body". Roots may share a name, so the search goes on
    // until one has an active match.
    if (nameOrPath.find('/') != std::string::npos) {
        std::string path = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
        auto slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        for (auto& o : objects_)
            if (o->IsAlive() && !o->parent_ && o->name_ == rootName)
                if (auto* found = o->Find(path.substr(slash + 1)); found && found->activeInHierarchy()) return found;
        return nullptr;
    }
    for (auto& o : objects_)
        if (o->IsAlive() && o->name_ == nameOrPath && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<SceneObject*> World::Objects(bool includeInactive) const {
    // A snapshot of raw pointers in creation order. Callers that run hooks while walking it must
    // test IsAlive again before using an entry.
    std::vector<SceneObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (o->IsAlive() && (includeInactive || o->activeInHierarchy())) out.push_back(o.get());
    return out;
}

// ---- scenes ----

void World::AddSceneSource(SceneSource source) { sceneSources_.push_back(std::move(source)); }

AsyncOperation World::LoadSceneAsync(const std::string& sceneName, LoadSceneMode mode, SceneSource source) {
    AsyncOperation op;
    // A Single load would replace whatever the queued loads bring in, so those are completed with
    // an error now instead of leaving their waiters hanging.
    if (mode == LoadSceneMode::Single) {
        for (auto& waiting : pendingLoads_) waiting.op.Complete("superseded by a load of " + sceneName);
        pendingLoads_.clear();
    }
    pendingLoads_.push_back(PendingLoad{sceneName, mode, std::move(source), op});
    return op;
}

void World::CarryOutSceneLoad() {
    if (pendingLoads_.empty()) return;
    // A scene's components may ask for further loads: those wait for the next frame.
    carryingOut_.swap(pendingLoads_);
    for (auto& load : carryingOut_) {
        auto loaded = InstantiateScene(load.name, load.mode, load.source);
        load.op.Complete(loaded ? "" : loaded.error().Text());
    }
    carryingOut_.clear();
}

Result<void> World::LoadScene(const std::string& sceneName) { return InstantiateScene(sceneName, LoadSceneMode::Single, {}); }

Result<void> World::InstantiateScene(const std::string& sceneName, LoadSceneMode mode, const SceneSource& source) {
    std::optional<std::string> text;
    std::string origin;
    if (source) text = source(sceneName, origin);
    for (std::size_t i = 0; !source && !text && i < sceneSources_.size(); ++i) {
        origin.clear();
        text = sceneSources_[i](sceneName, origin);
    }
    // A scene that fails says so in the log and in the event stream, with the type it lacked.
    // The document's errors name its origin and the place already.
    auto failed = [&](const DocumentError& error) -> Error {
        const std::string why = error.Text();
        Log::Error(why);
        Json event{{"event", "scene-failed"}, {"name", sceneName}, {"error", why}};
        if (!error.unknownType.empty()) event["type"] = error.unknownType;
        events_->Emit(event);
        return error;
    };
    if (!text) return failed(Error{"", "", "Scene '" + sceneName + "' couldn't be loaded because it is not in the package or in a loaded bundle"});
    auto document = SceneDocument::Parse(*text, origin);
    if (!document) return failed(document.error());
    if (mode == LoadSceneMode::Single) {
        // Replace every loaded scene; the persistent set stays.
        for (auto* o : Objects(true))
            if (!o->parent_ && o->sceneId_ != 0 && o->IsAlive()) DestroyNow(o);
        activeSceneId_ = ++nextSceneId_;
        activeSceneName_ = sceneName;
    }
    if (auto made = document->Instantiate(*this, nullptr); !made) return failed(made.error());
    events_->Emit({{"event", "scene"}, {"name", sceneName}});
    auto callbacks = sceneLoaded_;
    for (auto& cb : callbacks) cb(sceneName);
    return {};
}

}  // namespace prelude
