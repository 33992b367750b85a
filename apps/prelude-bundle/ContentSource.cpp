/*
 * Parses a text content description into a ContentSource. Reader splits each line into words and
 * hands them to Statement, which fills the source or selects the bundle that the following lines
 * describe. An include runs ReadFile again on the same Reader, so the selected bundle and the
 * known names carry over between files. A mistake is thrown from wherever it is found and turned
 * into an error result by ContentSource::Read. The presence of a version and the declared
 * dependencies are checked after the last line, since a later line may still supply them.
 */
#include "apps/prelude-bundle/ContentSource.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"

namespace prelude::bundletool {

namespace fs = std::filesystem;

Error ContentMistake(const fs::path& file, int line, const std::string& reason) { return {file.string(), std::to_string(line), reason}; }

std::string MistakeLine(const Error& mistake) { return fmt::format("{}:{}: {}", mistake.file, mistake.place, mistake.reason); }

namespace {

// Stops the reading at the first mistake, from however deep in the statements; Read answers it.
struct Mistake {
    Error error;
};

std::vector<std::string> Words(const std::string& line) {
    // A '#' ends the line even in the middle of a word. Without one, find gives npos and substr
    // keeps the whole line. Words split at white space with no quoting, so a name or path with a
    // space cannot be written.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool IsBundleName(const std::string& name) {
    auto dot = name.find('.');
    // The first dot needs text on both sides: "ui.common" passes this part, while "ui", ".common"
    // and "ui." do not.
    return IsSafeBundleName(name) && name == ToLowerAscii(name) && dot != std::string::npos && dot > 0 && dot + 1 < name.size() &&
           name.find(' ') == std::string::npos;
}

class Reader {
public:
    explicit Reader(const fs::path& description) {
        source_.description = description;
        // The root is made canonical once, so that Inside can compare it with other canonical
        // paths part by part.
        source_.root = fs::weakly_canonical(fs::absolute(description)).parent_path();
    }

    ContentSource Read() {
        ReadFile(source_.description);
        // Lines count from 1, so a versionLine of 0 means that no version was read.
        if (!source_.versionLine) throw Mistake{ContentMistake(source_.description, line_, "no \"version\" line")};
        for (auto& b : source_.bundles)
            for (auto& d : b.dependencies)
                if (!names_.count(d)) throw Mistake{ContentMistake(b.file, b.line, fmt::format("bundle '{}' depends on '{}', which is not built", b.name, d))};
        // Moves the source out, so a Reader can be used for one reading only.
        return std::move(source_);
    }

private:
    static constexpr int kMaxIncludeDepth = 8;

    void ReadFile(const fs::path& file) {
        std::ifstream in(file);
        if (!in) throw Mistake{ContentMistake(file, line_, "cannot be read")};
        source_.descriptions.push_back(fs::absolute(file));
        // The place is saved so that messages after an include name the outer file again. The
        // selected bundle is not saved: one opened in an included file stays selected after it.
        fs::path outerFile = file_;
        int outerLine = line_;
        file_ = file;
        line_ = 0;
        std::string text;
        while (std::getline(in, text)) {
            ++line_;
            auto words = Words(text);
            if (!words.empty()) Statement(words);
        }
        file_ = outerFile;
        line_ = outerLine;
    }

    [[noreturn]] void Fail(const std::string& message) const { throw Mistake{ContentMistake(file_, line_, message)}; }

    void Expect(const std::vector<std::string>& w, std::size_t count, const char* form) const {
        if (w.size() != count) Fail(fmt::format("expected \"{}\"", form));
    }

    SourceBundle& Current(const std::string& keyword) {
        if (!current_) Fail(fmt::format("\"{}\" outside a bundle", keyword));
        return source_.bundles[*current_];
    }

    fs::path Inside(const std::string& relative) const {
        fs::path p(relative);
        if (p.is_absolute()) Fail(fmt::format("'{}' is absolute; files are named relative to the description", relative));
        for (auto& part : p)
            if (part == "..") Fail(fmt::format("'{}' leaves the content folder", relative));
        std::error_code ec;
        // Resolving the path follows symbolic links, which the ".." test above cannot see through.
        fs::path resolved = fs::weakly_canonical(source_.root / p, ec);
        // Compares whole path parts, not characters: with root /a/content, /a/content2/x differs
        // at the second name although the text begins alike. Only a path under the root uses up
        // all of the root's parts.
        auto [r, _] = std::mismatch(source_.root.begin(), source_.root.end(), resolved.begin(), resolved.end());
        if (ec || r != source_.root.end()) Fail(fmt::format("'{}' leads out of the content folder", relative));
        if (!fs::exists(resolved, ec)) Fail(fmt::format("'{}' does not exist", relative));
        return resolved;
    }

