/*
 * Holds the list of bundles with their hashes and dependencies, reads and writes it as JSON, and
 * answers queries about it. Parse and Create each fill the lists and then call Index, which throws
 * if they are inconsistent, so a manifest they return has unique names and only listed
 * dependencies. Queries by name go through byName_ to a position in bundles_.
 */
#include "engine/bundles/BundleManifest.h"

#include <algorithm>
#include <stdexcept>

#include "engine/json/Json.h"

namespace prelude {

namespace {

// `what` only serves the error text, for example "bundles[2].dependencies is not an array".
std::vector<std::string> Strings(const OrderedJson& array, const std::string& what) {
    if (!array.is_array()) throw std::runtime_error(what + " is not an array");
    std::vector<std::string> out;
    for (auto& s : array) {
        if (!s.is_string()) throw std::runtime_error(what + " holds something that is not a string");
        out.push_back(s.get<std::string>());
    }
    return out;
}

std::string Text(const OrderedJson& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) throw std::runtime_error(where + ": \"" + key + "\" must be a string");
    return it->get<std::string>();
}

}  // namespace

std::shared_ptr<BundleManifest> BundleManifest::Parse(const std::string& text) {
    OrderedJson json = ParseOrderedJson(text);
    if (!json.is_object()) throw std::runtime_error("the manifest is not a JSON object");
    auto manifest = std::make_shared<BundleManifest>();
    auto bundles = json.find("bundles");
    if (bundles == json.end() || !bundles->is_array()) throw std::runtime_error("the manifest has no \"bundles\" array");
    for (std::size_t i = 0; i < bundles->size(); ++i) {
        const auto& b = (*bundles)[i];
        std::string where = "bundles[" + std::to_string(i) + "]";
        if (!b.is_object()) throw std::runtime_error(where + " is not an object");
        Entry entry{Text(b, "name", where), Text(b, "hash", where), {}};
        // Dependencies may be left out, which means none. A member that is present must be an
        // array, so an explicit null is refused by Strings.
        if (auto d = b.find("dependencies"); d != b.end()) entry.dependencies = Strings(*d, where + ".dependencies");
        manifest->bundles_.push_back(std::move(entry));
    }
    if (auto v = json.find("variants"); v != json.end()) manifest->variants_ = Strings(*v, "\"variants\"");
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

// Stores positions in bundles_, so that list must not be reordered or shortened afterwards. The
// names are all entered before any dependency is checked, because a bundle may depend on one
// listed after it.
void BundleManifest::Index() {
    for (std::size_t i = 0; i < bundles_.size(); ++i)
        if (!byName_.emplace(bundles_[i].name, i).second) throw std::runtime_error("bundle '" + bundles_[i].name + "' is listed twice");
    for (auto& b : bundles_)
        for (auto& d : b.dependencies)
            if (!byName_.count(d)) throw std::runtime_error("bundle '" + b.name + "' depends on '" + d + "', which is not listed");
}

std::string BundleManifest::ToJson() const {
    OrderedJson bundles = NewJsonArray();
    for (auto& b : bundles_) {
        OrderedJson entry = NewJsonObject();
        AppendMember(entry, "name", b.name);
        AppendMember(entry, "hash", b.hash);
        AppendMember(entry, "dependencies", b.dependencies);
        AppendElement(bundles, std::move(entry));
    }
    OrderedJson json = NewJsonObject();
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

// An unknown bundle gives an empty list, the same answer as a listed bundle with no dependencies.
std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& bundle) const {
    auto it = byName_.find(bundle);
    return it == byName_.end() ? std::vector<std::string>{} : bundles_[it->second].dependencies;
}

std::vector<std::string> BundleManifest::GetAllDependencies(const std::string& bundle) const {
    // The path starts with the bundle itself, so a cycle leading back to it does not put it among
    // its own dependencies.
    std::vector<std::string> out, path{bundle};
    Collect(bundle, out, path);
    return out;
}

// Walks depth first and appends a bundle only after its own needs. If a needs b and c, and b needs
// c, the walk from a enters b, appends c, then b, and skips c the second time: the result is c, b.
// `path` holds the chain being walked and `out` the finished bundles; a name in either is skipped,
// which ends cycles. If a needs b and b needs a, the result for a is just b.
void BundleManifest::Collect(const std::string& bundle, std::vector<std::string>& out, std::vector<std::string>& path) const {
    for (auto& d : GetDirectDependencies(bundle)) {
        if (std::find(path.begin(), path.end(), d) != path.end() || std::find(out.begin(), out.end(), d) != out.end()) continue;
        path.push_back(d);
        Collect(d, out, path);
        path.pop_back();
        out.push_back(d);
    }
}

}  // namespace prelude
