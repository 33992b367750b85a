/*
 * Holds the list of bundles with their hashes and dependencies, reads and writes it as JSON, and
 * answers questions about what a bundle needs. Parse and Create both fill the lists and then call
 * Index, which throws on unsafe or repeated names, unlisted dependencies and cycles, so a manifest
 * they return has every need resolved. byName_ and needs_ hold positions in bundles_, so that
 * vector must keep its order once indexed. The walks follow positions and turn them into names
 * only for the result.
 */
#include "engine/bundles/BundleManifest.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"
#include "engine/json/Json.h"

namespace prelude {

namespace {

std::vector<std::string> Strings(const Json& array, const std::string& what) {
    if (!array.is_array()) throw std::runtime_error(what + " is not an array");
    std::vector<std::string> out;
    for (auto& s : array) {
        if (!s.is_string()) throw std::runtime_error(what + " holds something that is not a string");
        out.push_back(s.get<std::string>());
    }
    return out;
}

// A missing key and a value of the wrong kind get the same message, with `where` telling which
// bundle it was.
std::string Text(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) throw std::runtime_error(where + ": \"" + key + "\" must be a string");
    return it->get<std::string>();
}

// The positions of a cycle of needs (bundle positions, each bundle's needs by position), the first
// repeated at the end; empty when there is none. The walk keeps its own stack.
std::vector<std::size_t> CycleAmong(const std::vector<std::vector<std::size_t>>& needs) {
    // Open: on the walk's stack now; a need that leads back to an open bundle closes a cycle.
    enum class Mark : unsigned char { New, Open, Done };
    // Done means that everything reachable from the bundle was walked without finding a cycle, so
    // later walks skip it.
    std::vector<Mark> mark(needs.size(), Mark::New);
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // bundle, its next need
    for (std::size_t start = 0; start < needs.size(); ++start) {
        if (mark[start] != Mark::New) continue;
        mark[start] = Mark::Open;
        stack.assign(1, {start, 0});
        while (!stack.empty()) {
            // This is a copy, so both values stay good when the stack is popped or grows below.
            auto [at, next] = stack.back();
            if (next == needs[at].size()) {
                mark[at] = Mark::Done;
                stack.pop_back();
                continue;
            }
            // The step to the next need is taken before any push, since a push may move the
            // frames; when the walk returns to this one it carries on with the following need.
            ++stack.back().second;
            const std::size_t d = needs[at][next];
            if (mark[d] == Mark::Open) {
                // Only the part of the stack from `d` on is the cycle. With needs {{1}, {2}, {1}}
                // the stack is 0, 1, 2 when 2 leads back to 1, giving 1, 2, 1; bundle 0 merely
                // leads in. A bundle needing itself gives its position twice.
                auto from = std::find_if(stack.begin(), stack.end(), [d](const auto& frame) { return frame.first == d; });
                std::vector<std::size_t> cycle;
                for (; from != stack.end(); ++from) cycle.push_back(from->first);
                cycle.push_back(d);
                return cycle;
            }
            if (mark[d] == Mark::New) {
                mark[d] = Mark::Open;
                stack.emplace_back(d, 0);
            }
        }
    }
    return {};
}

std::vector<std::string> Names(const std::vector<BundleManifest::Entry>& bundles, const std::vector<std::size_t>& positions) {
    std::vector<std::string> names;
    for (std::size_t p : positions) names.push_back(bundles[p].name);
    return names;
}

}  // namespace

std::shared_ptr<BundleManifest> BundleManifest::Parse(const std::string& text) {
    Json json = ParseOrderedJson(text);
    if (!json.is_object()) throw std::runtime_error("the manifest is not a JSON object");
    auto manifest = std::make_shared<BundleManifest>();
    auto bundles = json.find("bundles");
    if (bundles == json.end() || !bundles->is_array()) throw std::runtime_error("the manifest has no \"bundles\" array");
    for (std::size_t i = 0; i < bundles->size(); ++i) {
        const auto& b = (*bundles)[i];
        std::string where = "bundles[" + std::to_string(i) + "]";
        if (!b.is_object()) throw std::runtime_error(where + " is not an object");
        Entry entry{Text(b, "name", where), Text(b, "hash", where), {}};
        // Dependencies may be left out, meaning none, but a value that is present and not an array
        // of strings is refused. The same goes for the variants below.
        if (auto d = b.find("dependencies"); d != b.end()) entry.dependencies = Strings(*d, where + ".dependencies");
        manifest->bundles_.push_back(std::move(entry));
    }
    if (auto v = json.find("variants"); v != json.end()) manifest->variants_ = Strings(*v, "\"variants\"");
    // Comes last because it checks both lists and resolves dependencies against the full set of
    // bundles.
    manifest->Index();
    return manifest;
}

std::shared_ptr<BundleManifest> BundleManifest::Create(std::vector<Entry> bundles, std::vector<std::string> variants) {
    auto manifest = std::make_shared<BundleManifest>();
    manifest->bundles_ = std::move(bundles);
    manifest->variants_ = std::move(variants);
    manifest->Index();
    return manifest;
}

