#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/bundles/AssetType.h"

namespace prelude::bundletool {

// A mistake in the sources: the description, the line as the place ("20") and the reason.
Error ContentMistake(const std::filesystem::path& file, int line, const std::string& reason);
// A mistake as "<file>:<line>: <reason>", the form editors jump to.
std::string MistakeLine(const Error& mistake);

struct SourceAsset {
    std::optional<AssetType> type;  // none for a code module
    std::string name;
    std::filesystem::path file;     // resolved, inside the source folder
    std::filesystem::path description;  // where it was named, for messages
    int line = 0;
    bool isCode() const { return !type; }
};

struct SourceBundle {
    std::string name;  // category.name, lower case
    std::filesystem::path file;  // the description that defines it
    int line = 0;
    bool shipped = false;   // also a built-in resource of the package
    bool hasVariants = false;
    std::vector<std::string> dependencies;  // declared
    std::vector<SourceAsset> assets;
};

// What one content description asks to build. The description is a text file, one statement a
// line, "#" starting a comment:
//   version 1                      resource version of the build
//   include common.bundles         the statements of another description, read in place
//   patch ui.common                reopens a bundle defined earlier; its asset lines replace
//                                  the assets of the same name
//   files package                  a folder copied into the package as it is
//   bundle ui.common               starts a bundle (category.name, lower case)
//     ship                         the package also carries it as a built-in resource
//     variant                      the bundle is one variant of its category
//     depends font.font            a dependency that no reference shows
//     template ui_common_dialog UI/ui_common_dialog.json
//                                  an asset: type, name, file (text, bytes, json, texture,
//                                  font, audio, template, scene, material, or code for a
//                                  module that is signed when a key is given)
// Files are relative to the description's folder and may not leave it.
struct ContentSource {
    std::filesystem::path description;
    std::filesystem::path root;
    std::int64_t version = 0;
    int versionLine = 0;
    std::vector<std::filesystem::path> fileFolders;
    std::vector<SourceBundle> bundles;
    std::vector<std::filesystem::path> descriptions;  // the description and every file it includes

    // Fails at the first mistake (a ContentMistake).
    static Result<ContentSource> Read(const std::filesystem::path& description);
};

}  // namespace prelude::bundletool
