/*
 * Opens a zip archive as an asset bundle, turns its JSON header into an index, and decodes assets
 * on demand into a cache. Both loaders go through Open, which hands out a bundle only once
 * ReadHeader has accepted the entire header. Typed, untyped and asynchronous loads all end in
 * Load, which uses the cache or reads the bytes within the decode budget and runs the decoder for
 * the type. An asset is known by its position in assets_, which keys loaded_ and budgeted_, so
 * that vector must not change after the header is read. One process-wide set of destroyed assets
 * serves all bundles and requests.
 */
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleNames.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "engine/base/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"

namespace prelude {

namespace {

// Assets closed with their bundle or given up with their load. Keyed by owner so that a freed asset's address, reused by a
// new one, is never mistaken for it; expired entries are dropped as new ones arrive.
std::set<std::weak_ptr<Resource>, std::owner_less<>>& Destroyed() {
    static std::set<std::weak_ptr<Resource>, std::owner_less<>> destroyed;
    return destroyed;
}

// The set to add to, with the entries of assets freed since dropped.
std::set<std::weak_ptr<Resource>, std::owner_less<>>& PrunedDestroyed() {
    auto& destroyed = Destroyed();
    // A weak_ptr keeps the control block after the asset is gone, so expired entries still compare
    // in a stable order while they are erased. Dropping them lets those blocks be freed and keeps
    // the set from growing.
    std::erase_if(destroyed, [](const std::weak_ptr<Resource>& w) { return w.expired(); });
    return destroyed;
}

}  // namespace

// The coroutine owns its arguments by value: `self` keeps the state alive if the caller drops the
// request, while the weak `bundle` lets the bundle go before the load runs.
FrameTask AssetBundleRequest::State::Finish(std::shared_ptr<State> self, std::weak_ptr<AssetBundle> bundle, std::string assetName,
                                            std::optional<AssetType> type) {
    // Nothing is read before this wait, so a Destroy or Unload made in the meantime takes effect
    // through the two checks that follow.
    co_await WaitNextFrame{};
    if (self->op.isDone()) co_return;  // given up meanwhile
    auto b = bundle.lock();
    // Locking holds the bundle for the length of the load. One that was freed or closed leaves
    // `asset` null, and testing isUnloaded first avoids the error Load would log for a closed
    // bundle.
    if (b && !b->isUnloaded()) self->asset = type ? b->LoadAsset(assetName, *type) : b->LoadAsset(assetName);
    // The asset is stored before the operation completes, so whoever sees it done can read the
    // result at once.
    self->op.Complete(self->asset ? "" : "asset '" + assetName + "' could not be loaded");
}

void AssetBundleRequest::Destroy() {
    if (state_->asset) {
        // The mark is made from the live pointer, so it has to come before the pointer is cleared.
        PrunedDestroyed().insert(state_->asset);
        state_->asset = nullptr;
    }
    // A Finish still waiting for its frame finds the operation done and returns without touching
    // the bundle.
    state_->op.Complete("the load was given up");
}

// Letting the last reference go marks nothing as destroyed: assets held elsewhere stay usable.
// Marking takes Unload(true).
AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& file) {
    auto archive = ZipArchive::OpenFile(file);
    if (!archive) {
        Log::Error(fmt::format("Asset bundle '{}' cannot be opened: {}", file.string(), archive.error().reason));
        return nullptr;
    }
    return Open(std::move(*archive), file.string());
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes, const std::string& origin) {
    auto archive = ZipArchive::OpenBytes(std::move(bytes));
    if (!archive) {
        Log::Error(fmt::format("Asset bundle '{}' cannot be opened: {}", origin, archive.error().Text()));
        return nullptr;
    }
    return Open(std::move(*archive), origin);
}

std::shared_ptr<AssetBundle> AssetBundle::Open(std::unique_ptr<ZipArchive> archive, const std::string& origin) {
    // The constructor is private, which rules out make_shared. Ownership by a shared_ptr is also
    // what makes weak_from_this work in StartAsync.
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    bundle->archive_ = std::move(archive);
    bundle->origin_ = origin;
    // ReadHeader fills the members as it goes, so a refusal may leave them half filled. The bundle
    // is then dropped here and no caller sees it.
    if (auto header = bundle->ReadHeader(); !header) {
        Log::Error(fmt::format("Asset bundle '{}' is not valid: {}", origin, header.error().Text()));
        return nullptr;
    }
    return bundle;
}

