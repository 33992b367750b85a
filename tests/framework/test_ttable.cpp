/*
 * Checks the static table access used by the launcher. The first lookup loads the packed table,
 * applies the stored or device language and then simplified Chinese; later calls reuse that
 * result. Because initialisation happens once, a test prepares preferences, package files and
 * listeners before its first lookup and takes a new Harness for each fresh start. The language
 * codes and the two export forms are covered as well.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Preferences.h"
#include "engine/text/CompositeFormat.h"
#include "framework/data/TJsonHelper.h"
#include "framework/localization/TTable.h"
#include "framework/net/SaveData_Main.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::HarnessOptions;
using L = LanguageId;

namespace {

// The two columns have different texts, so a lookup shows which language is current.
std::string PackedTable(int storedLanguage) {
    return R"({"_currLang": )" + std::to_string(storedLanguage) + R"(, "dataArray": [
        {"stringID": "UI_CONFIRM", "english": "OK", "chineseSimplified": "确定"}]})";
}

// Reads in binary mode, so sizes and encodings can be compared byte by byte. A file that cannot be
// opened reads as empty.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts matching lines and not just their presence, so a test can show that an error is reported
// once.
std::size_t ErrorLines(std::string_view part) {
    std::size_t n = 0;
    for (const LogLine& line : Log::Captured())
        if (line.level == LogLevel::Error && line.text.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace

TEST(TTable, InitialisationEndsInSimplifiedChineseWhateverWasStored) {
    struct Row {
        std::optional<L> stored;  // none: nothing stored, the device language counts
        int assetLanguage;
        int changes;  // language changes the two settings make
    };
    // The number of changes follows from where the table starts. From 40, simplified Chinese, a
    // stored English makes two: to English and back. From 10, English, a stored simplified Chinese
    // makes one, since the final setting then changes nothing.
    for (const Row& row : std::vector<Row>{
             {L::English, 40, 2},
             {L::ChineseSimplified, 40, 0},
             {L::ChineseSimplified, 10, 1},
             {std::nullopt, 40, 2},  // device language Korean
         }) {
        // Each row needs its own Harness, as initialisation would otherwise be over after the
        // first one.
        Harness h;
        h.world().application().systemLanguage = L::Korean;
        if (row.stored) SaveData_Main::SetLanguage(*row.stored);
        h.WritePackageFile("resources/Table/TUIStringTable.json", PackedTable(row.assetLanguage));
        std::vector<L> seen;
        // Set before the first lookup, or the changes made during initialisation would be missed.
        // The listener reads the table through TTable, which therefore has to hold it before the
        // language is set.
        TUIStringTable::set_onChangeLanguage([&] { seen.push_back(TTable::_tUIStringTable->currLang()); });

        EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "确定");
        EXPECT_EQ(int(seen.size()), row.changes) << "stored " << (row.stored ? int(*row.stored) : -1);
        if (row.changes == 2) {
            EXPECT_EQ(seen.front(), row.stored.value_or(L::Korean)) << "the stored language comes first";
        }
        ASSERT_NE(TTable::tActorStringTable(), nullptr);
        EXPECT_EQ(TTable::tActorStringTable()->currLang(), L::ChineseSimplified);
        EXPECT_EQ(TTable::lang(), "zh-cn");
        EXPECT_EQ(TTable::langCode(), 6);
        EXPECT_EQ(TTable::country(), "cn");
        EXPECT_EQ(int(seen.size()), row.changes) << "later lookups do not initialise again";
    }
}

TEST(TTable, LanguageCodes) {
    Harness h;
    h.WritePackageFile("resources/Table/TUIStringTable.json", PackedTable(40));
    struct Row {
        L language;
        const char* country;
        const char* lang;
        int num;
    };
    // Country, language code and number are looked up separately: Russian has its own country but
    // shares "en" and 1 with the languages that have no code. English also gives "en", but its
    // number is 3. The 43 country codes end at index 42, so 43 and -1 lie outside and give kr, en
    // and 1.
    for (const Row& row : std::vector<Row>{
             {L::English, "us", "en", 3},
             {L::Russian, "ru", "en", 1},
             {L::Korean, "kr", "ko", 2},
             {L::Japanese, "jp", "ja", 8},
             {L::ChineseTraditional, "cn", "zh-tw", 7},
             {L::Vietnamese, "vn", "vi", 4},
             {L::Basque, "us", "en", 1},
             {L::Czech, "hk", "en", 1},
             {L::Greek, "jr", "en", 1},
             {L::Chinese, "cn", "en", 1},
             {L::Unknown, "kr", "en", 1},
             {static_cast<L>(43), "kr", "en", 1},
             {static_cast<L>(-1), "kr", "en", 1},
         }) {
        TTable::tActorStringTable()->set_currLang(row.language);
        EXPECT_EQ(TTable::country(), row.country) << int(row.language);
        EXPECT_EQ(TTable::lang(), row.lang) << int(row.language);
        EXPECT_EQ(TTable::langCode(), row.num) << int(row.language);
    }
    EXPECT_EQ(TTable::COUTRY_CODES.size(), 43u);
    // The codes and their numbers are parallel lists, so an entry added to one needs its partner
    // in the other.
    EXPECT_EQ(TTable::LANG_CODE.size(), TTable::LANG_NUM.size());
    EXPECT_EQ(TTable::assetBundleBuildMap(), nullptr);
}

TEST(TTable, WithoutAUsablePackedTableEveryIdComesBackUnchanged) {
    // The two cases are a package without the table and a table whose records have the wrong type.
    // The cast gives both list elements one type, which the loop needs to deduce it.
    for (const char* packed : {static_cast<const char*>(nullptr), R"({"dataArray": "not records"})"}) {
        Harness h;
        if (packed) h.WritePackageFile("resources/Table/TUIStringTable.json", packed);
        std::string text;
        EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "UI_CONFIRM");
        EXPECT_FALSE(TTable::StringTryFind("UI_CONFIRM", text));
        EXPECT_EQ(text, "UI_CONFIRM");
        EXPECT_EQ(TTable::StringFind("UI_CANCEL"), "UI_CANCEL");
        EXPECT_EQ(TTable::tActorStringTable(), nullptr);
        EXPECT_EQ(TTable::lang(), "zh-cn") << "the codes of the language initialisation would choose";
        // Five calls came before this one, so the failed load is remembered and not tried again
        // with each lookup.
        EXPECT_EQ(ErrorLines("packed string table \"Table/TUIStringTable\" cannot be loaded"), 1u)
            << "one line however many lookups";
    }
}

TEST(TTable, TheShippedTableResolvesTheLauncherTextsBeforeAnyBundleIsLoaded) {
    HarnessOptions options;
    options.packagePath = prelude::test::SourcePath("content/demo/package");
    Harness h(std::move(options));
    // English is stored before the first lookup, to show that initialisation still ends in
    // simplified Chinese.
    SaveData_Main::SetLanguage(L::English);

    // IDs are matched exactly as spelled, CHCEK included. The write error appears twice because
    // the form with a trailing line break is an ID of its own.
    std::vector<std::string> ids = {
        "UI_CONFIRM", "UI_CANCEL", "UI_YES", "UI_NO", "UI_QUIT", "UI_BEGIN",
        "UI_COMMONDIALOGTYPE_CONFIRM", "UI_COMMONDIALOGTYPE_YES", "UI_COMMONDIALOGTYPE_QUIT",
        "UI_COMMONDIALOGTYPE_BEGIN", "UI_COMMONDIALOGTYPE_YESNO", "UI_COMMONDIALOGTYPE_CONFIRMCANCEL",
        "UI_UPDATE_INIT_LOCAL", "UI_UPDATE_GET_SERVER_INFO", "UI_UPDATE_CHECK_RESOURCES", "UI_UPDATE_CHCEK_FILE",
        "UI_UPDATE_FILE", "UI_UPDATE_CHECKFAILED", "UI_UPDATE_NOTREACHABLE", "UI_UPDATE_WRITE_ERROR",
        "UI_UPDATE_WRITE_ERROR\n", "UI_UPDATE_MODULE_INVALID", "UI_MAINTENANCE", "9735",
        "CM_SERVER_CONNECT_ERROR", "CM_SERVER_RECV_ERROR", "CM_INTERNAL_ERROR", "CM_WRONG_APPROACH_ERROR",
        "CM_NETWORK_NET_REACHABLE", "CM_SERVER_ANSWER_ERROR"};
    for (int i = 1; i <= 9; ++i) ids.push_back("UI_LOADING_TOOLTIP_" + std::to_string(i));
    for (int i = 1; i <= 6; ++i) ids.push_back("UI_LOADING_AWAKING_" + std::to_string(i));

    EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "确定") << "simplified Chinese after initialisation";
    TUIStringTable* table = TTable::tActorStringTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Password(), "") << "no real import password ships";
    // The demo game's own texts, some with values to fill in.
    const std::vector<std::string> gameIds = {"DEMO_TITLE", "DEMO_MODULE_VERSION", "DEMO_LOGIN", "DEMO_LOGOUT", "DEMO_WELCOME",
                                              "DEMO_LANGUAGE", "DEMO_LOGIN_ANSWER", "DEMO_LOGIN_FAILED", "DEMO_LOGOUT_UNSUPPORTED",
                                              "DEMO_NOTICE", "DEMO_DATA_NOTICE"};
    // There are 30 IDs listed, 15 made by the loops and 11 of the demo game, 56 in all. A record
    // added to the shipped table needs its ID in one of the two lists.
    EXPECT_EQ(table->dataCount(), ids.size() + gameIds.size()) << "every record is one of the launcher's or the demo game's IDs";
    for (L lang : {L::ChineseSimplified, L::ChineseTraditional, L::English, L::Japanese, L::Korean}) {
        table->set_currLang(lang);
        for (const std::string& id : gameIds) EXPECT_NE(TTable::StringFind(id), id) << "no text for " << id << " in " << int(lang);
    }

    for (L lang : {L::ChineseSimplified, L::ChineseTraditional, L::English, L::Japanese, L::Korean}) {
        table->set_currLang(lang);
        for (const std::string& id : ids) {
            std::string text = TTable::StringFind(id);
            // A missing text comes back as the ID, so getting the ID itself means that this
            // language has no entry.
            EXPECT_NE(text, id) << "no text for " << id << " in " << int(lang);
            if (id == "UI_UPDATE_FILE") {
                // The download text takes one value, the size, and brings its own unit.
                std::string shown = FormatComposite(text, {"12.50"});
                EXPECT_NE(shown.find("12.50 MB"), std::string::npos) << shown;
                EXPECT_NE(shown.find('\n'), std::string::npos) << "the stored line break is expanded";
            } else {
                // These texts are shown as they are, so a brace left in one would appear on
                // screen. The game's IDs stay out of this check because some of them take values.
                EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << id << " takes no values: " << text;
            }
        }
    }
}

TEST(TTable, ExportWritesTheTextOrItsPackedForm) {
    Harness h;
    const std::string text = R"({"stringID":"UI_YES","chineseSimplified":"是","korean":"예"})";
    auto plain = h.temp() / "table.json";
    // The old content is longer than the new text, so a file that was not truncated would keep a
    // tail of x. The packed file below is prepared the same way with 5000 bytes.
    std::ofstream(plain) << std::string(500, 'x');
    TTable::ExportToJson(plain, text);
    EXPECT_EQ(ReadBytes(plain), text) << "truncated, UTF-8, no byte-order mark";

    auto packed = h.temp() / "table.bytes";
    std::ofstream(packed) << std::string(5000, 'x');
    TTable::ExportToByte(packed, text);
    std::vector<std::uint8_t> expected;
    // Packing the same text here gives the expected length, and unpacking the written file then
    // checks its content.
    std::int32_t count = TJsonHelper::JsonToZip(text, expected, 9);
    std::string bytes = ReadBytes(packed);
    EXPECT_EQ(bytes.size(), std::size_t(count));
    EXPECT_EQ(TJsonHelper::ZipToJson(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), text);

    // A missing folder is not created. Both exports report it by throwing.
    EXPECT_THROW(TTable::ExportToJson(h.temp() / "no-such-folder" / "t.json", text), std::system_error);
    EXPECT_THROW(TTable::ExportToByte(h.temp() / "no-such-folder" / "t.bytes", text), std::system_error);
}
