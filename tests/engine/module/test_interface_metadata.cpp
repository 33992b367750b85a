/*
 * Feeds interface documents, built as JSON text, to LoadMetadata and checks the result code that
 * comes back. The parameterised test loads one document per row under its own harness and, where a
 * failure is expected, also looks for a matching error line in the captured log. The two tests
 * after it call LoadMetadata more than once under one harness, because they are about what an
 * earlier call leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/module/InterfaceMetadata.h"
#include "engine/module/ModuleAbi.h"
#include "tests/engine/module/CaseName.h"
#include "tests/harness/Harness.h"

// An entry point this host exports (the test program exports its symbols as the client does).
extern "C" __attribute__((visibility("default"), used)) void PreludeTestHostEntry() {}

namespace prelude {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Only the name gets quotes here; abi and entryPoints are pasted in as raw JSON, so a row can pass
// 1.5 or [1] where a whole number or a list of names belongs. Nothing is escaped, so a name
// holding a quote would break the document.
std::string Doc(const std::string& name, const std::string& abi, const std::string& entryPoints) {
    return R"({"format": "prelude-interface", "name": ")" + name + R"(", "abiVersion": )" + abi + R"(, "entryPoints": )" +
           entryPoints + "}";
}

// Both versions derive from the host's own constant, so the matching and the mismatching rows stay
// right when that number is raised.
const std::string kHostAbi = std::to_string(kModuleAbiVersion);
const std::string kLaterAbi = std::to_string(kModuleAbiVersion + 1);

struct Row {
    std::string what;
    std::string document;
    MetadataMode mode;
    MetadataResult expected;
    // gtest finds this by argument-dependent lookup and prints the label instead of the bytes of
    // the struct.
    friend void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }
};

class InterfaceMetadataTest : public ::testing::TestWithParam<Row> {};

TEST_P(InterfaceMetadataTest, AnswersTheDocumentedCode) {
    // Several rows load an interface called game and expect Ok, which holds only if no
    // registration is left from an earlier row.
    test::Harness h;
    const Row& row = GetParam();
    EXPECT_EQ(LoadMetadata(Bytes(row.document), row.mode), row.expected) << row.what;
    if (row.expected != MetadataResult::Ok) {
        std::string suffix = std::string("(") + MetadataResultName(row.expected) + ")";
        bool logged = false;
        // Only the end of the line is compared, for example (BadFormat), so the wording before it
        // may change; a line below error level does not count.
        for (auto& line : Log::Captured()) logged |= line.level == LogLevel::Error && line.text.ends_with(suffix);
        EXPECT_TRUE(logged) << row.what;
    }
}

// The ELF literal is split because E is a hexadecimal digit and would be read into the escape.
// Labels must stay distinct, as gtest refuses duplicate test names.
INSTANTIATE_TEST_SUITE_P(
    Documents, InterfaceMetadataTest,
    ::testing::Values(
        Row{"superset, entry point present", Doc("game", kHostAbi, R"(["PreludeTestHostEntry"])"), MetadataMode::SuperSet, MetadataResult::Ok},
        Row{"consistent, no entry points", Doc("game", kHostAbi, "[]"), MetadataMode::Consistent, MetadataResult::Ok},
        Row{"not JSON", "\x7f" "ELF", MetadataMode::SuperSet, MetadataResult::BadFormat},
        Row{"another format", R"({"format": "other", "name": "game", "abiVersion": 1, "entryPoints": []})", MetadataMode::SuperSet,
            MetadataResult::BadFormat},
        Row{"no name", Doc("", kHostAbi, "[]"), MetadataMode::SuperSet, MetadataResult::BadFormat},
        Row{"ABI version 0", Doc("game", "0", "[]"), MetadataMode::SuperSet, MetadataResult::BadFormat},
        Row{"ABI version a fraction", Doc("game", "1.5", "[]"), MetadataMode::SuperSet, MetadataResult::BadFormat},
        Row{"entry points not a list", Doc("game", kHostAbi, R"("PreludeTestHostEntry")"), MetadataMode::SuperSet, MetadataResult::BadFormat},
        Row{"an entry point that is no name", Doc("game", kHostAbi, "[1]"), MetadataMode::SuperSet, MetadataResult::BadFormat},
        Row{"a mode that does not exist", Doc("game", kHostAbi, "[]"), static_cast<MetadataMode>(7), MetadataResult::InvalidMode},
        Row{"superset of a later host", Doc("game", kLaterAbi, "[]"), MetadataMode::SuperSet, MetadataResult::AbiMismatch},
        Row{"consistent with a later host", Doc("game", kLaterAbi, "[]"), MetadataMode::Consistent, MetadataResult::AbiMismatch},
        Row{"an entry point the host lacks", Doc("game", kHostAbi, R"(["PreludeTestHostEntry", "PreludeNoSuchEntry"])"),
            MetadataMode::SuperSet, MetadataResult::MissingEntryPoint}),
    [](const ::testing::TestParamInfo<Row>& info) { return test::CaseName(info.param.what); });

TEST(InterfaceMetadata, AnInterfaceIsRegisteredOncePerProcessState) {
    test::Harness h;
    auto game = Bytes(Doc("game", kHostAbi, "[]"));
    EXPECT_EQ(LoadMetadata(game, MetadataMode::SuperSet), MetadataResult::Ok);
    EXPECT_EQ(LoadMetadata(game, MetadataMode::SuperSet), MetadataResult::AlreadyLoaded);
    // Another name is still accepted, so the refusal above concerns this one interface and not
    // every later load.
    EXPECT_EQ(LoadMetadata(Bytes(Doc("other", kHostAbi, "[]")), MetadataMode::SuperSet), MetadataResult::Ok);
}

TEST(InterfaceMetadata, AFailedCheckRegistersNothing) {
    test::Harness h;
    EXPECT_EQ(LoadMetadata(Bytes(Doc("game", kHostAbi, R"(["PreludeNoSuchEntry"])")), MetadataMode::SuperSet),
              MetadataResult::MissingEntryPoint);
    // This would answer AlreadyLoaded if the failed load had recorded the name before checking its
    // entry points.
    EXPECT_EQ(LoadMetadata(Bytes(Doc("game", kHostAbi, "[]")), MetadataMode::SuperSet), MetadataResult::Ok);
}

}  // namespace
}  // namespace prelude