void BundleManifest::Index() {
    byName_.reserve(bundles_.size());
    for (std::size_t i = 0; i < bundles_.size(); ++i) {
        const std::string& name = bundles_[i].name;
        // Listed names become file names in the bundle folder and in the download cache.
        if (!IsSafeBundleName(name)) throw std::runtime_error(fmt::format("bundles[{}]: bundle name '{}' is not a safe file name", i, name));
        // Names are compared with their case here, so "UI" and "ui" are two bundles, unlike asset
        // names within a bundle.
        if (!byName_.emplace(name, i).second) throw std::runtime_error("bundle '" + name + "' is listed twice");
    }
    for (std::size_t i = 0; i < variants_.size(); ++i)
        if (!IsSafeBundleName(variants_[i])) throw std::runtime_error(fmt::format("variants[{}]: bundle name '{}' is not a safe file name", i, variants_[i]));
    // A separate pass, after all names are known, because a bundle may depend on one listed after
    // it.
    needs_.assign(bundles_.size(), {});
    for (std::size_t i = 0; i < bundles_.size(); ++i)
        for (auto& d : bundles_[i].dependencies) {
            auto it = byName_.find(d);
            if (it == byName_.end()) throw std::runtime_error("bundle '" + bundles_[i].name + "' depends on '" + d + "', which is not listed");
            needs_[i].push_back(it->second);
        }
    // Needs every position resolved, so it runs after the loop. Two bundles needing each other are
    // reported as "a -> b -> a".
    if (auto cycle = Names(bundles_, CycleAmong(needs_)); !cycle.empty())
        throw std::runtime_error(fmt::format("bundles need each other in a cycle: {}", fmt::join(cycle, " -> ")));
}

// Works on raw entries without building a manifest, and is more lenient than Index: a dependency
// that is not listed is ignored, and of two entries with one name the first is the one depended
// on. The result repeats its first name at the end and is empty when there is no cycle.
std::vector<std::string> BundleManifest::FindCycle(const std::vector<Entry>& bundles) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < bundles.size(); ++i) index.emplace(bundles[i].name, i);
    std::vector<std::vector<std::size_t>> needs(bundles.size());
    for (std::size_t i = 0; i < bundles.size(); ++i)
        for (auto& d : bundles[i].dependencies)
            if (auto it = index.find(d); it != index.end()) needs[i].push_back(it->second);
    return Names(bundles, CycleAmong(needs));
}

// The member names must match those Parse looks up. Dependencies are written even when empty, and
// the bundles keep their order.
std::string BundleManifest::ToJson() const {
    Json bundles = NewJsonArray();
    for (auto& b : bundles_) {
        Json entry = NewJsonObject();
        AppendMember(entry, "name", b.name);
        AppendMember(entry, "hash", b.hash);
        AppendMember(entry, "dependencies", b.dependencies);
        AppendElement(bundles, std::move(entry));
    }
    Json json = NewJsonObject();
    AppendMember(json, "bundles", std::move(bundles));
    AppendMember(json, "variants", variants_);
    return WriteJson(json, 1);
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (auto& b : bundles_) names.push_back(b.name);
    return names;
}

std::string BundleManifest::GetAssetBundleHash(const std::string& bundle) const {
    auto it = byName_.find(bundle);
    return it == byName_.end() ? std::string() : bundles_[it->second].hash;
}

// Gives the names as listed, in that order and with any repeats; an unknown bundle gives an empty
// list, the same as one with no dependencies.
std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& bundle) const {
    auto it = byName_.find(bundle);
    return it == byName_.end() ? std::vector<std::string>{} : bundles_[it->second].dependencies;
}

// Lists each needed bundle after everything it needs itself, so loading in this order meets every
// need in time. If a needs b and c, and b needs c, the walk finishes c first, then b, and skips
// the second c: the result is c, b.
std::vector<std::string> BundleManifest::GetAllDependencies(const std::string& bundle) const {
    std::vector<std::string> out;
    auto root = byName_.find(bundle);
    if (root == byName_.end()) return out;
    // A bundle is marked when first reached, so a need met again (or one leading back along the
    // walk) is not followed twice.
    std::unordered_set<std::size_t> reached{root->second};
    std::vector<std::pair<std::size_t, std::size_t>> stack{{root->second, 0}};  // bundle, its next dependency
    while (!stack.empty()) {
        auto [at, next] = stack.back();
        if (next == needs_[at].size()) {
            // The bundle asked about sits at the bottom of the stack, so it is the one left out of
            // its own list.
            if (stack.size() > 1) out.push_back(bundles_[at].name);
            stack.pop_back();
            continue;
        }
        ++stack.back().second;
        const std::size_t d = needs_[at][next];
        if (reached.insert(d).second) stack.emplace_back(d, 0);
    }
    return out;
}

}  // namespace prelude
