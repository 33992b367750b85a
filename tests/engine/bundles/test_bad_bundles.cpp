/*
 * Feeds damaged, inconsistent and oversized archives to the bundle loader and checks that each is
 * refused with a message saying why. The parameterised cases build their bytes in memory, most
 * through Zip and Header, and differ in the one thing that is wrong with them. The budget tests
 * take a valid archive and use DeclareSize to change the size that an entry claims, so that claim
 * and contents disagree. They also show when a refusal comes: on opening the bundle, before an
 * entry is inflated, or while it is.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "engine/bundles/AssetBundle.h"
#include "tests/engine/bundles/BundleFixture.h"
#include "tests/support/ZipDeclaredSize.h"

namespace prelude::test {
namespace {

// Goes through a file because the writer writes to a path; the bytes are read back so that tests
// can cut or patch them in memory.
std::vector<std::uint8_t> Zip(const TempDir& temp, const std::vector<std::pair<std::string, std::string>>& entries) {
    ZipWriter zip;
    for (auto& [name, bytes] : entries) zip.Add(name, bytes);
    auto written = zip.Write(temp / "made.zip");
    EXPECT_TRUE(written) << written.error().Text();
    return ReadAll(temp / "made.zip");
}

// The assets text is pasted in as it stands, so it must be a JSON array. Format 1 is the one the
// loader accepts; another number makes a header that is refused.
std::string Header(const std::string& assets, int format = 1) {
    return R"({"format": )" + std::to_string(format) + R"(, "name": "b", "assets": )" + assets + "}";
}

// The bytes come from a function, not a stored value, because making them needs the temporary
// folder of the test being run. The label becomes part of the test's name, so it has to be unique
// and made of letters and digits.
struct BadBundle {
    std::string label;
    std::function<std::vector<std::uint8_t>(const TempDir&)> make;
    std::string logged;
};

class BadBundles : public ::testing::TestWithParam<BadBundle> {};

TEST_P(BadBundles, AreNoneWithALogLine) {
    Harness h;
    auto bytes = GetParam().make(h.temp());
    // Three things are expected of each case: no bundle, an error naming the input, and an error
    // giving the particular reason.
    EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, "bad-input"));
    EXPECT_TRUE(Logged("bad-input", LogLevel::Error));
    EXPECT_TRUE(Logged(GetParam().logged, LogLevel::Error)) << GetParam().logged;
}

// A correct list of one asset. Cases using it go wrong elsewhere: a cut archive, or an entry that
// was never added.
const std::string kOneText = R"([{"name": "t", "type": "text", "entry": "assets/0"}])";

// Empty input is a case apart: it opens as an archive without entries, so the complaint is about
// the missing header and not about the archive.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBundles,
    ::testing::Values(
        BadBundle{"NotAZip", [](const TempDir&) { return Bytes("just some text that is not an archive"); }, "cannot be opened"},
        BadBundle{"Empty", [](const TempDir&) { return std::vector<std::uint8_t>{}; }, "entry 'bundle.json': missing"},
        BadBundle{"Truncated",
                  [](const TempDir& t) {
                      auto b = Zip(t, {{"bundle.json", Header(kOneText)}, {"assets/0", "x"}});
                      // A zip keeps its directory at the end, so half the file has lost the list
                      // of its entries and cannot be opened.
                      b.resize(b.size() / 2);
                      return b;
                  },
                  "cannot be opened"},
        BadBundle{"NoHeader", [](const TempDir& t) { return Zip(t, {{"assets/0", "x"}}); }, "entry 'bundle.json': missing"},
        BadBundle{"HeaderNotJson", [](const TempDir& t) { return Zip(t, {{"bundle.json", "{nope"}}); }, "bundle.json"},
        BadBundle{"OtherFormat", [](const TempDir& t) { return Zip(t, {{"bundle.json", Header("[]", 2)}}); }, "\"format\" is not 1"},
        BadBundle{"HeaderNamesAMissingEntry", [](const TempDir& t) { return Zip(t, {{"bundle.json", Header(kOneText)}}); },
                  "the archive has no entry 'assets/0'"},
        BadBundle{"UnknownType",
                  [](const TempDir& t) {
                      // The entry is present, which leaves the type as the only fault.
                      return Zip(t, {{"bundle.json", Header(R"([{"name": "t", "type": "hologram", "entry": "assets/0"}])")}, {"assets/0", "x"}});
                  },
                  "unknown asset type 'hologram'"},
        BadBundle{"DuplicateNamesInAnyCase",
                  [](const TempDir& t) {
                      // Each name has an entry of its own, so it is the names that clash,
                      // differing only in case.
                      return Zip(t, {{"bundle.json", Header(R"([{"name": "Logo", "type": "text", "entry": "assets/0"},
                                                                {"name": "logo", "type": "text", "entry": "assets/1"}])")},
                                     {"assets/0", "x"}, {"assets/1", "y"}});
                  },
                  "asset 'logo' is listed twice"},
        BadBundle{"EntryUsedTwice",
                  [](const TempDir& t) {
                      // The reverse of the case above: distinct names that share one entry.
                      return Zip(t, {{"bundle.json", Header(R"([{"name": "a", "type": "text", "entry": "assets/0"},
                                                                {"name": "b", "type": "text", "entry": "assets/0"}])")},
                                     {"assets/0", "x"}});
                  },
                  "entry 'assets/0' is used twice"},
        // Asset names are checked as bundle names are: a movie's becomes a file name.
        BadBundle{"UnsafeAssetName",
                  [](const TempDir& t) {
                      return Zip(t, {{"bundle.json", Header(R"([{"name": "../../movie", "type": "bytes", "entry": "assets/0"}])")}, {"assets/0", "x"}});
                  },
                  "assets[0]: asset name '../../movie' is not a safe file name"},
        BadBundle{"AssetWithoutEntry",
                  [](const TempDir& t) { return Zip(t, {{"bundle.json", Header(R"([{"name": "a", "type": "text"}])")}}); },
                  "needs the strings"}),
    [](const auto& info) { return info.param.label; });

TEST(ZipArchiveBudget, AnEntryDeclaringMoreThanTheBudgetIsRefusedBeforeReading) {
    Harness h;
    // Four mebibytes of zeros pack into less than 64 KiB, so the size of the archive says little
    // about what reading it would take.
    auto bytes = Zip(h.temp(), {{"big", std::string(4 << 20, '\0')}});
    EXPECT_LT(bytes.size(), 64u << 10);
    auto archive = ZipArchive::OpenBytes(bytes);
    ASSERT_TRUE(archive);
    auto refused = (*archive)->Read("big", 1 << 20);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().place, "entry 'big'");
    EXPECT_EQ(refused.error().reason, "declares 4194304 bytes, more than the 1048576 allowed");
    // The limit is inclusive: the same entry is read when exactly its 4194304 bytes are allowed.
    EXPECT_TRUE((*archive)->Read("big", 4 << 20));
}

TEST(ZipArchiveBudget, AnEntryInflatingPastItsDeclaredSizeIsRefused) {
    Harness h;
    auto bytes = Zip(h.temp(), {{"bomb", std::string(1 << 20, 'a')}});
    // The contents remain 1048576 bytes long while the entry now claims 100. Both fit the budget
    // passed to Read, so only the mismatch can cause the refusal.
    DeclareSize(bytes, "bomb", 100);
    auto archive = ZipArchive::OpenBytes(bytes);
    ASSERT_TRUE(archive) << archive.error().Text();
    EXPECT_EQ((*archive)->EntrySize("bomb"), 100u);
    auto refused = (*archive)->Read("bomb", 1 << 20);
    ASSERT_FALSE(refused);
    // The count is 101 and not the full length: inflating stops at the first byte beyond the
    // declared size.
    EXPECT_EQ(refused.error().Text(), "entry 'bomb': inflates to 101 bytes, not the 100 it declares");
}

// A small archive whose assets each stay under the per-asset cap but together declare more than
// one bundle may decode: the asset that would pass the budget is refused before it is inflated,
// and the bundle stays usable for those already counted.
TEST(ZipArchiveBudget, AnAssetPastTheBundlesDecodeBudgetIsRefusedBeforeInflating) {
    Harness h;
    constexpr std::uint32_t kEach = 1u << 20;
    // 536870912 / 1048576 = 512 assets use the budget up exactly.
    constexpr std::size_t kFitting = BundleBudget::kMaxDecodedBytes / kEach;
    std::string assets = "[";
    std::vector<std::pair<std::string, std::string>> entries;
    // Runs to kFitting inclusive, making 513 assets, a0 to a512; the last is the one too many.
    // Each really holds a single byte, which keeps the archive small.
    for (std::size_t i = 0; i <= kFitting; ++i) {
        assets += (i ? ", " : "") + fmt::format(R"({{"name": "a{0}", "type": "bytes", "entry": "assets/{0}"}})", i);
        entries.emplace_back(fmt::format("assets/{}", i), "x");
    }
    entries.emplace_back("bundle.json", Header(assets + "]"));
    auto bytes = Zip(h.temp(), entries);
    for (std::size_t i = 0; i <= kFitting; ++i) DeclareSize(bytes, fmt::format("assets/{}", i), kEach);
    auto bundle = AssetBundle::LoadFromMemory(bytes, "bomb");
    ASSERT_TRUE(bundle);
    // These reads fail because one byte is not the mebibyte declared, yet each still takes its
    // declared size from the budget.
    for (std::size_t i = 0; i < kFitting; ++i) EXPECT_FALSE(bundle->ReadBytes(fmt::format("a{}", i))) << "each lies about its size";
    EXPECT_FALSE(Logged("one bundle may decode"));
    // Drops the lines logged by the 512 reads, so that the checks below see only what the next
    // read says.
    Log::ClearCapture();
    EXPECT_FALSE(bundle->ReadBytes(fmt::format("a{}", kFitting)));
    EXPECT_TRUE(Logged(fmt::format("Asset 'a{}' of bundle 'bomb' cannot be read: its 1048576 bytes would take the bundle past the 536870912 bytes "
                                   "one bundle may decode (536870912 taken)",
                                   kFitting)));
    EXPECT_FALSE(Logged("inflates to")) << "refused before inflating";
    // Its size was taken from the budget on the first read and is not taken again; otherwise this
    // would fail for the budget and not for its contents.
    EXPECT_FALSE(bundle->ReadBytes("a0")) << "a counted asset is read again (and fails again for its own reason)";
    EXPECT_TRUE(Logged("Asset 'a0' of bundle 'bomb' cannot be read: entry 'assets/0': inflates to"));
}

TEST(ZipArchiveBudget, AnAssetNotInflatingToItsSizeIsNoneAndTheBundleStaysUsable) {
    Harness h;
    auto bytes = Zip(h.temp(), {{"bundle.json", Header(R"([{"name": "a", "type": "text", "entry": "assets/0"},
                                                          {"name": "b", "type": "text", "entry": "assets/1"}])")},
                                {"assets/0", std::string(1000, 'q')},
                                {"assets/1", "fine"}});
    // One byte short of the real 1000. Opening the bundle does not inflate its assets, so the
    // mismatch surfaces only when this one is loaded.
    DeclareSize(bytes, "assets/0", 999);
    auto bundle = AssetBundle::LoadFromMemory(bytes, "patched");
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->LoadAsset("a"));
    EXPECT_TRUE(Logged("Asset 'a' of bundle 'patched' cannot be read", LogLevel::Error));
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("b", AssetType::Text)->text, "fine");
}

}  // namespace
}  // namespace prelude::test
