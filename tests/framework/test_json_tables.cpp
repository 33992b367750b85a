/*
 * Tests JsonContainer and JsonBoard through small subclasses whose documents come from package
 * resources or, for the Server kind, from a folder on disk. Load reads once and sets isLoaded, and
 * that flag stays set even after a failed read, so a further attempt needs Reload or a cleared
 * flag. A container keeps two views: a dictionary by ID, which loading and Add fill, and an
 * ordered list, which Insert fills along with the dictionary. Much of the testing is about keeping
 * these views in agreement and about which records get released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "engine/json/JsonWriter.h"
#include "framework/data/JsonBoard.h"
#include "framework/data/JsonContainer.h"
#include "framework/data/JsonNamedObject.h"
#include "tests/harness/Harness.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// A table record that counts how often it was released.
struct Item : IJsonTableContent<int> {
    int id = 0;
    std::string name;
    int count = 0;
    // A counter and not a flag, so that a record released twice would show.
    int released = 0;

    int containerID() const override { return id; }
    void set_containerID(int value) override { id = value; }
    void Release() override { ++released; }
    void Load(const JsonValue& json) override {
        id = TJsonHelper::GetInt(json, "id", 0);
        name = TJsonHelper::GetString(json, "name", "");
        count = TJsonHelper::GetInt(json, "count", 0);
    }
    // No test depends on what a table record saves, so an empty object is enough.
    JsonNamedObject Save(const std::string& key) const override { return {key, Json::object()}; }
};

struct Settings : IJsonSerialized {
    std::string title;
    float speed = 0;
    void Load(const JsonValue& json) override {
        title = TJsonHelper::GetString(json, "title", "");
        speed = TJsonHelper::GetFloat(json, "speed", 0);
    }
    JsonNamedObject Save(const std::string& key) const override { return {key, Json::object()}; }
};

// Exposes the virtual choices as plain fields, so a test can change the path or the kind of
// storage on a table that already exists.
class ItemTable : public JsonContainer<Item, int> {
public:
    std::string path = "Data/Item";
    SaveType kind = SaveType::Client;
    // Starts well above the IDs used in the documents, so an issued ID is easy to recognise and
    // does not collide.
    int nextID = 100;
    int clears = 0;

    std::string jsonPathInResources() const override { return path; }
    void Clear() override {
        // Counts the call and then does the real clearing, which shows whether Load and Reload
        // went through Clear.
        ++clears;
        JsonContainer::Clear();
    }

protected:
    SaveType saveType() const override { return kind; }
    int IssueNewID() override { return nextID++; }
};

// Its kind is Both, and the board test supplies its document as a package resource.
class SettingsBoard : public JsonBoard<Settings> {
public:
    std::string jsonPathInResources() const override { return "Data/Settings"; }

protected:
    SaveType saveType() const override { return SaveType::Both; }
};

std::vector<int> IDs(const std::vector<std::shared_ptr<Item>>& records) {
    std::vector<int> ids;
    for (auto& r : records) ids.push_back(r->id);
    return ids;
}

std::shared_ptr<Item> NewItem(int id) {
    auto item = std::make_shared<Item>();
    item->id = id;
    return item;
}

constexpr const char* kThreeItems = R"([{"id": 1, "name": "sword"}, {"id": 2, "name": "shield"}, {"id": 3, "name": "bow"}])";

// googletest builds a new fixture for each test, so tables and files are not shared. The harness
// is declared before the table so that it is built first and destroyed last.
class JsonTables : public ::testing::Test {
protected:
    Harness h;
    ItemTable table;

    void WriteResource(const std::string& text) { h.WritePackageFile("resources/Data/Item.json", text); }
    fs::path ServerFolder() { return h.temp() / "server-data"; }
    // The table path Data/Item becomes Data/Item.json.json below the server folder, with the
    // extension twice.
    void WriteServerFile(const std::string& bytes) { h.temp().Write("server-data/Data/Item.json.json", bytes); }
    // Must run before the load it is meant for, because both the kind and the static folder decide
    // where that load looks. The folder is created here so that tests can put links and special
    // files into it.
    void UseServer() {
        table.kind = SaveType::Server;
        JsonController::serverDataFolder = ServerFolder();
        fs::create_directories(ServerFolder());
    }
};

TEST_F(JsonTables, LoadReadsOnceAndReloadReadsAgainAfterClear) {
    WriteResource(R"([{"id": 1, "name": "old"}])");
    table.Load();
    WriteResource(R"([{"id": 1, "name": "new"}, {"id": 2}])");
    // Does nothing, as the table is already loaded: the old name stays and the count of clears
    // remains 1, from the first load.
    table.Load();
    EXPECT_EQ(table.Get(1)->name, "old");
    EXPECT_EQ(table.clears, 1);
    table.Reload();
    EXPECT_EQ(table.clears, 2);
    EXPECT_EQ(table.Get(1)->name, "new");
    EXPECT_TRUE(table.Contains(2));
}

TEST_F(JsonTables, APackedResourceLoadsTheSameRecordsAsThePlainOne) {
    std::vector<std::uint8_t> packed;
    TJsonHelper::JsonToZip(kThreeItems, packed, 9);
    // No plain .json is written, so the records can only come from the packed .bytes resource.
    h.WritePackageFile("resources/Data/Item.bytes", std::string(packed.begin(), packed.end()));
    table.Load();
    for (int id : {1, 2, 3}) EXPECT_TRUE(table.Contains(id)) << id;
    EXPECT_EQ(table.Get(2)->name, "shield");
}

TEST_F(JsonTables, LoadIndexesEveryRecordWhileTheCollectionStaysEmpty) {
    WriteResource(kThreeItems);
    table.Load();
    // Loaded records can be found by ID but are not part of the ordered list, which stays empty
    // until something is inserted.
    EXPECT_TRUE(table.collection().empty());
    EXPECT_EQ(table.dictionary.size(), 3u);
    EXPECT_EQ(table.Get(3)->name, "bow");
    EXPECT_EQ(table.Get(4), nullptr);
}

TEST_F(JsonTables, OnARepeatedIDTheFirstRecordWins) {
    WriteResource(R"([{"id": 7, "name": "first"}, {"id": 7, "name": "second"}, {"id": 8}])");
    table.Load();
    EXPECT_EQ(table.Get(7)->name, "first");
    EXPECT_EQ(table.dictionary.size(), 2u);
}

TEST_F(JsonTables, AMissingDocumentLeavesTheTableEmptyAndLoaded) {
    for (SaveType kind : {SaveType::Client, SaveType::Server}) {
        if (kind == SaveType::Server) UseServer();
        table.kind = kind;
        // The previous pass left the flag set, and Load would otherwise return without looking for
        // a document.
        table.isLoaded = false;
        table.Load();
        EXPECT_TRUE(table.isLoaded);
        EXPECT_TRUE(table.dictionary.empty());
    }
}

TEST_F(JsonTables, AServerTableWithNoFileDoesNotLookAgainUntilReload) {
    UseServer();
    WriteResource(kThreeItems);  // Server tables never read the built-in resources
    table.Load();
    EXPECT_TRUE(table.dictionary.empty());
    WriteServerFile(R"([{"id": 5, "name": "late"}])");
    // Finding no file counted as a finished load, so the file written since then is not noticed
    // before Reload.
    table.Load();
    EXPECT_TRUE(table.dictionary.empty());
    table.Reload();
    EXPECT_EQ(table.Get(5)->name, "late");
    EXPECT_FALSE(table.Contains(1));
}

TEST_F(JsonTables, AServerFileIsReadInTheEncodingItsByteOrderMarkNames) {
    UseServer();
    std::string text = R"([{"id": 1, "name": "검"}])";
    // The same document as code points, for the encodings with wider units. All of them fit 16
    // bits, so the two-byte form needs no surrogate pairs.
    std::u32string wide = U"[{\"id\": 1, \"name\": \"\uAC80\"}]";
    // Writes each code point as width bytes, lowest byte first when little is set. With width 2,
    // U+AC80 becomes 80 AC in little-endian order and AC 80 in big-endian order.
    auto encode = [&](int width, bool little) {
        std::string out;
        for (char32_t c : wide)
            for (int k = 0; k < width; ++k) out.push_back(char((c >> (8 * (little ? k : width - 1 - k))) & 0xFF));
        return out;
    };
    struct Row {
        const char* encoding;
        std::string bytes;
    };
    // The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so a reader must try the
    // longer one first. The four-byte marks are given an explicit length because they contain zero
    // bytes, at which a plain literal would end.
    std::vector<Row> rows = {
        {"no mark", text},
        {"UTF-8", "\xEF\xBB\xBF" + text},
        {"UTF-16LE", std::string("\xFF\xFE") + encode(2, true)},
        {"UTF-16BE", std::string("\xFE\xFF") + encode(2, false)},
        {"UTF-32LE", std::string("\xFF\xFE\x00\x00", 4) + encode(4, true)},
        {"UTF-32BE", std::string("\x00\x00\xFE\xFF", 4) + encode(4, false)},
    };
    for (const Row& row : rows) {
        WriteServerFile(row.bytes);
        table.Reload();
        ASSERT_TRUE(table.Contains(1)) << row.encoding;
        EXPECT_EQ(table.Get(1)->name, "검") << row.encoding;
    }
}

TEST_F(JsonTables, AServerPathThatLeadsOutOfTheServerDataFolderIsRefused) {
    UseServer();
    // The target file exists and holds valid records, so the relative and linked paths are refused
    // for where they lead and not for want of a file.
    h.temp().Write("secret/Item.json.json", kThreeItems);
    fs::create_symlink(h.temp() / "secret", ServerFolder() / "Linked");
    for (std::string path : {"../secret/Item", "/etc/passwd", "Linked/Item"}) {
        table.path = path;
        EXPECT_THROW(table.Reload(), JsonTableError) << path;
        // The refusal still marks the table as loaded and leaves it empty.
        EXPECT_TRUE(table.isLoaded) << path;
        EXPECT_TRUE(table.dictionary.empty()) << path;
    }
}

TEST_F(JsonTables, AServerTableThatIsNotARegularFileIsRefusedAtOnce) {
    UseServer();
    fs::create_directories(ServerFolder() / "Data");
    fs::path fifo = ServerFolder() / "Data/Item.json.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened the usual way, a FIFO with no writer blocks the reader for ever.
    try {
        table.Reload();
        ADD_FAILURE() << "a FIFO was read as a table";
    } catch (const JsonTableError& e) {
        EXPECT_NE(std::string(e.what()).find("Item.json.json: not a regular file"), std::string::npos) << e.what();
    }
    // The link takes the same name, and creating it would fail while the FIFO is there. Reading
    // its target would never reach an end.
    fs::remove(fifo);
    fs::create_symlink("/dev/zero", fifo);
    EXPECT_THROW(table.Reload(), JsonTableError);
}

// Runs the load and names the kind of error it raised, or "none". Exceptions of other types pass
// through to the test.
std::string ErrorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const JsonOverflowError&) {
        return "overflow";
    } catch (const JsonFormatError&) {
        return "format";
    } catch (const JsonParseError&) {
        return "parse";
    } catch (const JsonTypeError&) {
        return "type";
    }
    return "none";
}

// Bad documents raise to the caller and leave the table loaded, so Load does not try again.
TEST_F(JsonTables, WrongFormValuesRaiseToTheCaller) {
    struct Row {
        const char* document;
        const char* error;
    };
    // One document for each kind of failure: 1.5 is no whole number, 99999999999 does not fit an
    // int, the fourth text is cut off, and the fifth is an object where a list is expected. A
    // stray number among the records raises nothing.
    for (const Row& row : std::vector<Row>{{R"([{"id": 1, "count": "many"}])", "format"},
                                           {R"([{"id": 1.5}])", "format"},
                                           {R"([{"id": 99999999999}])", "overflow"},
                                           {R"([{"id": 1}, )", "parse"},
                                           {R"({"id": 1})", "type"},
                                           {R"([{"id": 1}, 2])", "none"}}) {
        SCOPED_TRACE(row.document);
        WriteResource(row.document);
        table.isLoaded = false;
        EXPECT_EQ(ErrorOf([&] { table.Load(); }), row.error);
        EXPECT_TRUE(table.isLoaded);
        EXPECT_EQ(ErrorOf([&] { table.Load(); }), "none");  // already loaded: nothing is read again
    }
}

TEST_F(JsonTables, AParseErrorNamesTheServerFile) {
    UseServer();
    // The line break puts the faulty word on the second line, which the error must report together
    // with the file.
    WriteServerFile("[{\"id\": 1,\n oops}]");
    try {
        table.Load();
        FAIL() << "no error";
    } catch (const JsonParseError& e) {
        EXPECT_NE(e.origin().find("Data/Item.json.json"), std::string::npos) << e.origin();
        EXPECT_EQ(e.line(), 2u);
    }
}

TEST_F(JsonTables, ReIndexMovesARecordCountingAfterItsRemoval) {
    auto a = NewItem(1), b = NewItem(2), c = NewItem(3);
    for (auto& r : {a, b, c}) table.Insert(table.list.size(), r);
    // The position counts in the list without the record: taking 1 out of {1, 2, 3} leaves {2, 3},
    // and position 2 is then the end.
    table.ReIndex(2, a);
    EXPECT_EQ(IDs(table.collection()), (std::vector<int>{2, 3, 1}));
    table.ReIndex(0, a);
    EXPECT_EQ(IDs(table.collection()), (std::vector<int>{1, 2, 3}));
}

TEST_F(JsonTables, ReIssueIDKeepsThePlaceAndMovesTheIndex) {
    auto a = NewItem(1), b = NewItem(2), c = NewItem(3);
    for (auto& r : {a, b, c}) table.Insert(table.list.size(), r);
    // The list order stays the same while the index entry moves from 2 to 20, so the old ID no
    // longer finds the record.
    table.ReIssueID(20, b);
    EXPECT_EQ(IDs(table.collection()), (std::vector<int>{1, 20, 3}));
    EXPECT_EQ(table.Get(2), nullptr);
    EXPECT_EQ(table.Get(20), b);
}

TEST_F(JsonTables, ReleaseFollowsTheRecordsThatLeaveTheList) {
    WriteResource(kThreeItems);
    table.Load();
    // Holding the pointer keeps the record alive after the table drops it, so its release count
    // can still be read.
    auto loaded = table.Get(1);
    auto placed = NewItem(9);
    table.Insert(0, placed);
    // Loading from a parsed value works on a table that is already loaded. It empties the list
    // without releasing the placed record, unlike Clear further down.
    table.Load(JsonValue::Parse(R"([{"id": 4}])"));
    EXPECT_EQ(loaded->released, 0);
    EXPECT_EQ(placed->released, 0);
    EXPECT_TRUE(table.collection().empty());

    auto kept = NewItem(10), removed = NewItem(11);
    table.Insert(0, kept);
    table.Insert(1, removed);
    table.Remove(removed);
    EXPECT_EQ(removed->released, 1);
    EXPECT_FALSE(table.Contains(11));
    auto onlyIndexed = table.Get(4);
    // Clear releases the records in the list. Record 4 is known only to the index, so it is
    // dropped without a release.
    table.Clear();
    EXPECT_EQ(kept->released, 1);
    EXPECT_EQ(onlyIndexed->released, 0);
    EXPECT_TRUE(table.dictionary.empty());
}

TEST_F(JsonTables, RemovingARecordDroppedForItsIDKeepsTheIndexedOne) {
    auto kept = NewItem(5), dropped = NewItem(5);
    table.Add(kept);
    // ID 5 is taken, so this record never enters the index. Remove must therefore compare the
    // record itself; going by ID alone would throw out the one that was kept.
    table.Add(dropped);
    table.Remove(dropped);
    EXPECT_EQ(table.Get(5), kept);
}

TEST_F(JsonTables, NewRecordsTakeIssuedIDsAndStayOutOfTheTable) {
    // Both ways of making a record draw from IssueNewID, in call order, which gives 100 and then
    // 101. Neither adds its record to the table; that is left to the caller.
    auto empty = table.CreateEmptyInstance();
    Item origin;
    origin.id = 1;
    origin.name = "sword";
    auto copy = table.Duplicate(origin);
    EXPECT_EQ(empty->id, 100);
    EXPECT_EQ(copy->id, 101);
    EXPECT_EQ(copy->name, "sword");
    EXPECT_EQ(origin.id, 1);
    EXPECT_TRUE(table.dictionary.empty());
}

TEST_F(JsonTables, OrderedOperationsThatWouldBreakTheIndexChangeNothing) {
    auto a = NewItem(1), b = NewItem(2), outside = NewItem(3), twin = NewItem(1);
    table.Insert(0, a);
    table.Insert(1, b);
    // Add puts the record into the index but not the list, so the list is {1, 2} while the IDs 1,
    // 2 and 4 are taken.
    table.Add(NewItem(4));
    EXPECT_THROW(table.Insert(0, twin), std::invalid_argument);
    // With two records in the list, position 2 would append and 3 is past the end.
    EXPECT_THROW(table.Insert(3, outside), std::out_of_range);
    EXPECT_THROW(table.ReIndex(0, outside), std::invalid_argument);
    // Removing the record first would leave one entry, so 0 and 1 are the valid positions.
    EXPECT_THROW(table.ReIndex(2, a), std::out_of_range);
    // ID 4 is taken even though its record is not in the list. The next call fails because that
    // record has no place in the list.
    EXPECT_THROW(table.ReIssueID(4, a), std::invalid_argument);
    EXPECT_THROW(table.ReIssueID(9, table.Get(4)), std::invalid_argument);
    EXPECT_EQ(IDs(table.collection()), (std::vector<int>{1, 2}));
    EXPECT_EQ(table.Get(1), a);
    EXPECT_EQ(table.dictionary.size(), 3u);
}

TEST_F(JsonTables, ABoardReadsOneRecordAndClearStartsAFreshOne) {
    h.WritePackageFile("resources/Data/Settings.json", R"({"title": "Prelude", "speed": 1.5})");
    SettingsBoard board;
    auto before = board.content();
    board.Load();
    EXPECT_EQ(board.content()->title, "Prelude");
    EXPECT_FLOAT_EQ(board.content()->speed, 1.5f);
    EXPECT_NE(board.content(), before);  // the load started from a fresh record
    // Clear swaps in a new record and does not empty the old one, so a holder of the earlier
    // content keeps its values.
    auto held = board.content();
    board.Clear();
    EXPECT_EQ(held->title, "Prelude");
    EXPECT_TRUE(board.content()->title.empty());
}

}  // namespace
}  // namespace prelude::test
