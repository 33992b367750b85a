#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Clock.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/Time.h"

namespace prelude {

class Resources;
class Preferences;
class EventLog;

enum class Platform { Desktop, Android };

// The platform's name as the runtime reports it to the game ("Android", "LinuxPlayer").
constexpr const char* RuntimePlatformName(Platform platform) {
    if (platform == Platform::Android) return "Android";
#if defined(_WIN32)
    return "WindowsPlayer";
#elif defined(__APPLE__)
    return "OSXPlayer";
#else
    return "LinuxPlayer";
#endif
}

// Whether a scene load replaces every loaded scene or adds its objects beside them.
enum class LoadSceneMode { Single, Additive };

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct ScreenState {
    int width = 1280;
    int height = 720;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;
    // Seconds of idle before the display dims; NeverSleep keeps it on.
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    int sleepTimeout = SystemSetting;
    // The part of the screen that cut-outs, rounded corners and system bars leave whole, in pixels
    // from the bottom-left corner. Empty (the default) stands for the whole screen.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Area&, const Area&) = default;
    } safeArea;
    Area SafeAreaOrScreen() const { return safeArea.width > 0 && safeArea.height > 0 ? safeArea : Area{0, 0, width, height}; }
};

struct ApplicationState {
    Platform platform = Platform::Desktop;
    std::string productName = "Prelude";
    std::string version = "0.0.0";
    std::filesystem::path packagePath;         // the installed application package
    std::filesystem::path persistentDataPath;  // survives restarts and updates
    std::filesystem::path streamingAssetsPath; // read-only files shipped in the package
    int targetFrameRate = kFrameRateNotSet;  // as the game set it; PacedFrameRate says what is paced
    int vSyncCount = 1;
    bool isPlaying = true;
    bool quitRequested = false;
    int exitCode = 0;
    SystemLanguage systemLanguage = SystemLanguage::English;
    std::string graphicsDeviceName = "Prelude Software Renderer";
};

struct WorldOptions {
    std::unique_ptr<Clock> clock;  // FastClock when empty
    std::filesystem::path packagePath;
    std::filesystem::path persistentDataPath;
    Platform platform = Platform::Desktop;
};

// The points of a frame where engine modules above the core (tweens, rendering, messages from
// other threads) plug in their work.
enum class FramePhase { Messages, AfterUpdate, Render, EndOfFrame };

