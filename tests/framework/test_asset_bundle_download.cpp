/*
 * Checks how a patch is worked out and which input it accepts. A local snapshot, the server's
 * snapshot, the download record and the files on disk go in, and GetChangeBundleList gives the
 * bundles to fetch, in the server's order. All of this but the files lives in statics of
 * AssetBundleDownload, and Load has to run before a test uses loadedBundleData. Further tests
 * cover paths, size totals, the record's life in the preferences, and the refusal of bad
 * snapshots, which leaves the earlier one in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "engine/core/Preferences.h"
#include "framework/assets/AssetBundleDownload.h"
#include "tests/framework/BuiltContent.h"
#include "tests/harness/Harness.h"

namespace prelude::test {
namespace {

using Entries = std::vector<AssetBundleHashData>;

// ToJson does not check names, so this can also build the snapshots that the Update functions must
// refuse.
std::string Snapshot(std::int64_t version, const Entries& datas) { return AssetBundleHashDataWrapper{version, datas}.ToJson(); }

// Keeps the order of the entries, so comparing names also compares their order.
std::vector<std::string> Names(const Entries& entries) {
    std::vector<std::string> names;
    for (auto& e : entries) names.push_back(e.name);
    return names;
}

class AssetBundleDownloadTest : public ::testing::Test {
protected:
    Harness h;

    // The bundle's file at the size that many megabytes are.
    void Installed(const std::string& bundle, float megabytes) {
        std::filesystem::create_directories(h.dataPath() / "bundle_1");
        // 1.5 MB becomes 1572864 bytes. Rounded rather than cut off, since a float size may lie
        // just below the whole byte count. Truncating lets Prepare write the same bundle again at
        // another size.
        std::ofstream(h.dataPath() / "bundle_1" / bundle, std::ios::binary | std::ios::trunc)
            << std::string(std::size_t(std::lround(megabytes * 1048576.0)), 'x');
    }
};

// What became of a local snapshot entry's file.
enum class Damage { Missing, Cut, Longer };
// `name` must be one of the case's local entries, because Prepare looks up the listed size there.
struct Damaged {
    std::string name;
    Damage damage;
};

// Every local entry's file is installed at its size, then damaged as `damaged` says; the files
// of `installed` are the record's (an unfinished patch wrote them).
struct ChangeCase {
    // Also becomes the name of the generated test, so it may contain only letters, digits and
    // underscores.
    std::string label;
    std::int64_t localVersion, cdnVersion;
    Entries local, cdn, record;
    // Each name must also be in `record`, which supplies the size of its file.
    std::vector<std::string> installed;
    std::vector<std::string> expected;
    // Has a default so that cases without damage can leave it out.
    std::vector<Damaged> damaged = {};
};

// Makes GoogleTest show the label instead of raw bytes when a case fails. It is found by argument
// lookup, so it has to stay in the namespace of ChangeCase.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class ChangeList : public AssetBundleDownloadTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    // The order matters: local files first, then the damage, then the record's files, which
    // overwrite a local file of the same name just as a patch that stopped halfway would have
    // done.
    void Prepare(const ChangeCase& c) {
        auto path = [&](const std::string& name) { return h.dataPath() / "bundle_1" / name; };
        for (auto& e : c.local) Installed(e.name, e.fileSize);
        for (auto& d : c.damaged) {
            auto listed = std::find_if(c.local.begin(), c.local.end(), [&](auto& e) { return e.name == d.name; })->fileSize;
            // Cut halves the size and Longer adds 0.001 MB, about 1049 bytes. Both are well beyond
            // what rounding of the listed size could explain.
            if (d.damage == Damage::Missing) std::filesystem::remove(path(d.name));
            else Installed(d.name, d.damage == Damage::Cut ? listed / 2 : listed + 0.001f);
        }
        for (auto& b : c.installed)
            Installed(b, std::find_if(c.record.begin(), c.record.end(), [&](auto& e) { return e.name == b; })->fileSize);
    }
};

// Changed hashes and new bundles count only when the server's version is the higher one: 7 against
// 8 fetches a changed model.common, while 7 against 7 or 9 against 8 does not. A bundle is left
// out if the record holds the server's hash and the file has the record's size; with an older
// hash, another size or no file it is fetched again.
TEST_P(ChangeList, FollowsVersionsHashesTheDownloadRecordAndTheInstalledFiles) {
    const auto& c = GetParam();
    Prepare(c);
    // Load creates the record, so it must come before the case's entries are put into it.
    AssetBundleDownload::Load();
    AssetBundleDownload::loadedBundleData->list = c.record;
    AssetBundleDownload::UpdateLocalAssetBundleData(Snapshot(c.localVersion, c.local));
    AssetBundleDownload::UpdateCdnAssetBundleData(Snapshot(c.cdnVersion, c.cdn));
    // Compared as a sequence, so the server's order is checked along with the choice of bundles.
    EXPECT_EQ(Names(AssetBundleDownload::GetChangeBundleList()), c.expected);
    EXPECT_TRUE(Log::Contains(fmt::format("cdnAssetBundleData={},localAssetBundleData={}", c.cdnVersion, c.localVersion), LogLevel::Error));
}

// 1.5 and 0.25 are exact as floats, so sizes and sums taken from them carry no rounding.
const Entries kV1 = {{"model.common", "a1", 1.5f}, {"ui.common", "b1", 0.25f}};

// The later cases cover repairs, which do not depend on the version: a listed file that is missing
// or has another size is fetched again, provided the server lists the same hash as the local
// snapshot. With another hash at version 7 against 7 nothing is fetched. A size that matches the
// record's entry instead of the snapshot's is no damage: model.common at 1 MB passes although the
// snapshot lists 1.5 MB.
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
        ChangeCase{"RecordedButItsFileWasDeleted", 7, 8, kV1, {{"model.common", "a2", 1}}, {{"model.common", "a2", 1}}, {}, {"model.common"},
                   {{"model.common", Damage::Missing}}},
        ChangeCase{"RecordedButNotAtTheRecordsSize", 7, 8, kV1, {{"model.common", "a2", 1}}, {{"model.common", "a2", 1}}, {}, {"model.common"}},
        ChangeCase{"RecordedWithAnOlderHash", 7, 8, kV1, {{"model.common", "a3", 1}}, {{"model.common", "a2", 1}}, {"model.common"},
                   {"model.common"}},
        ChangeCase{"KeepsTheServersOrder", 1, 2, {}, {{"z.z", "1", 1}, {"a.a", "1", 1}, {"m.m", "1", 1}}, {}, {}, {"z.z", "a.a", "m.m"}},
        // Files the local snapshot lists that the disk lacks or holds at another size.
        ChangeCase{"SameVersionMissingFile", 7, 7, kV1, kV1, {}, {}, {"ui.common"}, {{"ui.common", Damage::Missing}}},
        ChangeCase{"SameVersionCutFile", 7, 7, kV1, kV1, {}, {}, {"model.common"}, {{"model.common", Damage::Cut}}},
        ChangeCase{"SameVersionLongerFile", 7, 7, kV1, kV1, {}, {}, {"ui.common"}, {{"ui.common", Damage::Longer}}},
        ChangeCase{"NewerLocalVersionMissingFile", 9, 8, kV1, kV1, {}, {}, {"model.common"}, {{"model.common", Damage::Missing}}},
        ChangeCase{"MissingFileTheServerListsWithAnotherHash", 7, 7, kV1, {{"model.common", "a2", 1.5f}}, {}, {}, {},
                   {{"model.common", Damage::Missing}}},
        ChangeCase{"RepairsJoinTheChangesInTheServersOrder", 7, 8, kV1, {{"ui.common", "b1", 0.25f}, {"sound.bgm", "c1", 1}, {"model.common", "a1", 1.5f}},
                   {}, {}, {"ui.common", "sound.bgm"}, {{"ui.common", Damage::Cut}}},
        // The record's file is the newer one an unfinished patch wrote, not a damaged one.
        ChangeCase{"AFileAnUnfinishedPatchWrote", 7, 7, kV1, kV1, {{"model.common", "a2", 1}}, {"model.common"}, {}}),
    [](const auto& info) { return info.param.label; });

TEST(AssetBundleHashData, AFileIsTheListedSizeWithinTheFloatsRounding) {
    struct Row {
        float megabytes;
        std::uintmax_t bytes;
        bool listed;
    };
    // 272629 bytes are about 0.259999 MB in six digits, which gives back roughly 272628.7 bytes,
    // so that file must pass while one 3 bytes off must not. The allowance grows with the size: at
    // 1500.123 MB a difference of 900 bytes is still rounding. A listed size of 0 matches an empty
    // file and not a single byte more.
    const Row rows[] = {
        {0, 0, true},
        {0, 1, false},
        {float(272629 / 1048576.0), 272629, true},
        {float(272629 / 1048576.0), 272626, false},
        {float(272629 / 1048576.0), 272632, false},
        {0.259999f, 272629, true},  // six significant digits
        {float(1024 / 1048576.0), 424, false},
        {1500.123f, std::uintmax_t(1500.123 * 1048576.0) + 900, true},
        {1500.123f, std::uintmax_t(1500.123 * 1048576.0) / 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("{} MB, {} bytes", row.megabytes, row.bytes));
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        EXPECT_EQ((AssetBundleHashData{"a.a", "1", row.megabytes}.IsListedSize(row.bytes)), row.listed);
    }
}

TEST_F(AssetBundleDownloadTest, PathsAndAddresses) {
    // Bundle names are put in lower case on disk.
    EXPECT_EQ(AssetBundleDownload::GetLocalath("Model.Common"), (h.dataPath() / "bundle_1/model.common").string());
    // The snapshot's own file name is the exception and keeps its capitals.
    EXPECT_EQ(AssetBundleDownload::GetLocalath("assetHashSnapshot"), (h.dataPath() / "bundle_1/assetHashSnapshot").string());
    // The same paths from the folder's, as jobs on other threads make them.
    for (const char* bundle : {"Model.Common", "assetHashSnapshot"})
        EXPECT_EQ(AssetBundleDownload::LocalPathIn(AssetBundleDownload::GetLocalath(""), bundle), AssetBundleDownload::GetLocalath(bundle));
    // Here the version folder is lowered as well: "V2" becomes "v2". The string table path below
    // keeps the case of "Main".
    EXPECT_EQ(AssetBundleDownload::GetDownloadedPath("V2", "UI.Common"), (h.dataPath() / "v2/bundle_1/ui.common").string());
    EXPECT_EQ(AssetBundleDownload::GetStringTablePath("Main"), (h.dataPath() / "StringTable/StringTable_Main").string());
    AssetBundleDownload::_downloadURL = "http://cdn.example/android";
    AssetBundleDownload::_downloadVersion = "12";
    // Base address, version and bundle folder, ending in a slash so that a bundle name can be
    // appended directly.
    EXPECT_EQ(AssetBundleDownload::downloadURL(), "http://cdn.example/android/12/bundle_1/");
}

TEST_F(AssetBundleDownloadTest, DownloadSizeSumsTheChangedEntries) {
    AssetBundleDownload::UpdateCdnAssetBundleData(Snapshot(2, kV1));
    // A leftover from an earlier download; PrepareDownload must set it back to 0 even when there
    // is nothing to fetch.
    AssetBundleDownload::downloadedFileSize = 3;
    AssetBundleDownload::PrepareDownload({});
    EXPECT_EQ(AssetBundleDownload::totalFileSize, 0);
    EXPECT_EQ(AssetBundleDownload::downloadedFileSize, 0);
    AssetBundleDownload::PrepareDownload(kV1);
    // 1.5 + 0.25 from the two entries of kV1.
    EXPECT_FLOAT_EQ(AssetBundleDownload::totalFileSize, 1.75f);
    // The sizes by name come from the server's snapshot taken in at the start, not from
    // PrepareDownload.
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleFileSize.at("ui.common"), 0.25f);
}

TEST_F(AssetBundleDownloadTest, TheRecordSurvivesInPreferencesUntilCleaned) {
    AssetBundleDownload::Load();
    AssetBundleDownload::loadedBundleData->list.push_back({"ui.common", "b2", 0.5f});
    AssetBundleDownload::Save();
    // Drops the copy in memory, so the second Load can get the entry only from the preferences.
    AssetBundleDownload::loadedBundleData.reset();
    AssetBundleDownload::Load();
    EXPECT_EQ(AssetBundleDownload::loadedBundleData->list, (Entries{{"ui.common", "b2", 0.5f}}));
    AssetBundleDownload::Clean();
    EXPECT_TRUE(AssetBundleDownload::loadedBundleData->list.empty());
    EXPECT_FALSE(h.world().preferences().HasKey(AssetBundleDownload::kPreferenceKey));
    // Clean runs again when the key is already gone from the preferences: the list in memory must
    // be emptied all the same.
    AssetBundleDownload::loadedBundleData->list.push_back({"x.y", "1", 1});
    AssetBundleDownload::Clean();
    EXPECT_TRUE(AssetBundleDownload::loadedBundleData->list.empty());
}

TEST_F(AssetBundleDownloadTest, ABadSnapshotRaisesAndKeepsThePreviousOne) {
    AssetBundleDownload::UpdateCdnAssetBundleData(Snapshot(3, kV1));
    for (std::string bad : {"not json", R"({"version": 4})", R"({"version": "4", "datas": []})",
                            R"({"version": 4, "datas": [{"name": "a.a", "hash": "1"}, {"name": "a.a", "hash": "2"}]})"})
        EXPECT_THROW(AssetBundleDownload::UpdateCdnAssetBundleData(bad), JsonError) << bad;
    // Both the snapshot and the size table still hold the data of version 3, so a new text has to
    // be read in full before either of them is replaced.
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleData->version, 3);
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleFileSize.size(), 2u);
}

TEST_F(AssetBundleDownloadTest, AnUnsafeBundleNameMakesAnySnapshotInvalid) {
    for (std::string name : {"../../prefs.db", "/etc/passwd", "sub/dir", "a\\b", "..", ""}) {
        Log::ClearCapture();
        // The bad name comes second, after a good one, so the message must give the index 1 and
        // one bad entry refuses the whole text.
        auto text = Snapshot(4, {{"ui.common", "1", 1}, {name, "2", 1}});
        EXPECT_THROW(AssetBundleDownload::UpdateLocalAssetBundleData(text), SnapshotError) << name;
        EXPECT_THROW(AssetBundleDownload::UpdateCdnAssetBundleData(text), SnapshotError) << name;
        // The download record is held to the same rule for names as the snapshots.
        EXPECT_THROW(LoadedBundleData::Parse(R"({"list": [{"name": ")" + name + R"(", "hash": "1", "fileSize": 1}]})"), SnapshotError) << name;
        // Two lines, one for the local and one for the server snapshot; the record's refusal does
        // not log this text.
        EXPECT_EQ(Log::Count("Asset hash snapshot refused: datas[1]: bundle name '" + name + "' is not a safe file name"), 2u) << name;
    }
    EXPECT_FALSE(AssetBundleDownload::cdnAssetBundleData);
}

TEST_F(AssetBundleDownloadTest, NonsenseSizesAndNamesOfOneFileMakeASnapshotInvalid) {
    // The size is passed as text, so that a row can hold numbers like 1e999 that no double can
    // represent.
    auto entry = [](const std::string& name, const std::string& size) { return R"({"name": ")" + name + R"(", "hash": "1", "fileSize": )" + size + "}"; };
    struct Row {
        std::string datas;
        // May be just the start of the message, as in the shorter fileSize rows.
        std::string logged;  // empty: refused by the JSON reader itself
    };
    // Names are compared without regard to case because they become lower-case file names:
    // "UI.Common" and "ui.common" would be written to one file. The snapshot's file name is
    // reserved in any case as well.
    const std::vector<Row> rows = {
        {entry("a.a", "-1000000000"), "datas[0]: fileSize -1000000000 is not a size from 0 to 2048 MB"},
        {entry("a.a", "-0.5"), "datas[0]: fileSize -0.5"},
        {entry("a.a", "1e300"), "datas[0]: fileSize 1e+300"},
        {entry("a.a", "2048.5"), "datas[0]: fileSize 2048.5"},
        {entry("a.a", "1e999"), ""},
        {entry("ui.common", "1") + "," + entry("UI.Common", "1"), "datas[1]: bundle 'UI.Common' is the same file as datas[0] 'ui.common'"},
        {entry("a.a", "1") + "," + entry("a.a", "1"), "datas[1]: bundle 'a.a' is the same file as datas[0] 'a.a'"},
        {entry("AssetHashSnapshot", "1"), "datas[0]: bundle name 'AssetHashSnapshot' is the snapshot's own file name"},
    };
    AssetBundleDownload::UpdateCdnAssetBundleData(Snapshot(3, kV1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.datas);
        Log::ClearCapture();
        const std::string text = R"({"version": 4, "datas": [)" + row.datas + "]}";
        if (row.logged.empty()) {
            EXPECT_THROW(AssetBundleDownload::UpdateCdnAssetBundleData(text), JsonError);
            // The JSON reader failed before the entries were checked, so there is no refusal line
            // to look for.
            continue;
        }
        EXPECT_THROW(AssetBundleDownload::UpdateCdnAssetBundleData(text), SnapshotError);
        EXPECT_TRUE(LoggedLine("Asset hash snapshot refused: " + row.logged, LogLevel::Error));
    }
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleData->version, 3) << "the previous snapshot stays";
    // 0 and 2048 are both allowed, while 2048.5 above is refused.
    AssetBundleDownload::UpdateCdnAssetBundleData(R"({"version": 5, "datas": [)" + entry("a.a", "0") + "," + entry("b.b", "2048") + "]}");
    EXPECT_EQ(AssetBundleDownload::cdnAssetBundleFileSize.at("b.b"), 2048.0f) << "the bounds are sizes a bundle may have";
}

TEST_F(AssetBundleDownloadTest, AnUnreadableRecordIsLoggedAndDropped) {
    // The first two cannot be read as a record at all. The other two can, but fail the checks on
    // the name and on the size.
    const std::vector<std::string> records = {
        "not json",
        R"({"list": 5})",
        R"({"list": [{"name": "../../../outside", "hash": "1", "fileSize": 1}]})",
        R"({"list": [{"name": "ui.common", "hash": "1", "fileSize": -3}]})",
    };
    for (const std::string& text : records) {
        SCOPED_TRACE(text);
        Log::ClearCapture();
        h.world().preferences().SetString(AssetBundleDownload::kPreferenceKey, text);
        // Unlike the snapshot updates, Load does not pass the error on: the caller gets an empty
        // record and can carry on.
        ASSERT_NO_THROW(AssetBundleDownload::Load());
        ASSERT_TRUE(AssetBundleDownload::loadedBundleData);
        EXPECT_TRUE(AssetBundleDownload::loadedBundleData->list.empty());
        // If the text stayed there, the next Load would meet the same error again.
        EXPECT_FALSE(h.world().preferences().HasKey(AssetBundleDownload::kPreferenceKey)) << "dropped from the preferences too";
        EXPECT_TRUE(LoggedLine("the download record \"AssetBundleDownload\" cannot be used and is dropped", LogLevel::Error));
    }
}

}  // namespace
}  // namespace prelude::test