Result<void> AssetBundle::ReadHeader() {
    // The extra one is the header's own entry: 100,000 assets make at most 100,001 entries.
    if (archive_->entryCount() > BundleBudget::kMaxAssets + 1)
        return Error{"", "", fmt::format("{} entries, more than the {} allowed", archive_->entryCount(), BundleBudget::kMaxAssets + 1)};
    auto bytes = archive_->Read(kHeaderEntry, BundleBudget::kMaxHeaderBytes);
    if (!bytes) return bytes.error();
    auto refuse = [](std::string reason) { return Error{"", kHeaderEntry, std::move(reason)}; };
    // The JSON library throws for what it cannot parse; nothing else here does.
    try {
        OrderedJson header = ParseOrderedJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!header.is_object()) return refuse("the header is not a JSON object");
        auto format = header.find("format");
        // The number must be written as an integer: 1 passes, while 1.0 is a floating-point value
        // and is refused.
        if (format == header.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFormat)
            return refuse(fmt::format("the header's \"format\" is not {}", kFormat));
        auto name = header.find("name");
        if (name == header.end() || !name->is_string()) return refuse("the header has no \"name\"");
        name_ = name->get<std::string>();
        auto assets = header.find("assets");
        if (assets == header.end() || !assets->is_array()) return refuse("the header has no \"assets\" array");
        if (assets->size() > BundleBudget::kMaxAssets) return refuse("the header lists too many assets");
        // Entries already claimed. They are compared exactly as written, unlike asset names, which
        // ignore ASCII case.
        std::set<std::string> entries;
        for (std::size_t i = 0; i < assets->size(); ++i) {
            const auto& a = (*assets)[i];
            auto where = fmt::format("assets[{}]", i);
            // Presence is tested before each access because `a` is const, and operator[] on a
            // const object must not be given a missing key.
            if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("type") || !a["type"].is_string() ||
                !a.contains("entry") || !a["entry"].is_string())
                return refuse(where + " needs the strings \"name\", \"type\" and \"entry\"");
            auto type = ParseAssetType(a["type"].get<std::string>());
            if (!type) return refuse(fmt::format("{}: unknown asset type '{}'", where, a["type"].get<std::string>()));
            AssetInfo info{a["name"].get<std::string>(), *type, a["entry"].get<std::string>()};
            if (!IsSafeBundleName(info.name)) return refuse(fmt::format("{}: asset name '{}' is not a safe file name", where, info.name));
            // The header cannot list itself as an asset, and an entry missing from the archive is
            // found now rather than at the first load.
            if (info.entry == kHeaderEntry || !archive_->Contains(info.entry))
                return refuse(fmt::format("{}: the archive has no entry '{}'", where, info.entry));
            if (!entries.insert(info.entry).second) return refuse(fmt::format("{}: entry '{}' is used twice", where, info.entry));
            // The value is the position the push_back below is about to fill: the third asset gets
            // 2. Names differing only in ASCII case, such as "Icon" and "icon", collide here.
            if (!byLowerName_.emplace(ToLowerAscii(info.name), assets_.size()).second)
                return refuse(fmt::format("{}: asset '{}' is listed twice", where, info.name));
            assets_.push_back(std::move(info));
        }
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    return {};
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    names.reserve(assets_.size());
    for (auto& a : assets_) names.push_back(a.name);
    return names;
}

// The pointer leads into assets_ and lasts as long as the bundle. Unload does not clear the index,
// so names can still be looked up after closing.
const AssetBundle::AssetInfo* AssetBundle::Find(const std::string& assetName) const {
    auto it = byLowerName_.find(ToLowerAscii(assetName));
    return it == byLowerName_.end() ? nullptr : &assets_[it->second];
}

bool AssetBundle::Contains(const std::string& assetName) const { return Find(assetName) != nullptr; }

Result<void> AssetBundle::WithinDecodeBudget(const AssetInfo& info) {
    // The position comes from the address, so `info` must be the element inside assets_ and not a
    // copy of it.
    PRELUDE_ASSERT(&info >= assets_.data() && &info < assets_.data() + assets_.size(), "the asset is one of this bundle's");
    const std::size_t index = static_cast<std::size_t>(&info - assets_.data());
    // An entry inflates to no more than it declares (Read checks), and one over the per-asset cap
    // is refused by the read itself: the declared sizes, each counted once, bound what is decoded.
    const std::uint64_t size = archive_->EntrySize(info.entry).value_or(0);
    // An oversized asset passes uncharged because the read refuses it with its own error; one
    // already counted may be read again for free.
    if (size > BundleBudget::kMaxAssetBytes || budgeted_.count(index)) return {};
    // decodedBytes_ never exceeds the limit, so the subtraction cannot wrap. With 400 MiB of the
    // 512 taken, a 200 MiB asset is refused (200 > 112) while a 100 MiB one still fits.
    if (size > BundleBudget::kMaxDecodedBytes - decodedBytes_)
        return Error{"", "", fmt::format("its {} bytes would take the bundle past the {} bytes one bundle may decode ({} taken)", size,
                                         BundleBudget::kMaxDecodedBytes, decodedBytes_)};
    // The charge is made before the read and is not given back if the read or decode fails, nor by
    // Unload.
    decodedBytes_ += size;
    budgeted_.insert(index);
    return {};
}

