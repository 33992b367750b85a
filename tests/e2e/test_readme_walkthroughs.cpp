// README's walkthroughs, run as README writes them: every ```sh block after a
// "<!-- walkthrough: NAME -->" line, in order, as one script in a folder of its own that sees the
// repository's sources and the build folder where README's paths put them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/GameContent.h"

using namespace prelude;
using namespace prelude::test;
namespace fs = std::filesystem;

namespace {

fs::path SourceDir() { return std::getenv("PRELUDE_SOURCE_DIR"); }

// The commands of a walkthrough, block after block.
std::string WalkthroughScript(const std::string& name) {
    std::ifstream readme(SourceDir() / "README.md");
    const std::string marker = "<!-- walkthrough: " + name + " -->";
    std::string script, line;
    bool marked = false, inBlock = false;
    while (std::getline(readme, line)) {
        if (inBlock) {
            if (line == "```") inBlock = false;
            else script += line + "\n";
        } else if (line == marker) {
            marked = true;
        } else if (marked && line == "```sh") {
            inBlock = true;
            marked = false;
        } else if (!line.empty()) {
            marked = false;
        }
    }
    return script;
}

// A folder laid out as the repository after ./run build, holding what the walkthrough makes.
struct Checkout {
    TempDir dir;
    Checkout() {
        for (const char* folder : {"content", "tools", "tests"}) fs::create_directory_symlink(SourceDir() / folder, dir / folder);
        fs::create_directory_symlink(PRELUDE_BUILD_DIR, dir / "build");
    }
    // Runs the walkthroughs one after the other; the exit code, with the output in `output`.
    int Run(const std::vector<std::string>& names, std::string& output) {
        // A step that fails leaves no server of the walkthrough running.
        std::string script = "set -euo pipefail\ntrap 'kill $(jobs -p) 2>/dev/null || true' EXIT\n";
        for (const std::string& name : names) {
            std::string part = WalkthroughScript(name);
            if (part.empty()) {
                output = "README has no block marked for the walkthrough '" + name + "'";
                return -1;
            }
            script += part;
        }
        std::ofstream(dir / "walkthrough.sh") << script;
        int status = std::system(("cd '" + dir.path().string() + "' && bash walkthrough.sh > output.txt 2>&1").c_str());
        output = ReadAll(dir / "output.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& file) const { return ReadAll(dir / file); }
};

}  // namespace

TEST(ReadmeWalkthroughs, OwnContentEndsOnTheGameModulesLoginScene) {
    Checkout checkout;
    std::string output;
    ASSERT_EQ(checkout.Run({"own-content"}, output), 0) << output;
    std::string events = checkout.Read("mygame-events.jsonl");
    EXPECT_NE(events.find(R"("stage":"module-loaded")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("event":"scene","name":"2_login")"), std::string::npos) << events;
    EXPECT_EQ(events.find("module-refused"), std::string::npos) << "the key did not reach moduleVerificationKey";
}

TEST(ReadmeWalkthroughs, DevServerFaultsShowTheirDialogsAndThePatchStillArrives) {
    Checkout checkout;
    std::string output;
    ASSERT_EQ(checkout.Run({"own-content", "faults"}, output), 0) << output;
    std::string events = checkout.Read("faults-events.jsonl");
    for (const char* dialog : {"CM_INTERNAL_ERROR", "UI_UPDATE_FILE", "CM_NETWORK_NET_REACHABLE"})
        EXPECT_NE(events.find(std::string(R"("event":"dialog","id":")") + dialog + "\""), std::string::npos) << dialog << "\n" << events;
    EXPECT_NE(events.find(R"("stage":"patched")"), std::string::npos) << events;
}

TEST(ReadmeWalkthroughs, AGameModuleBuildsWithItsInterfaceMetadataAgainstThePackage) {
    Checkout checkout;
    std::string output;
    ASSERT_EQ(checkout.Run({"game-module"}, output), 0) << output;
    std::string metadata = checkout.Read("mymodule/build/game.interface");
    EXPECT_NE(metadata.find(R"("format": "prelude-interface", "name": "game")"), std::string::npos) << metadata;
}
