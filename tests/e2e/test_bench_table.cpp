// The benchmark table's generator: each goal's verdict follows from one run's figures, a figure
// the run did not measure is said to be missing rather than met, and README changes only between
// its two marker lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/GameContent.h"

using namespace prelude::test;

namespace {

const std::string kBegin = "<!-- bench-table:begin (written by ./run bench) -->";
const std::string kEnd = "<!-- bench-table:end -->";

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Runs bench/table.sh on the figures; its exit code, with its output in `output`.
int RunTable(const TempDir& dir, const std::string& figures, const std::string& readme, std::string& output) {
    Write(dir / "figures.tsv", figures);
    std::string command = "'" + std::string(std::getenv("PRELUDE_SOURCE_DIR")) + "/bench/table.sh' '" + (dir / "figures.tsv").string() + "'";
    if (!readme.empty()) command += " '" + readme + "'";
    int status = std::system((command + " > '" + (dir / "out.txt").string() + "' 2>&1").c_str());
    output = ReadAll(dir / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The table row that begins with `start`.
std::string Row(const std::string& output, const std::string& start) {
    std::size_t at = output.find("| " + start);
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

std::string Patch(const std::string& set, const std::string& name, double value) {
    return "patch/" + set + "/nginx/" + name + "\t" + std::to_string(value) + "\n";
}

}  // namespace

TEST(BenchTable, GoalsAreJudgedFromTheRunsFiguresAndMissingOnesAreNotMet) {
    struct Case {
        double patchSeconds;  // against a bound of 58.4 s
        double cpuAt20000;    // ms a bundle; 0: the run left 20,000 out
        const char* patchVerdict;
        const char* flatVerdict;
    };
    const Case cases[] = {
        {60.0, 0.55, "| yes |", "| yes |"},                         // 1.03x the bound; 1.38x spread
        {62.0, 0.65, "| **no** |", "| **no** |"},                   // 1.06x; 1.63x
        {58.0, 0, "| yes |", "| not measured at 20,000 |"},         // a quick run
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string figures = Patch("2000x20KB", "seconds", c.patchSeconds) + Patch("2000x20KB", "bound_seconds", 58.4) +
                              Patch("2000x20KB", "curl_seconds", 1.7) + Patch("500x20KB", "main_ms_per_bundle", 0.4) +
                              Patch("2000x20KB", "main_ms_per_bundle", 0.42);
        if (c.cpuAt20000 > 0) figures += Patch("20000x20KB", "main_ms_per_bundle", c.cpuAt20000);
        std::string output;
        ASSERT_EQ(RunTable(dir, figures, "", output), 0) << output;
        SCOPED_TRACE(output);
        EXPECT_TRUE(Row(output, "the patch of 2,000 × 20 KB").ends_with(c.patchVerdict));
        EXPECT_TRUE(Row(output, "main-thread CPU per patched bundle").ends_with(c.flatVerdict));
        // Nothing else was measured: no other goal may read as met.
        EXPECT_TRUE(Row(output, "bytes written at most 2×").ends_with("| not measured |"));
        EXPECT_TRUE(Row(output, "100 still frames of the Loading screen").ends_with("| not measured |"));
    }
}

TEST(BenchTable, ReadmeChangesOnlyBetweenItsMarkersAndWithoutThemNotAtAll) {
    TempDir dir;
    const std::string before = "# Title\n\n## Benchmarks\n\nIntro.\n\n", after = "\nAfter the table.\n";
    Write(dir / "README.md", before + kBegin + "\n| an old | table |\n" + kEnd + "\n" + after);
    const std::string figures = "test/LoginStillFrames\tpassed\n";
    std::string output;
    ASSERT_EQ(RunTable(dir, figures, (dir / "README.md").string(), output), 0) << output;
    const std::string written = ReadAll(dir / "README.md");
    EXPECT_TRUE(written.starts_with(before + kBegin + "\nMeasured by `./run bench`")) << written;
    EXPECT_TRUE(written.ends_with("\n" + kEnd + "\n" + after)) << written;
    EXPECT_EQ(written.find("an old"), std::string::npos) << written;
    EXPECT_NE(written.find("the test `LoginStillFrames` passed"), std::string::npos) << written;
    // A second run of the same figures writes the same file.
    ASSERT_EQ(RunTable(dir, figures, (dir / "README.md").string(), output), 0) << output;
    EXPECT_EQ(ReadAll(dir / "README.md"), written);

    Write(dir / "plain.md", before + after);
    EXPECT_EQ(RunTable(dir, figures, (dir / "plain.md").string(), output), 1);
    EXPECT_NE(output.find("plain.md: no lines"), std::string::npos) << output;
    EXPECT_EQ(ReadAll(dir / "plain.md"), before + after);
}

TEST(BenchTable, ABenchmarkThatStoppedWithAnErrorShowsTheErrorNotItsTime) {
    TempDir dir;
    const std::string key = "bench_render/BM_RenderStillScreenCacheHit";
    std::string output;
    ASSERT_EQ(RunTable(dir, key + "\t5e-07\n" + key + "#error_occurred\ttrue\n" + key + "#error_message\tthe still screen drew\n", "", output), 0);
    const std::string row = Row(output, "the same screen still");
    EXPECT_NE(row.find("(failed: the still screen drew)"), std::string::npos) << output;
    EXPECT_EQ(row.find("500 ns"), std::string::npos) << output;
}