// Reads from the archive on each call, without using loaded_ or adding to it. An unknown name or a
// closed bundle gives none without a log line; a budget or read failure is logged.
std::optional<std::vector<std::uint8_t>> AssetBundle::ReadBytes(const std::string& assetName) {
    const AssetInfo* info = Find(assetName);
    if (!info || !archive_) return std::nullopt;
    auto budget = WithinDecodeBudget(*info);
    // The budget error is wrapped in the read's result type, so both failures share the log below.
    auto bytes = budget ? archive_->Read(info->entry, BundleBudget::kMaxAssetBytes) : Result<std::vector<std::uint8_t>>(budget.error());
    if (!bytes) {
        Log::Error(fmt::format("Asset '{}' of bundle '{}' cannot be read: {}", info->name, origin_, bytes.error().Text()));
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::shared_ptr<Resource> AssetBundle::LoadAsset(const std::string& assetName, AssetType type) { return Load(Find(assetName), assetName, type); }

std::shared_ptr<Resource> AssetBundle::LoadAsset(const std::string& assetName) { return Load(Find(assetName), assetName, std::nullopt); }

// The order of checks matters: a closed bundle is reported even for an unknown name, and the type
// is compared before the cache, so asking for the wrong type fails even when the asset is already
// loaded.
std::shared_ptr<Resource> AssetBundle::Load(const AssetInfo* info, const std::string& requested, std::optional<AssetType> type) {
    if (!archive_) {
        Log::Error(fmt::format("Asset '{}' asked of bundle '{}' after it was closed", requested, origin_));
        return nullptr;
    }
    if (!info) return nullptr;
    if (type && info->type != *type) {
        Log::Error(fmt::format("Asset '{}' of bundle '{}' is a {}, not a {}", info->name, origin_, AssetTypeName(info->type), AssetTypeName(*type)));
        return nullptr;
    }
    std::size_t index = static_cast<std::size_t>(info - assets_.data());
    if (auto it = loaded_.find(index); it != loaded_.end()) return it->second;
    // ReadBytes logs its own failure, so none is logged here.
    auto bytes = ReadBytes(info->name);
    if (!bytes) return nullptr;
    const AssetDecoder* decoder = FindAssetDecoder(info->type);
    auto asset = decoder ? (*decoder)(*bytes, info->name) : Error{"", "", "no decoder is registered for its type"};
    // Three failures meet here: no decoder, a decoder's error, and a decoder that succeeds with a
    // null resource.
    if (!asset || !*asset) {
        std::string why = asset ? "it decodes to nothing" : asset.error().Text();
        Log::Error(fmt::format("Asset '{}' of bundle '{}' does not decode as a {}: {}", info->name, origin_, AssetTypeName(info->type), why));
        return nullptr;
    }
    // Only successes are kept, so a failed asset is tried again next time. Later callers share
    // this same object until Unload.
    loaded_[index] = *asset;
    return *asset;
}

AssetBundleRequest AssetBundle::LoadAssetAsync(const std::string& assetName, AssetType type) { return StartAsync(assetName, type); }

AssetBundleRequest AssetBundle::LoadAssetAsync(const std::string& assetName) { return StartAsync(assetName, std::nullopt); }

AssetBundleRequest AssetBundle::StartAsync(const std::string& assetName, std::optional<AssetType> type) {
    AssetBundleRequest request;
    auto& s = request.state_;
    // The task and the returned request share one State. Finish gets a weak reference, so a
    // pending load does not keep the bundle alive.
    World::Current().scheduler().Start(s->Finish(s, weak_from_this(), assetName, type), nullptr, "AssetBundle.LoadAssetAsync");
    return request;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloadAllLoadedObjects) {
        // Marking comes before the clear below, which may free assets nobody else holds. Every
        // asset still in loaded_ is marked, whatever its type; after an earlier Unload there are
        // none left to mark.
        auto& destroyed = PrunedDestroyed();
        for (auto& [index, asset] : loaded_) destroyed.insert(asset);
    }
    loaded_.clear();
    // An empty archive_ is what isUnloaded and Load test for; the origin stays for their log
    // lines.
    archive_.reset();
}

// Null is never reported as destroyed. The lookup compares ownership, so any pointer sharing the
// asset's control block gives the same answer.
bool AssetBundle::IsDestroyed(const std::shared_ptr<Resource>& asset) { return asset && Destroyed().count(asset) > 0; }

}  // namespace prelude