    void Statement(const std::vector<std::string>& w) {
        const std::string& k = w[0];
        if (k == "version") {
            Expect(w, 2, "version N");
            try {
                std::size_t used = 0;
                source_.version = std::stoll(w[1], &used);
                // stoll stops at the first character it cannot use: "12abc" gives 12 with `used`
                // at 2 of 5, and is refused. Overflow throws by itself and reaches the same
                // message.
                if (used != w[1].size() || source_.version < 0) throw std::invalid_argument("");
            } catch (const std::exception&) {
                Fail(fmt::format("'{}' is not a resource version (a whole number, 0 or more)", w[1]));
            }
            if (source_.versionLine) Fail(fmt::format("a second \"version\" (the first is on line {})", source_.versionLine));
            source_.versionLine = line_;
        } else if (k == "include") {
            Expect(w, 2, "include FILE");
            // The limit also stops a description that includes itself: the ninth nested include
            // fails.
            if (++depth_ > kMaxIncludeDepth) Fail(fmt::format("includes nest deeper than {}", kMaxIncludeDepth));
            ReadFile(Inside(w[1]));
            --depth_;
        } else if (k == "patch") {
            Expect(w, 2, "patch category.name");
            // Searches only what has been read so far, so the include that defines the bundle must
            // stand above the patch.
            auto it = std::find_if(source_.bundles.begin(), source_.bundles.end(), [&](auto& b) { return b.name == w[1]; });
            if (it == source_.bundles.end()) Fail(fmt::format("bundle '{}' is not defined before this patch", w[1]));
            current_ = static_cast<std::size_t>(it - source_.bundles.begin());
            patching_ = true;
        } else if (k == "files") {
            Expect(w, 2, "files FOLDER");
            auto folder = Inside(w[1]);
            if (!fs::is_directory(folder)) Fail(fmt::format("'{}' is not a folder", w[1]));
            source_.fileFolders.push_back(folder);
        } else if (k == "bundle") {
            Expect(w, 2, "bundle category.name");
            if (!IsBundleName(w[1])) Fail(fmt::format("'{}' is not a bundle name (category.name, lower case, no separators)", w[1]));
            if (w[1] == "bundle_1") Fail("'bundle_1' is the manifest bundle's name");
            if (!names_.insert(w[1]).second) Fail(fmt::format("bundle '{}' is defined twice", w[1]));
            source_.bundles.push_back({w[1], file_, line_, false, false, {}, {}});
            current_ = source_.bundles.size() - 1;
            patching_ = false;
        } else if (k == "ship") {
            Expect(w, 1, "ship");
            Current(k).shipped = true;
        } else if (k == "variant") {
            Expect(w, 1, "variant");
            Current(k).hasVariants = true;
        } else if (k == "depends") {
            Expect(w, 2, "depends category.name");
            Current(k).dependencies.push_back(w[1]);
        } else {
            std::optional<AssetType> type = ParseAssetType(k);
            // "code" is not an asset type, so `type` stays empty for it, which is how isCode
            // recognises a module. A manifest is refused because the build makes that asset
            // itself.
            if ((!type || *type == AssetType::Manifest) && k != "code") Fail(fmt::format("unknown statement or asset type '{}'", k));
            auto& bundle = Current(k);
            Expect(w, 3, "TYPE NAME FILE");
            auto file = Inside(w[2]);
            if (!fs::is_regular_file(file)) Fail(fmt::format("'{}' is not a file", w[2]));
            SourceAsset asset{type, w[1], file, file_, line_};
            // Names that differ only in case count as the same asset.
            auto existing = std::find_if(bundle.assets.begin(), bundle.assets.end(), [&](auto& a) { return ToLowerAscii(a.name) == ToLowerAscii(w[1]); });
            // A new name is appended, in a patch too. A known name is replaced in its old position
            // when patching, and is a mistake otherwise.
            if (existing == bundle.assets.end()) bundle.assets.push_back(std::move(asset));
            else if (patching_) *existing = std::move(asset);
            else Fail(fmt::format("asset '{}' is already in bundle '{}'", w[1], bundle.name));
        }
    }

    ContentSource source_;
    fs::path file_;
    int line_ = 0;
    int depth_ = 0;
    // An index and not a pointer, because adding a bundle can move the vector's elements.
    std::optional<std::size_t> current_;
    bool patching_ = false;
    std::set<std::string> names_;
};

}  // namespace

Result<ContentSource> ContentSource::Read(const fs::path& description) {
    try {
        return Reader(description).Read();
    } catch (const Mistake& mistake) {
        return mistake.error;
    }
}

}  // namespace prelude::bundletool
