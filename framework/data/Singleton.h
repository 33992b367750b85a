#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"

namespace prelude {

// The name a singleton's scene object and messages use: the registered component name, or the
// readable class name of a type nobody registered.
template <class T>
std::string SingletonTypeName() {
    return TypeDisplayName(typeid(T));
}

// A manager that is a component: one instance, found in the loaded scenes or created on its own
// persistent scene object on first use. Destroying any T ends it for the rest of the run.
template <class T>
class Singleton : public Component {
public:
    static T* Instance() {
        if (State().applicationIsQuitting) return nullptr;
        std::lock_guard lock(State()._lock);
        auto& s = State();
        if (!s._instance && s._creating) return s._creating.Get();
        if (!s._instance) {
            World& world = World::Current();
            auto found = world.FindObjectsOfType<T>();
            if (!found.empty()) {
                s._instance = found.front();
                if (found.size() > 1) Log::Error(SingletonTypeName<T>() + " is duplicated !!");
            }
            if (!s._instance) {
                SceneObject* object = world.CreateObject("");
                // T's own Awake may ask for T::Instance(); that nested call, on this thread and
                // under this lock, answers the component being created.
                auto component = std::make_unique<T>();
                s._creating = component.get();
                struct Done {
                    Ref<T>& creating;
                    ~Done() { creating = nullptr; }
                } done{s._creating};
                s._instance = static_cast<T*>(object->AddComponent(std::move(component)));
                object->set_name("(singleton) " + SingletonTypeName<T>());
                if (world.application().isPlaying) world.DontDestroyOnLoad(object);
            }
        }
        return s._instance.Get();
    }

    static bool CheckInstance() {
        auto& s = State();
        bool exists = bool(s._instance);
        if (s.applicationIsQuitting && exists) {
            SceneObject* object = s._instance->sceneObject();
            object->SetActive(false);
            object->world().Destroy(object);
            s._instance = nullptr;
            return false;
        }
        return exists && !s.applicationIsQuitting;
    }

    static void OnEditorInit() { State().applicationIsQuitting = false; }
    static bool applicationIsQuitting() { return State().applicationIsQuitting; }

protected:
    // The destruction hook: whichever T is destroyed, the instance goes and no new one is made.
    void OnDestroy() override {
        auto& s = State();
        if (s._instance) {
            SceneObject* object = s._instance->sceneObject();
            object->SetActive(false);
            object->world().Destroy(object);
        }
        s._instance = nullptr;
        s.applicationIsQuitting = true;
    }

private:
    struct StaticFields {
        Ref<T> _instance;
        // The component whose creation is under way, while its Awake runs.
        Ref<T> _creating;
        std::recursive_mutex _lock;
        bool applicationIsQuitting = false;
    };
    static StaticFields& State() {
        static StaticFields fields;
        static StaticReset reset([] {
            fields._instance = nullptr;
            fields._creating = nullptr;
            fields.applicationIsQuitting = false;
        });
        return fields;
    }
};

// A manager that is a plain object, created with its default constructor on first use.
template <class T>
class SingletonN {
public:
    static T* Instance() {
        auto& instance = Slot();
        if (!instance) instance = std::make_shared<T>();
        return instance.get();
    }
    static bool CheckInstance() { return Slot() != nullptr; }
    // Forgets the instance; the next Instance makes a new one. Whoever still holds the old one,
    // by its raw pointer from Instance as well, keeps it: it is freed with the process's static
    // state, not here.
    static void ResetInstance() {
        if (Slot()) Retired().push_back(std::move(Slot()));
    }
    // Keeps the current instance alive for a holder beyond the process's static state.
    static std::shared_ptr<T> Shared() {
        Instance();
        return Slot();
    }

private:
    static std::shared_ptr<T>& Slot() {
        static std::shared_ptr<T> _instance;
        static StaticReset reset([] {
            _instance.reset();
            Retired().clear();
        });
        return _instance;
    }
    static std::vector<std::shared_ptr<T>>& Retired() {
        static std::vector<std::shared_ptr<T>> retired;
        return retired;
    }
};

}  // namespace prelude
