#pragma once
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace prelude {

// The bytes of a regular file of at most kMaxDocumentBytes (engine/core/RegularFile.h); none when
// it is missing, or, with an error line giving the reason, when it is anything else.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file);
// A JSON file parsed with the depth limit; fails, naming the file, when it cannot be read or is
// not JSON.
Result<Json> ReadJsonFile(const std::filesystem::path& file);

// Something loaded from the package's resources folder.
class Resource {
public:
    virtual ~Resource() = default;
    const std::string& resourcePath() const { return resourcePath_; }

private:
    friend class Resources;
    std::string resourcePath_;
};

// A text file (.txt, .json, .bytes, .csv, .xml), as its bytes.
class TextAsset : public Resource {
public:
    static std::vector<std::string> Extensions() { return {".txt", ".json", ".bytes", ".csv", ".xml"}; }
    static Result<std::shared_ptr<TextAsset>> FromFile(const std::filesystem::path& file);
    std::string text;
};

// The asynchronous load of a built-in resource, carried out on the frame after it was asked for
// as a bundle's asset loads are; `asset()` is none when there is no such resource.
class ResourceRequest {
public:
    ResourceRequest() : state_(std::make_shared<State>()) {}
    bool isDone() const { return state_->op.isDone(); }
    const std::shared_ptr<Resource>& asset() const { return state_->asset; }
    const AsyncOperation& operation() const { return state_->op; }
    AsyncOperation::Awaiter operator co_await() const { return state_->op.operator co_await(); }

private:
    friend class Resources;
    struct State {
        AsyncOperation op;
        std::shared_ptr<Resource> asset;
        // A member, not a free coroutine: clang 14 cannot build those with fuzzing instrumentation.
        FrameTask Finish(std::shared_ptr<State> self, std::string path, std::function<std::shared_ptr<Resource>()> load);
    };
    std::shared_ptr<State> state_;
};

// The package's built-in resources, looked up by path without extension ("Table/NetworkSetting")
// in a folder of the package. A resource type R provides `static std::vector<std::string>
// Extensions()` and `static Result<std::shared_ptr<R>> FromFile(const std::filesystem::path&)`,
// which fails, naming the file, when it cannot be used.
class Resources {
public:
    // No package (an empty root) holds no resources.
    Resources(std::filesystem::path package, std::string folder) : package_(std::move(package)), folder_(std::move(folder)) {}

    std::filesystem::path root() const { return package_.empty() ? package_ : package_ / folder_; }
    // The file a path names with one of the extensions, if there is one. A path that would lead
    // out of the package is refused with an error line naming it.
    std::optional<std::filesystem::path> Locate(const std::string& path, const std::vector<std::string>& extensions) const;

    // The resource, or none when the package has no such file; fails when the file is there but
    // cannot be used.
    template <class R>
    Result<std::shared_ptr<R>> Read(const std::string& path) {
        auto key = KeyOf<R>(path);
        if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<R>(it->second);
        Result<std::shared_ptr<Resource>> loaded = std::shared_ptr<Resource>();
        if (auto preload = preloads_.find(key); preload != preloads_.end()) {
            loaded = preload->second.get();
            preloads_.erase(preload);
        } else {
            auto file = Locate(path, R::Extensions());
            if (!file) return std::shared_ptr<R>();
            loaded = ReadFile<R>(*file);
        }
        if (!loaded) return loaded.error();
        (*loaded)->resourcePath_ = path;
        cache_[key] = *loaded;
        return std::static_pointer_cast<R>(*loaded);
    }
    // Read, for a caller that goes on without the resource: none too when it cannot be used, which
    // is logged.
    template <class R>
    std::shared_ptr<R> Load(const std::string& path) {
        auto loaded = Read<R>(path);
        if (loaded) return *loaded;
        Log::Error("Resource '" + path + "' cannot be used: " + loaded.error().Text());
        return nullptr;
    }

    // Reads the resource on a thread of its own, for a Load that will ask for it soon: that Load
    // takes the result (waiting for it when it is not ready yet) instead of reading and decoding
    // the file in the middle of a frame. Nothing happens for a resource loaded or preloading
    // already, or one that does not exist. `R::FromFile` must touch nothing the frames use.
    template <class R>
    void Preload(const std::string& path) {
        auto key = KeyOf<R>(path);
        if (cache_.contains(key) || preloads_.contains(key)) return;
        auto file = Locate(path, R::Extensions());
        if (!file) return;
        preloads_.emplace(key, BackgroundJobs::Run([file = *file] { return ReadFile<R>(file); }));
    }

    // The same load on the next frame; it shares the cache with Load.
    template <class R>
    ResourceRequest LoadAsync(const std::string& path) {
        return StartAsync(path, [this, path]() -> std::shared_ptr<Resource> { return Load<R>(path); });
    }

    // Forgets a loaded (or preloading) resource; holders keep theirs, the next Load reads the
    // file again.
    void Release(const std::string& path);
    void ReleaseAll() {
        cache_.clear();
        preloads_.clear();
    }
    // Forgets every loaded resource that nobody outside the cache still holds; preloads wait for
    // the Load they were made for.
    void UnloadUnused();
    std::size_t loadedCount() const { return cache_.size(); }

private:
    using CacheKey = std::pair<std::type_index, std::string>;
    template <class R>
    static CacheKey KeyOf(const std::string& path) {
        return {std::type_index(typeid(R)), path};
    }
    template <class R>
    static Result<std::shared_ptr<Resource>> ReadFile(const std::filesystem::path& file) {
        auto read = R::FromFile(file);
        if (!read) return read.error();
        return std::shared_ptr<Resource>(std::move(*read));
    }
    ResourceRequest StartAsync(const std::string& path, std::function<std::shared_ptr<Resource>()> load);

    std::filesystem::path package_;
    std::string folder_;
    std::map<CacheKey, std::shared_ptr<Resource>> cache_;
    std::map<CacheKey, std::future<Result<std::shared_ptr<Resource>>>> preloads_;
};

Resources& CurrentResources();

}  // namespace prelude
