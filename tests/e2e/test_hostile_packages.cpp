// Hostile packages: each kind of bad input ends with its documented exit code and a message that
// names the file and the place, never with a crash, a crash report, or a run that does not end.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "tests/e2e/ClientRun.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

// The boot name is spliced between the quotes unescaped, so it must already be valid inside a JSON
// string; "../../outside/boot" is, since slashes need no escape.
std::string Package(const std::string& boot = "boot") {
    return R"({"productName": "Hostile", "version": "1", "bootScene": ")" + boot + R"("})";
}

// An empty argument gives {"objects": []}, a well-formed scene, which the rows that break
// package.json use so that the scene adds no fault of its own.
std::string Scene(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }

// Children nested `levels` deep, each level an object and its list of children.
std::string Nested(int levels) {
    // Built with two loops, not recursion, so the depth costs the test no stack. Nested(1) gives
    // {"name": "N", "children": [{"name": "Leaf"}]}. Each level opens both an object and an array,
    // so 100,000 levels are 200,000 open brackets before the leaf.
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// A PNG header (signature and IHDR) claiming a picture of w x h; the pixels never come.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
    std::string png = "\x89PNG\r\n\x1a\n";
    auto be32 = [&png](std::uint32_t v) {
        // Writes the highest byte first, as PNG stores its integers: 16384 (0x4000) becomes 00 00
        // 40 00.
        for (int shift = 24; shift >= 0; shift -= 8) png += char((v >> shift) & 0xff);
    };
    // The length of the IHDR data: two 4-byte sizes and the 5 bytes after them. It does not count
    // the type or the CRC.
    be32(13);
    png += "IHDR";
    be32(w);
    be32(h);
    // The length is passed because the literal holds NUL bytes; without it the string would stop
    // at the first of them and the chunk would be short.
    png += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0);  // the decoder's header check does not need the CRC
    return png;
}

struct Row {
    std::string kind;
    // Runs after a good package.json is in place, so it may add files beside it or overwrite it.
    // `package` is relative to `dir`.
    std::function<void(const TempDir& dir, const std::string& package)> make;
    int code;
    std::vector<std::string> message;  // every part appears in the client's output
};

}  // namespace

