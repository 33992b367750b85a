// A module built outside this tree, by its own CMake project against the package every build
// installs, and loaded the way the client loads a downloaded module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/prelude-bundle/ModuleSigner.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/module/CodeModule.h"
#include "engine/module/ModuleAbi.h"
#include "tests/embedding/OutOfTreeProject.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixture module project; its build puts the module at build/tiny_module.so.
struct ModuleProject : test::OutOfTreeProject {
    ModuleProject() : OutOfTreeProject(test::SourcePath("tests/embedding/tiny_module")) {}
    Bytes Module() const {
        std::string bytes = test::ReadText(build() / "tiny_module.so");
        return Bytes(bytes.begin(), bytes.end());
    }
};

TEST(OutOfTreeModule, BuiltAgainstTheInstalledPackageItLoadsRegistersItsTypeAndRunsInTheHost) {
    ModuleProject project;
    ASSERT_TRUE(project.Configure()) << project.log();
    ASSERT_TRUE(project.Build()) << project.log();
    Bytes image = project.Module();
    ASSERT_FALSE(image.empty());

    test::TempDir keys;
    ASSERT_TRUE(bundletool::ModuleSigner::Generate(keys / "module.key", keys / "module.pub"));
    auto signer = bundletool::ModuleSigner::Load(keys / "module.key");
    ASSERT_TRUE(signer) << signer.error().Text();

    test::Harness h;
    CodeModule::Refused refused{};
    auto module = CodeModule::Load("tiny", image, (*signer)->Sign(image), (*signer)->PublicKeyHex(), h.world(), refused);
    ASSERT_TRUE(module) << refused.reason;

    auto entries = h.Events("tiny-entry");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["module"], "tiny");
    EXPECT_EQ(entries[0]["packageAbi"], kModuleAbiVersion) << "the package config states the ABI version of its headers";

    // The type went into the host's registry, and the host's frame loop runs the module's code.
    const ComponentType* ticker = ComponentRegistry::Find("TinyTicker");
    ASSERT_TRUE(ticker);
    SceneObject* object = h.world().CreateObject("Ticker");
    object->AddComponent(ticker->create());
    h.Step(3);
    auto ticks = h.Events("tiny-tick");
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks.back()["ticks"], 3);
}

// Linking a layer library into a module would give it a second copy of the framework's state;
// the package refuses such a target when it is configured.
TEST(OutOfTreeModule, AModuleThatAlsoLinksAFrameworkLibraryIsRefusedAtConfigure) {
    ModuleProject project;
    EXPECT_FALSE(project.Configure("-DTINY_ALSO_LINK_FRAMEWORK=ON"));
    EXPECT_NE(project.log().find("PRELUDE_ROLE"), std::string::npos) << project.log();
}

}  // namespace
}  // namespace prelude
