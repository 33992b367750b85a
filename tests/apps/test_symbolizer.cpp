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

}  // namespace
}  // namespace prelude
