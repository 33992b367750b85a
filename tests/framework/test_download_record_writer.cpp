/*
 * Checks how the record of downloaded bundles gets from memory into the stored preferences. Tests
 * of DownloadRecordWriter post a growing or replaced list and compare the stored text with the
 * record's own JSON, count writes and bytes, and bound what could be lost between writes. The
 * remaining tests go through AssetBundleDownload, which keeps the record, answers lookups by name
 * and has its saved record stored when the world ends. Writes do not happen within Post, so a test
 * calls Flush or Settle before it reads the preferences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/core/Preferences.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/DownloadRecordWriter.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempDir.h"

namespace prelude::test {
namespace {

using Entries = std::vector<AssetBundleHashData>;

// Fixed-width names and hashes keep the entries almost equal in size: Entry(7) is "bench.b00007"
// with a hash of 63 zeros and a 7.
AssetBundleHashData Entry(int i) { return {fmt::format("bench.b{:05}", i), fmt::format("{:064x}", i), 0.02f}; }

std::string Stored(Preferences& prefs) { return prefs.GetString("AssetBundleDownload", ""); }

// Each Post replaces the state still waiting to be written, so 2000 posts may end in as few as one
// write and at most three. Flush has to come before the comparison, because the newest state may
// not be stored until then.
TEST(DownloadRecordWriter, CoalescesBurstsAndStoresTheNewestRecordInTheFormatOfTheRecord) {
    TempDir dir;
    auto prefs = Preferences::Open(dir / "preferences.sqlite").value();
    LoadedBundleData record;
    DownloadRecordWriter writer;
    for (int i = 0; i < 2000; ++i) {
        record.list.push_back(Entry(i));
        writer.Post(prefs, "AssetBundleDownload", &record, record.list);
    }
    writer.Flush();
    EXPECT_EQ(Stored(prefs), record.ToJson()) << "byte for byte what the record writes";
    EXPECT_EQ(LoadedBundleData::Parse(Stored(prefs)).list, record.list);
    EXPECT_LE(writer.writes(), 3) << "one write in flight, the newest state after it";
}

// The record is rewritten whole, so a write for every few bundles would cost bytes that grow with
// the bundles already done. With no interval in the way, the writer writes whenever its spacing
// lets it: the bytes it writes stay a share of the bundles' bytes, and what a kill could lose at
// any moment is a bounded multiple of the record's size.
TEST(DownloadRecordWriter, SpacesItsWritesByTheRecordsSize) {
    struct Case {
        const char* what;
        float fileSize;
    };
    // The second case has size 0, so only the bytes an entry takes in the record can count towards
    // the spacing. A spacing built on file sizes alone would never let a write through there.
    for (const Case& c : {Case{"20 KB bundles", 0.02f}, Case{"bundles too small to list a size", 0.0f}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto prefs = Preferences::Open(dir / "preferences.sqlite").value();
        DownloadRecordWriter writer(0);
        LoadedBundleData record;
        // What each entry stands for: its bundle, and at least its own bytes in the record.
        auto worth = [&](const AssetBundleHashData& e) {
            // For 0.02 the file size wins, 0.02 * 1048576 = about 20971 bytes against an entry's
            // name and hash. For 0 the length of the entry's JSON is used.
            return std::max(double(e.fileSize) * 1048576.0, double(LoadedBundleData::EntryJson(e).size()));
        };
        double posted = 0;
        for (int i = 0; i < 2000; ++i) {
            AssetBundleHashData e = Entry(i);
            e.fileSize = c.fileSize;
            record.list.push_back(e);
            posted += worth(e);
            writer.Post(prefs, "AssetBundleDownload", &record, record.list);
            writer.Settle();
            // Looks at the stored record after 100, 200 and so on up to 2000 entries, since
            // parsing it after each one would be slow.
            if (i % 100 != 99) continue;
            const std::string stored = Stored(prefs);
            ASSERT_FALSE(stored.empty());
            const Entries kept = LoadedBundleData::Parse(stored).list;
            // Has to be checked first: std::equal below walks the posted list for as many entries
            // as were stored, and would run past its end if more were stored than posted.
            ASSERT_LE(kept.size(), record.list.size());
            ASSERT_TRUE(std::equal(kept.begin(), kept.end(), record.list.begin())) << "the record names only entries handed over";
            double lost = 0;
            // The stored list is a prefix of the posted one, so what a kill would lose now is
            // everything from its length onwards.
            for (std::size_t k = kept.size(); k < record.list.size(); ++k) lost += worth(record.list[k]);
            EXPECT_LT(lost, DownloadRecordWriter::kSpacing * double(stored.size())) << "after " << i + 1 << " entries";
        }
        writer.Flush();
        const std::string last = Stored(prefs);
        EXPECT_EQ(last, record.ToJson());
        // The writes may add up to the posted worth divided by kSpacing, plus two records of the
        // final size. For the 20 KB case the posted worth is about 2000 * 20971, or 41.9 million
        // bytes.
        EXPECT_LE(double(writer.bytesWritten()), posted / DownloadRecordWriter::kSpacing + 2.0 * double(last.size()));
    }
}

// One writer serves the cases in turn, so each list replaces what the case before it stored. A
// writer that only appended new entries, or compared lengths, would keep stale ones.
TEST(DownloadRecordWriter, TakesAReplacedOrShrunkRecordWhole) {
    TempDir dir;
    auto prefs = Preferences::Open(dir / "preferences.sqlite").value();
    DownloadRecordWriter writer;
    LoadedBundleData record{{Entry(1), Entry(2), Entry(3)}};
    writer.Post(prefs, "AssetBundleDownload", &record, record.list);
    writer.Flush();
    struct Case {
        const char* what;
        Entries list;
    };
    for (const Case& c : {Case{"emptied", {}}, Case{"shrunk", {Entry(1)}}, Case{"same length, other entries", {Entry(7), Entry(8), Entry(9)}},
                          Case{"longer, other entries", {Entry(4), Entry(5), Entry(6), Entry(7)}}}) {
        SCOPED_TRACE(c.what);
        record.list = c.list;
        writer.Post(prefs, "AssetBundleDownload", &record, record.list);
        writer.Flush();
        EXPECT_EQ(LoadedBundleData::Parse(Stored(prefs)).list, c.list);
    }
}

// The first record is really stored, so the delete has something to remove, and the 48 posts after
// it leave work that may still be waiting.
TEST(DownloadRecordWriter, ADiscardedRecordNeverReachesThePreferences) {
    TempDir dir;
    auto prefs = Preferences::Open(dir / "preferences.sqlite").value();
    DownloadRecordWriter writer;
    LoadedBundleData record{{Entry(1)}};
    writer.Post(prefs, "AssetBundleDownload", &record, record.list);
    writer.Flush();
    for (int i = 2; i < 50; ++i) {
        record.list.push_back(Entry(i));
        writer.Post(prefs, "AssetBundleDownload", &record, record.list);
    }
    // The order matters: Discard drops the waiting state before the key is deleted, and the Flush
    // after the delete would bring out anything that had been kept.
    writer.Discard();
    prefs.DeleteKey("AssetBundleDownload");
    writer.Flush();
    EXPECT_FALSE(prefs.HasKey("AssetBundleDownload")) << "a write after the delete would bring the record back";
}

// Nothing here flushes. The record must be stored by the time the harness goes out of scope, and
// it is then read through a newly opened preferences file in the folder that outlives it.
TEST(DownloadRecord, ASavedRecordIsStoredByTheEndOfTheWorld) {
    TempDir dir;
    {
        Harness run({.dataPath = dir.path()});
        AssetBundleDownload::Load();
        AssetBundleDownload::Record(Entry(1));
        AssetBundleDownload::Save();
    }
    EXPECT_EQ(LoadedBundleData::Parse(Preferences::Open(dir / "preferences.sqlite").value().GetString("AssetBundleDownload", "")).list, Entries{Entry(1)});
}

class DownloadRecordTest : public ::testing::Test {
protected:
    Harness h;
};

// Entries count as equal by their contents, not by name alone: four calls with two hashes leave
// two entries in the order they first came. Find then answers the earlier one, "old".
TEST_F(DownloadRecordTest, RecordKeepsOneOfEachEntryAndFindAnswersTheFirstOfAName) {
    AssetBundleDownload::Load();
    AssetBundleHashData older{"ui.common", "old", 0.0f}, newer{"ui.common", "new", 0.0f};
    for (auto& e : {older, newer, older, newer}) AssetBundleDownload::Record(e);
    EXPECT_EQ(AssetBundleDownload::loadedBundleData->list, (Entries{older, newer}));
    std::filesystem::create_directories(h.dataPath() / "bundle_1");
    // Creates an empty file for the bundle, so the lookups below run with the bundle present on
    // disk.
    std::ofstream(h.dataPath() / "bundle_1/ui.common");
    ASSERT_TRUE(AssetBundleDownload::Find("ui.common"));
    EXPECT_EQ(AssetBundleDownload::Find("ui.common")->hash, "old");
    // A record changed behind the index's back is looked up afresh.
    AssetBundleDownload::loadedBundleData->list = {newer};
    ASSERT_TRUE(AssetBundleDownload::Find("ui.common"));
    EXPECT_EQ(AssetBundleDownload::Find("ui.common")->hash, "new");
    AssetBundleDownload::Clean();
    EXPECT_FALSE(AssetBundleDownload::Find("ui.common"));
}

}  // namespace
}  // namespace prelude::test