// Each row starts from a good package, breaks it in one way and runs the real client on it, then
// the same checks apply to every row.
TEST(HostilePackages, EachKindOfBadInputGetsItsExitCodeAndNamesTheFileAndThePlace) {
    // 2147483647 is the largest 32-bit signed integer, so adding to it or scaling it up in an int
    // would overflow. The input is legal, hence the row expects the code of a normal run and no
    // message.
    const std::string label =
        R"({"name": "UI Root", "components": [{"type": "UIRoot"}, {"type": "UIPanel"}], "children": [{"name": "L", "components": [)"
        R"({"type": "UILabel", "text": "Shrink me", "width": 200, "height": 40, "overflowMethod": "ShrinkContent", "fontSize": 2147483647}]}]})";
    std::vector<Row> rows = {
        {"children nested 100,000 levels",
         [](const TempDir& d, const std::string& p) { d.Write(p + "/scenes/boot.json", Scene(Nested(100000))); }, 3,
         {"boot.json: not valid JSON", "nesting is deeper than 512 levels"}},
        {"a label's font size of 2^31-1 goes through its clamp",
         [&](const TempDir& d, const std::string& p) { d.Write(p + "/scenes/boot.json", Scene(label)); }, 4, {}},
        {"a layer that does not fit 32 bits",
         [](const TempDir& d, const std::string& p) { d.Write(p + "/scenes/boot.json", Scene(R"({"name": "A", "layer": 1099511627776})")); },
         3, {"boot.json: A layer: expected a whole number"}},
        {"a wrong-typed object field",
         [](const TempDir& d, const std::string& p) { d.Write(p + "/scenes/boot.json", Scene(R"({"name": "A", "active": "no"})")); }, 3,
         {"boot.json: A active: expected true or false"}},
        {"a wrong-typed package member",
         [](const TempDir& d, const std::string& p) {
             // Replaces the good package.json written before `make` is called; bootScene stays
             // valid, leaving productName as the only fault.
             d.Write(p + "/package.json", R"({"productName": 5, "bootScene": "boot"})");
             d.Write(p + "/scenes/boot.json", Scene(""));
         },
         3, {"package.json: \"productName\" must be a string"}},
        {"bytes after the package document's closing brace",
         [](const TempDir& d, const std::string& p) {
             // The 17 counts the leading NUL and the 16 characters after it. Without the count the
             // literal would end at once, nothing would be appended and the package would be
             // valid.
             d.Write(p + "/package.json", Package() + std::string("\0{\"bootScene\": 5}", 17));
             d.Write(p + "/scenes/boot.json", Scene(""));
         },
         3, {"package.json: JSON parse error", "NUL byte"}},
        {"a boot scene that is a FIFO nobody writes to",
         [](const TempDir& d, const std::string& p) {
             std::filesystem::create_directories(d / (p + "/scenes"));
             // Opening a FIFO to read normally blocks until a writer comes, so a client that
             // simply opened it would hang until the kill.
             ASSERT_EQ(mkfifo((d / (p + "/scenes/boot.json")).c_str(), 0600), 0);
         },
         3, {"boot.json: not a regular file"}},
        {"a boot scene above the package",
         [](const TempDir& d, const std::string& p) {
             // From pkg/scenes, two steps up reach the row's temporary folder, where
             // outside/boot.json lies beside pkg.
             d.Write(p + "/package.json", Package("../../outside/boot"));
             // The target exists and is a valid scene, so only its place can be the reason for the
             // refusal, not a missing file.
             d.Write("outside/boot.json", Scene(""));
         },
         3, {"package.json: \"bootScene\"", "scenes/../../outside/boot.json: leads out of the package"}},
        {"a boot scene that is a symlink to outside the package",
         [](const TempDir& d, const std::string& p) {
             auto outside = d.Write("outside/boot.json", Scene(""));
             std::filesystem::create_directories(d / (p + "/scenes"));
             // Here the path itself stays inside the package and only resolving the link shows
             // that it leaves it.
             std::filesystem::create_symlink(outside, d / (p + "/scenes/boot.json"));
         },
         3, {"scenes/boot.json: a symlink that leads out of the package"}},
        {"a picture over the decoded-image budget",
         [](const TempDir& d, const std::string& p) {
             // The file is only 33 bytes but claims 268,435,456 pixels, so the refusal has to come
             // from the header, before any pixels are read.
             d.Write(p + "/resources/UI/huge.png", PngHeader(16384, 16384));
             d.Write(p + "/scenes/boot.json", Scene(R"({"name": "T", "components": [{"type": "UITexture", "mainTexture": "UI/huge"}]})"));
         },
         3, {"huge.png: 16384 x 16384 pixels", "boot.json: T UITexture.mainTexture: resource 'UI/huge' cannot be used"}},
        {"a template with a wrong-typed field",
         [](const TempDir& d, const std::string& p) {
             // The bad name belongs to the child, so the expected place has "(object)" where its
             // name would stand. The second message part checks that the scene field that refers
             // to the template is named too.
             d.Write(p + "/resources/UI/dialog.json", R"({"name": "Dialog", "children": [{"name": 5}]})");
             d.Write(p + "/scenes/boot.json",
                     Scene(R"({"name": "L", "components": [{"type": "ScenePreLoading", "commonDialogTemplate": "UI/dialog"}]})"));
         },
         3, {"dialog.json: Dialog/(object) name: expected a string, found 5", "boot.json: L ScenePreLoading.commonDialogTemplate"}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.kind);
        // A new folder for each row, so no file, link or client data carries over to the next.
        TempDir dir;
        dir.Write("pkg/package.json", Package());
        row.make(dir, "pkg");
        auto data = dir / "data";
        // A run that does not end is killed, and its exit code (128 + 9) fails the row.
        auto run = RunClient({"--package", (dir / "pkg").string(), "--data", data.string(), "--fast", "--max-seconds", "2"}, dir / "run",
                             "timeout -s KILL 60");
        EXPECT_EQ(run.exitCode, row.code) << run.output;
        for (auto& part : row.message) EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
        EXPECT_EQ(run.output.find("internal error"), std::string::npos) << run.output;
        std::error_code ec;
        // The call comes before `ec` is read, as || runs left to right. If the folder was never
        // made, is_empty returns false and sets `ec`, which also counts as no report.
        EXPECT_TRUE(std::filesystem::is_empty(data / "CrashReports", ec) || ec) << "a crash report was written";
    }
}