// One running game: the scene graph, the frame loop, time and the engine services. Exactly one
// world is current at a time; the engine's static-style APIs reach it through World::Current().
class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();

    // ---- the frame ----
    // One frame, always in this order:
    //  1. the clock advances time (scaled by timeScale) and the frame count;
    //  2. scene loads requested earlier are carried out in order (a single one destroys the loaded
    //     scenes first, an additive one keeps them);
    //  3. Start of components that have not had their first frame;
    //  4. fixed steps that fit into the elapsed time: FixedUpdate, then tasks waiting for the fixed step;
    //  5. messages queued by other threads and the platform (FramePhase::Messages);
    //  6. Update of every active, enabled component;
    //  7. tasks waiting for the next frame, timed waits that are due, finished asynchronous
    //     operations and finished tasks;
    //  8. FramePhase::AfterUpdate (tweens);
    //  9. LateUpdate;
    // 10. FramePhase::Render;
    // 11. tasks waiting for the end of the frame, then FramePhase::EndOfFrame;
    // 12. deferred destruction.
    void Step();
    // Steps until quit is requested, `condition` holds, or `maxFrames` have run. Returns true when
    // the condition held.
    bool RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames);

    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);

    Time& time() { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Clock& clock() { return *clock_; }
    ApplicationState& application() { return application_; }
    ScreenState& screen() { return screen_; }
    Resources& resources();
    // The preferences database of the data folder (in memory when there is none), opened once;
    // fails naming the file when it cannot be opened.
    Result<void> OpenPreferences();
    // The opened preferences, opening them at first use. The getters and setters cannot fail
    // otherwise, so a database that cannot be opened then raises PreferencesError.
    Preferences& preferences();
    EventLog& events();

    void Quit(int exitCode = 0);

    // ---- scene graph ----
    // Changes whenever the scene graph does: an object made, moved, turned, scaled, reparented,
    // activated, deactivated or destroyed; a component added, enabled, disabled or destroyed. What
    // keeps the result of a walk of the graph compares it instead of walking again.
    std::uint64_t sceneVersion() const { return sceneVersion_; }
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Destroyed at the end of the frame; until then it still exists but is marked.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(SceneObject* object);
    void DestroyImmediate(Component* component);
    // Moves the object's root into the persistent set that survives scene loads.
    void DontDestroyOnLoad(SceneObject* object);

    // The first active object with this name; a name with "/" is a path from a root.
    SceneObject* FindObject(const std::string& nameOrPath) const;
    // Every live object, in creation order.
    std::vector<SceneObject*> Objects(bool includeInactive = true) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o->IsAlive() && (includeInactive || o->activeInHierarchy()))
                for (auto& c : o->components())
                    if (c->IsAlive())
                        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

    // ---- scenes ----
    using SceneSource = std::function<std::optional<std::string>(const std::string& sceneName, std::string& origin)>;
    // Where scene documents come from, asked in the order added; each answers the document text.
    void AddSceneSource(SceneSource source);
    // Loads a scene by name, done in the next frame. A single load replaces all loaded scenes (and
    // supersedes the loads still waiting); an additive one keeps them and the active scene, and its
    // objects go with the active scene at the next single load. `source`, when given, is asked for
    // the document instead of the world's sources.
    AsyncOperation LoadSceneAsync(const std::string& sceneName, LoadSceneMode mode = LoadSceneMode::Single, SceneSource source = {});
    // Loads a scene now (used for the first scene). A failure is also logged and told as a
    // "scene-failed" event, as for an asynchronous load.
    Result<void> LoadScene(const std::string& sceneName);
    const std::string& activeSceneName() const { return activeSceneName_; }
    int activeSceneId() const { return activeSceneId_; }
    using SceneLoaded = std::function<void(const std::string& sceneName)>;
    void OnSceneLoaded(SceneLoaded callback) { sceneLoaded_.push_back(std::move(callback)); }

    // Components created while a document is being instantiated wait for EndBatch to awake, so
    // that their references are already filled in.
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();

private:
    friend class SceneObject;
    friend class Component;

    void ComponentAdded(Component* c);
    void Activate(SceneObject* object);    // subtree became active in hierarchy
    void Deactivate(SceneObject* object);  // subtree stops being active in hierarchy
    void AwakeAndEnable(Component* c);
    void Disable(Component* c);
    void DestroyNow(SceneObject* object);
    void DestroyNow(Component* c);
    void FlushDestroyed();
    // Frees destroyed objects and components; nothing may still be running on them.
    void ReleaseDestroyed();
    void CarryOutSceneLoad();
    // Fails with the reason the scene was refused, already logged and sent as a "scene-failed" event.
    Result<void> InstantiateScene(const std::string& sceneName, LoadSceneMode mode, const SceneSource& source);
    void RunHooks(FramePhase phase);
    template <class F>
    void ForEachComponent(F&& f);

    static World* current_;
    World* previous_ = nullptr;

    std::unique_ptr<Clock> clock_;
    Time time_;
    Scheduler scheduler_;
    ApplicationState application_;
    ScreenState screen_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<EventLog> events_;

    // Destroyed objects stay here, dead, until the end of the frame: one pass then removes them all.
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::size_t deadObjects_ = 0;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<Ref<SceneObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    std::vector<Ref<Component>> pendingStart_, starting_;
    std::vector<Component*> batchAwake_;
    std::vector<Component*> componentOrder_;  // every component, in creation order, for the per-frame calls
    bool componentsDirty_ = true;
    std::uint64_t sceneVersion_ = 0;
    int batchDepth_ = 0;

    std::vector<SceneSource> sceneSources_;
    std::vector<SceneLoaded> sceneLoaded_;
    std::string activeSceneName_;
    int activeSceneId_ = 1;
    int nextSceneId_ = 1;
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        SceneSource source;
        AsyncOperation op;
    };
    std::vector<PendingLoad> pendingLoads_, carryingOut_;

    using HookFn = std::shared_ptr<std::function<void()>>;
    struct Hook {
        int id;
        FramePhase phase;
        HookFn fn;
    };
    std::vector<Hook> hooks_;
    std::array<std::vector<HookFn>, 4> hookSnapshots_;  // one buffer per FramePhase, kept between frames
    int nextHookId_ = 1;
};

}  // namespace prelude
