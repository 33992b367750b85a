// A change to one library source relinks that library, not the test programs: they link the
// layers' shared twins without depending on them, while the client links the static libraries and
// is linked again. Read from the build graph of this very build.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using namespace prelude::test;

namespace {

// The inputs of the step that makes <output>: those that make it run again when they change
// (explicit and implicit) and those that only have to be made first (order-only).
struct StepInputs {
    std::vector<std::string> rerunFor;
    std::vector<std::string> orderOnly;
};

StepInputs InputsOf(const std::string& output, const TempDir& dir) {
    const auto listing = dir / "query.txt";
    const std::string command = "'" + std::string(PRELUDE_MAKE_PROGRAM) + "' -C '" + PRELUDE_BUILD_DIR + "' -t query '" + output +
                                "' > '" + listing.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    StepInputs inputs;
    std::ifstream in(listing);
    bool reading = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  input:", 0) == 0) reading = true;
        else if (line.rfind("  outputs:", 0) == 0) reading = false;
        else if (reading && line.rfind("    || ", 0) == 0) inputs.orderOnly.push_back(line.substr(7));
        else if (reading && line.rfind("    | ", 0) == 0) inputs.rerunFor.push_back(line.substr(6));
        else if (reading && line.rfind("    ", 0) == 0) inputs.rerunFor.push_back(line.substr(4));
    }
    return inputs;
}

bool Has(const std::vector<std::string>& paths, const std::string& ending) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
    });
}

TEST(BuildGraph, TestProgramsLinkTheLayersSharedAndAreNotRelinkedWhenTheyChange) {
    if (std::string(PRELUDE_CMAKE_GENERATOR) != "Ninja") GTEST_SKIP() << "the build graph is read with ninja";
    TempDir dir;
    const std::regex layerLibrary(R"(libprelude_(engine|tween|toolkit|framework)\w*\.(a|so)$)");
    struct Row {
        std::string program;
        std::string twin;
    };
    const Row rows[] = {
        {"tests/test_patch_flow", "framework/libprelude_framework_shared.so"},
        {"tests/test_build_graph", "engine/libprelude_engine_core_shared.so"},
        {"fuzz/replay_scene_loader", "framework/libprelude_framework_shared.so"},
    };
    for (const auto& row : rows) {
        const auto inputs = InputsOf(row.program, dir);
        EXPECT_TRUE(Has(inputs.orderOnly, row.twin)) << row.program << " does not link " << row.twin;
        for (const auto& input : inputs.rerunFor)
            EXPECT_FALSE(std::regex_search(input, layerLibrary)) << row.program << " is linked again when " << input << " changes";
    }
    const auto client = InputsOf("apps/prelude/prelude", dir);
    EXPECT_TRUE(Has(client.rerunFor, "framework/libprelude_framework.a")) << "the client links the static framework";
    EXPECT_FALSE(Has(client.rerunFor, "_shared.so") || Has(client.orderOnly, "_shared.so")) << "the client links a shared twin";
}

}  // namespace
