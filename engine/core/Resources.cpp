/*
 * Turns paths into loaded content: plain text, parsed JSON, or resources found by name in a
 * package folder. The file readers share one size-limited read and differ in how they report
 * failure. Asynchronous requests run their load in a scheduler task one frame later, while the
 * cache and preload maps are keyed by type and path.
 */
#include "engine/core/Resources.h"

#include "engine/core/PackagePath.h"
#include "engine/core/RegularFile.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"

namespace prelude {

std::optional<std::string> ReadTextFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (text) return std::move(*text);
    // A missing file is the caller's to report (many are optional); one that is there and refused
    // is said here, with the reason.
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link counts as present and is
    // logged.
    if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found) Log::Error(text.error().Text());
    return std::nullopt;
}

Result<Json> ReadJsonFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    try {
        return ParseOrderedJson(*text);
    } catch (const JsonParseError& e) {
        // A parse failure leaves as an Error like a failed read, so callers have one way to handle
        // both.
        return Error{file.string(), "", e.what()};
    }
}

Result<std::shared_ptr<TextAsset>> TextAsset::FromFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    auto asset = std::make_shared<TextAsset>();
    asset->text = std::move(*text);
    return asset;
}

// Extensions are tried in order and the first regular file wins: with ".txt" before ".json",
// "a.txt" hides "a.json". A refused path ends the search at once.
std::optional<std::filesystem::path> Resources::Locate(const std::string& path, const std::vector<std::string>& extensions) const {
    if (package_.empty()) return std::nullopt;
    for (auto& ext : extensions) {
        auto file = ResolveInPackage(package_, folder_ + "/" + path + ext);
        if (!file) {
            Log::Error("Resource '" + path + "' is refused: " + file.error().Text());
            return std::nullopt;
        }
        std::error_code ec;
        if (std::filesystem::is_regular_file(*file, ec)) return *file;
    }
    return std::nullopt;
}

// The parameters are taken by value because they live in the coroutine frame across the wait;
// `self` keeps the state alive even if the caller drops its request.
FrameTask ResourceRequest::State::Finish(std::shared_ptr<State> self, std::string path, std::function<std::shared_ptr<Resource>()> load) {
    co_await WaitNextFrame{};
    // The asset is stored before the operation completes, so whoever sees it done can read the
    // result.
    self->asset = load();
    self->op.Complete(self->asset ? "" : "resource '" + path + "' could not be loaded");
}

ResourceRequest Resources::StartAsync(const std::string& path, std::function<std::shared_ptr<Resource>()> load) {
    ResourceRequest request;
    auto& s = request.state_;
    World::Current().scheduler().Start(s->Finish(s, path, std::move(load)), nullptr, "Resources.LoadAsync");
    return request;
}

// Keys pair a type with a path, so this drops the path for every resource type it was loaded as.
void Resources::Release(const std::string& path) {
    std::erase_if(cache_, [&](auto& entry) { return entry.first.second == path; });
    std::erase_if(preloads_, [&](auto& entry) { return entry.first.second == path; });
}

void Resources::UnloadUnused() {
    // A count of 1 is the cache's own reference.
    std::erase_if(cache_, [](auto& entry) { return entry.second.use_count() == 1; });
}

Resources& CurrentResources() { return World::Current().resources(); }

}  // namespace prelude
