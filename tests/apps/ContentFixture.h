#pragma once
#include <string>

#include "apps/prelude-bundle/BundleBuild.h"
#include "engine/image/Png.h"
#include "tests/support/TempDir.h"

namespace prelude::test {

// A small content source in a temporary folder: a font bundle, a UI bundle whose template refers
// to the font bundle's asset, a shipped text bundle and two variants.
class ContentFolder {
public:
    ContentFolder() {
        temp.Write("src/Fonts/main.font", R"({"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": 0})");
        temp.Write("src/UI/dialog.json",
                   R"({"name": "Dialog", "components": [], "children": [{"name": "Font", "font": "bundle_1/font.font/main"}]})");
        auto png = EncodePng(Image(2, 2, 0xff0000ff));
        temp.Write("src/UI/bg.png", std::string(png.begin(), png.end()));
        temp.Write("src/Table/strings.json", R"({"records": []})");
        temp.Write("src/hd.txt", "high");
        temp.Write("src/sd.txt", "low");
        temp.Write("src/files/package.json", R"({"bootScene": "0_preloading"})");
        Describe(1, "");
    }

    // Writes the description with this version and extra lines at its end.
    void Describe(int version, const std::string& extra) {
        temp.Write("src/content.bundles", "# demo content\nversion " + std::to_string(version) + R"(
files files
bundle font.font
  font main Fonts/main.font
bundle ui.common
  ship
  template ui_common_dialog UI/dialog.json
  texture bg UI/bg.png
bundle table.strings
  ship
  json TUIStringTable Table/strings.json
bundle art.hd
  variant
  text quality hd.txt
bundle art.sd
  variant
  text quality sd.txt
)" + extra);
    }

    std::filesystem::path description() const { return temp / "src/content.bundles"; }

    Result<bundletool::BuildResult, bundletool::BuildError> TryBuild(const std::string& out, const std::filesystem::path& key = {}) const {
        bundletool::BuildOptions options;
        options.description = description();
        options.out = temp / out;
        options.signingKey = key;
        return bundletool::Build(options);
    }
    bundletool::BuildResult Build(const std::string& out, const std::filesystem::path& key = {}) const { return TryBuild(out, key).value(); }

    TempDir temp;
};

}  // namespace prelude::test
