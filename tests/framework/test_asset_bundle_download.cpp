/*
 * Checks how the updater decides which bundles to download, where it puts them and how it
 * remembers finished ones. A local and a server snapshot are parsed into static state,
 * GetChangeBundleList compares them with the download record and the files on disk, and
 * PrepareDownload sums the sizes of the result. The record goes through Load, Save and Clean to
 * the preferences. A snapshot that fails to parse or names an unacceptable file throws and leaves
 * the earlier state in place.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "engine/core/Preferences.h"
#include "framework/assets/AssetBundleDownload.h"
#include "tests/harness/Harness.h"

namespace prelude::test {
namespace {

using Entries = std::vector<AssetBundleHashData>;

// Built with the wrapper's own ToJson, so the text has the format that the update calls parse.
std::string Snapshot(std::int64_t version, const Entries& datas) { return AssetBundleHashDataWrapper{version, datas}.ToJson(); }

std::vector<std::string> Names(const Entries& entries) {
    std::vector<std::string> names;
    for (auto& e : entries) names.push_back(e.name);
    return names;
}

class AssetBundleDownloadTest : public ::testing::Test {
protected:
    Harness h;

    // Creates the bundle's file with dummy content. That is enough because the change list asks
    // whether the file exists and does not compare its content with the hash.
    void Installed(const std::string& bundle) {
        std::filesystem::create_directories(h.dataPath() / "bundle_1");
        std::ofstream(h.dataPath() / "bundle_1" / bundle) << "x";
    }
};

struct ChangeCase {
    // Also becomes the test's name in the suite, so it must be unique and made of letters, digits
    // or underscores.
    std::string label;
    // The list can be non-empty only when cdnVersion is the greater of the two.
    std::int64_t localVersion, cdnVersion;
    Entries local, cdn, record;
    std::vector<std::string> installed;
    std::vector<std::string> expected;
};

// GoogleTest finds this by its name and prints the label on failure instead of the raw bytes of
// the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class ChangeList : public AssetBundleDownloadTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeList, FollowsVersionsHashesAndTheDownloadRecord) {
    const auto& c = GetParam();
    for (auto& b : c.installed) Installed(b);
    // Creates loadedBundleData, which the next line writes through, so it has to come first.
    AssetBundleDownload::Load();
    AssetBundleDownload::loadedBundleData->list = c.record;
    AssetBundleDownload::UpdateLocalAssetBundleData(Snapshot(c.localVersion, c.local));
    AssetBundleDownload::UpdateCdnAssetBundleData(Snapshot(c.cdnVersion, c.cdn));
    // Compares order as well as content: the list follows the server's snapshot, as in z.z, a.a,
    // m.m.
    EXPECT_EQ(Names(AssetBundleDownload::GetChangeBundleList()), c.expected);
    // The two versions are logged at Error level, even when the comparison finds nothing to do.
    EXPECT_TRUE(Log::Contains(fmt::format("cdnAssetBundleData={},localAssetBundleData={}", c.cdnVersion, c.localVersion), LogLevel::Error));
}

const Entries kV1 = {{"model.common", "a1", 1.5f}, {"ui.common", "b1", 0.25f}};

// From version 7 to 8, model.common going from hash a1 to a2 is listed, while ui.common staying at
// b1 is not. From 7 to 7 or from 9 to 8 nothing is listed, whatever the hashes. A record entry
// takes a bundle off the list only if its hash equals the server's and its file is still there:
// recorded a2 against server a3 is downloaded again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeList,
    ::testing::Values(
        ChangeCase{"SameVersionDifferentHashes", 7, 7, kV1, {{"model.common", "a2", 1}, {"ui.common", "b2", 1}}, {}, {}, {}},
        ChangeCase{"NewerLocalVersion", 9, 8, kV1, {{"model.common", "a2", 1}}, {}, {}, {}},
        ChangeCase{"NewVersionIdenticalEntries", 7, 8, kV1, kV1, {}, {}, {}},
        ChangeCase{"ChangedHash", 7, 8, kV1, {{"model.common", "a2", 1}, {"ui.common", "b1", 1}}, {}, {}, {"model.common"}},
        ChangeCase{"NewBundle", 7, 8, kV1, {{"sound.bgm", "c1", 1}, {"model.common", "a1", 1}}, {}, {}, {"sound.bgm"}},
        ChangeCase{"RecordedWithTheServersHashAndInstalled", 7, 8, kV1, {{"model.common", "a2", 1}}, {{"model.common", "a2", 1}},
                   {"model.common"}, {}},
        ChangeCase{"RecordedButItsFileWasDeleted", 7, 8, kV1, {{"model.common", "a2", 1}}, {{"model.common", "a2", 1}}, {}, {"model.common"}},
        ChangeCase{"RecordedWithAnOlderHash", 7, 8, kV1, {{"model.common", "a3", 1}}, {{"model.common", "a2", 1}}, {"model.common"},
                   {"model.common"}},
        ChangeCase{"KeepsTheServersOrder", 1, 2, {}, {{"z.z", "1", 1}, {"a.a", "1", 1}, {"m.m", "1", 1}}, {}, {}, {"z.z", "a.a", "m.m"}}),
    [](const auto& info) { return info.param.label; });

TEST_F(AssetBundleDownloadTest, PathsAndAddresses) {
    // Bundle names are lowered for the path, but assetHashSnapshot on the next line keeps its
    // capitals.
    EXPECT_EQ(AssetBundleDownload::GetLocalath("Model.Common"), (h.dataPath() / "bundle_1/model.common").string());
    EXPECT_EQ(AssetBundleDownload::GetLocalath("assetHashSnapshot"), (h.dataPath() / "bundle_1/assetHashSnapshot").string());
    // The version folder is lowered too, so V2 becomes v2.
    EXPECT_EQ(AssetBundleDownload::GetDownloadedPath("V2", "UI.Common"), (h.dataPath() / "v2/bundle_1/ui.common").string());
    // String tables keep their case and lie outside bundle_1.
    EXPECT_EQ(AssetBundleDownload::GetStringTablePath("Main"), (h.dataPath() / "StringTable/StringTable_Main").string());
    AssetBundleDownload::_downloadURL = "http://cdn.example/android";
    AssetBundleDownload::_downloadVersion = "12";
    // The result ends in a slash, so a bundle name can be appended directly.
    EXPECT_EQ(AssetBundleDownload::downloadURL(), "http://cdn.example/android/12/bundle_1/");
}

TEST_F(AssetBundleDownloadTest, DownloadSizeSumsTheChangedEntries) {
    AssetBundleDownload::UpdateCdnAssetBundleData(Snapshot(2, kV1));
    // A leftover from an earlier download; PrepareDownload must reset it even when the list is
    // empty.
    AssetBundleDownload::downloadedFileSize = 3;
    AssetBundleDownload::PrepareDownload({});
    EXPECT_EQ(AssetBundleDownload::totalFileSize, 0);
    EXPECT_EQ(AssetBundleDownload::downloadedFileSize, 0);
    AssetBundleDownload::PrepareDownload(kV1);
    // 1.5 + 0.25 from the two entries of kV1.
    EXPECT_FLOAT_EQ(AssetBundleDownload::totalFileSize, 1.75f);
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleFileSize.at("ui.common"), 0.25f);
}

TEST_F(AssetBundleDownloadTest, TheRecordSurvivesInPreferencesUntilCleaned) {
    AssetBundleDownload::Load();
    AssetBundleDownload::loadedBundleData->list.push_back({"ui.common", "b2", 0.5f});
    AssetBundleDownload::Save();
    // Drops the copy in memory, so the following Load can only get the entry from the preferences.
    AssetBundleDownload::loadedBundleData.reset();
    AssetBundleDownload::Load();
    EXPECT_EQ(AssetBundleDownload::loadedBundleData->list, (Entries{{"ui.common", "b2", 0.5f}}));
    AssetBundleDownload::Clean();
    EXPECT_TRUE(AssetBundleDownload::loadedBundleData->list.empty());
    EXPECT_FALSE(h.world().preferences().HasKey(AssetBundleDownload::kPreferenceKey));
    // The second Clean runs with no stored key and must still empty the list in memory.
    AssetBundleDownload::loadedBundleData->list.push_back({"x.y", "1", 1});
    AssetBundleDownload::Clean();
    EXPECT_TRUE(AssetBundleDownload::loadedBundleData->list.empty());
}

TEST_F(AssetBundleDownloadTest, ABadSnapshotRaisesAndKeepsThePreviousOne) {
    AssetBundleDownload::UpdateCdnAssetBundleData(Snapshot(3, kV1));
    // In turn: no JSON at all, no datas, a version given as text, and entries that repeat a name
    // and have no size.
    for (std::string bad : {"not json", R"({"version": 4})", R"({"version": "4", "datas": []})",
                            R"({"version": 4, "datas": [{"name": "a.a", "hash": "1"}, {"name": "a.a", "hash": "2"}]})"})
        EXPECT_THROW(AssetBundleDownload::UpdateCdnAssetBundleData(bad), JsonError) << bad;
    // Parsing finishes before the static state is replaced, so both the snapshot and the size
    // table are still those of version 3.
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleData->version, 3);
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleFileSize.size(), 2u);
}

TEST_F(AssetBundleDownloadTest, AnUnsafeBundleNameMakesAnySnapshotInvalid) {
    for (std::string name : {"../../prefs.db", "/etc/passwd", "sub/dir", "a\\b", "..", ""}) {
        Log::ClearCapture();
        // The bad name sits in the second entry, hence datas[1] in the message. The valid first
        // entry does not rescue the snapshot: it is refused as a whole.
        auto text = Snapshot(4, {{"ui.common", "1", 1}, {name, "2", 1}});
        EXPECT_THROW(AssetBundleDownload::UpdateLocalAssetBundleData(text), SnapshotError) << name;
        EXPECT_THROW(AssetBundleDownload::UpdateCdnAssetBundleData(text), SnapshotError) << name;
        EXPECT_THROW(LoadedBundleData::Parse(R"({"list": [{"name": ")" + name + R"(", "hash": "1", "fileSize": 1}]})"), SnapshotError) << name;
        // One line from the local and one from the server update; the capture is cleared for each
        // name, so counts do not add up.
        EXPECT_EQ(Log::Count("Asset hash snapshot refused: datas[1]: bundle name '" + name + "' is not a safe file name"), 2u) << name;
    }
    // Every server update in this test threw, so no snapshot was ever stored.
    EXPECT_FALSE(AssetBundleDownload::cdnAssetBundleData);
}

}  // namespace
}  // namespace prelude::test
