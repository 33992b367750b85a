#include <gtest/gtest.h>

#include "apps/prelude-symbolize/Symbolizer.h"
#include "engine/crash/BuildId.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

namespace fs = std::filesystem;

// A report names its modules and their build ids; only a debug file of that exact build, or the
// module itself when it is still that build, may answer for it.
TEST(SymbolizerDebugFiles, OnlyTheSameBuildIsUsedAndTheIdNeverLeavesTheFolder) {
    test::TempDir dir;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string id = BuildIdOfFile(self);
    ASSERT_EQ(id.size(), 40u);
    auto debugDir = dir / "debug";
    auto debugFile = dir.Write("debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug", "symbols");
    dir.Write("outside.debug", "not ours");
    dir.Write("debug/x/placeholder", "");
    struct Row {
        const char* what;
        CrashModule module;
        std::optional<fs::path> expected;
    };
    std::vector<Row> rows = {
        {"by build id in the debug folder", {id, "/gone/GameLogic.so"}, debugFile},
        {"the debug folder before the module itself", {id, self.string()}, debugFile},
        {"a rebuilt module at the same path", {std::string(40, 'a'), self.string()}, std::nullopt},
        {"the module itself when the report has no id", {"", self.string()}, self},
        {"a build id that climbs out of the folder", {"..x/../../outside", "x"}, std::nullopt},
        {"a relative module path", {"", "prelude"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(symbolize::FindDebugFile(row.module, {debugDir}), row.expected);
    }
    CrashModule atPath{id, self.string()};
    EXPECT_EQ(symbolize::FindDebugFile(atPath, {}), self) << "without a debug folder, the module still at its path";
}

// A symbolizer that cannot be run, that ends badly or that ends before reading every question
// fails the whole run naming it; the last must not kill this process with SIGPIPE.
TEST(Symbolizer, ASymbolizerThatDoesNotAnswerFailsNamingIt) {
    test::TempDir dir;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    CrashReport report;
    report.modules = {{"", self.string()}};
    // More questions than a pipe holds, so that writing them outlasts a symbolizer that reads none.
    for (int i = 0; i < 4000; ++i) report.frames.push_back({i, 0x1000u + i, self.string(), 0x10u + i});
    auto failing = dir.Write("failing-symbolizer", "#!/bin/sh\ncat >/dev/null\nexit 3\n");
    fs::permissions(failing, fs::perms::owner_all);
    const std::pair<fs::path, std::string> rows[] = {
        {failing, "failed (status 768)"},
        {"/bin/true", "the questions could not be written to it: Broken pipe"},
        {dir.Write("not-a-program", "text"), "cannot be run: Permission denied"},
    };
    for (const auto& [program, reason] : rows) {
        auto frames = symbolize::Symbolize(report, {}, program);
        ASSERT_FALSE(frames) << program;
        EXPECT_EQ(frames.error().Text(), program.string() + ": " + reason);
    }
    CrashReport unknown;
    unknown.frames = {{0, 0x1000, "", 0}};
    auto asked = symbolize::Symbolize(unknown, {}, "/bin/false");
    ASSERT_TRUE(asked) << "nothing to ask: the symbolizer is not run";
    EXPECT_TRUE((*asked)[0].places.empty());
}

}  // namespace
}  // namespace prelude
