#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/json/JsonWriter.h"
#include "framework/data/JsonNamedObject.h"
#include "framework/localization/TUIStringTable.h"
#include "tests/harness/Harness.h"
#include "toolkit/text/Font.h"

using namespace prelude;
using prelude::test::Harness;
using L = LanguageId;

namespace {

// An enumeration inside a namespace and a class, as the dialog types are.
namespace dialogs {
struct Holder {
    enum class CommonDialogType { Confirm = 0, Yes = 1, Quit = 2, YesNo = 4 };
    // A friend defined inside the class is found only through its argument's type. This works for
    // the nested enumeration because Holder is its enclosing class, so generic code can get the
    // names without knowing about Holder.
    friend constexpr auto EnumMembers(CommonDialogType) {
        using T = CommonDialogType;
        return std::to_array<EnumMember<T>>({{T::Confirm, "Confirm"}, {T::Yes, "Yes"}, {T::Quit, "Quit"}, {T::YesNo, "YesNo"}});
    }
};
}  // namespace dialogs
using CommonDialogType = dialogs::Holder::CommonDialogType;

// The text and the level must match on the same line. A message logged at another level does not
// count.
bool Logged(std::string_view part, LogLevel level) {
    for (const LogLine& line : Log::Captured())
        if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
}

std::shared_ptr<TUIStringTable> Table(const std::string& json) {
    auto table = TUIStringTable::FromJson(json, "test").value();
    table->CreateDataDictionary();
    return table;
}

// In the raw string, \\n is JSON for a backslash followed by the letter n, so the record stores
// two characters where the displayed text has a line break. The empty English text of UI_YES and
// the columns missing from the other records serve the fallback cases.
const char* kYes = R"({"dataArray": [
    {"stringID": "UI_YES", "korean": "예", "english": "", "japanese": "はい",
     "chineseSimplified": "是", "chineseTraditional": "是的"},
    {"stringID": "UI_TWO_LINES", "english": "A\\nB\\n", "chineseSimplified": "第一行\\n第二行"},
    {"stringID": "UI_COMMONDIALOGTYPE_QUIT", "chineseSimplified": "退出游戏"}]})";

}  // namespace

TEST(TUIStringTable, LookupByLanguageFallsBackToTheIdWithoutTryingAnotherLanguage) {
    Harness h;
    auto table = Table(kYes);
    ASSERT_TRUE(table);
    struct Row {
        L lang;
        const char* id;
        std::string expected;
    };
    // An empty column, a language without a column and a number outside the enumeration all end
    // the same way, with the ID as the text. That other columns of UI_YES are filled makes no
    // difference.
    for (const Row& row : std::vector<Row>{
             {L::ChineseSimplified, "UI_YES", "是"},
             {L::ChineseTraditional, "UI_YES", "是的"},
             {L::Korean, "UI_YES", "예"},
             {L::Japanese, "UI_YES", "はい"},
             {L::English, "UI_YES", "UI_YES"},  // empty column
             {L::Chinese, "UI_YES", "UI_YES"},  // a language without a column
             {L::Unknown, "UI_YES", "UI_YES"},
             {static_cast<L>(99), "UI_YES", "UI_YES"},
             {L::ChineseSimplified, "UI_MISSING", "UI_MISSING"},
             {L::English, "UI_TWO_LINES", "A\nB\n"},
             {L::ChineseSimplified, "UI_TWO_LINES", "第一行\n第二行"},
         }) {
        table->set_currLang(row.lang);
        EXPECT_EQ(table->Find(row.id), row.expected) << row.id << " in " << int(row.lang);
    }
    table->set_currLang(L::English);
    std::string text;
    // The return value tells whether the record exists, not whether it has a text. The output is
    // written in both cases, and here it holds the ID each time.
    EXPECT_TRUE(table->TryFind("UI_YES", text)) << "the ID is there even though its text is empty";
    EXPECT_EQ(text, "UI_YES");
    EXPECT_FALSE(table->TryFind("UI_MISSING", text));
    EXPECT_EQ(text, "UI_MISSING");
    EXPECT_EQ(table->FindData("UI_MISSING"), nullptr);
    ASSERT_NE(table->FindData("UI_YES"), nullptr);
    EXPECT_EQ(table->FindData("UI_TWO_LINES")->English(), "A\\nB\\n") << "records keep the stored escapes";
}

TEST(TUIStringTable, ChineseCultureZone) {
    Harness h;
    // The zone depends on the language alone, so a table without records is enough.
    auto table = Table("{}");
    for (auto [lang, zone] : std::vector<std::pair<L, bool>>{{L::Chinese, true},
                                                             {L::Japanese, true},
                                                             {L::Korean, true},
                                                             {L::ChineseSimplified, true},
                                                             {L::ChineseTraditional, true},
                                                             {L::English, false},
                                                             {L::Thai, false},
                                                             {L::Unknown, false}}) {
        table->set_currLang(lang);
        EXPECT_EQ(table->isCurrentLanguageChinessCultureZone(), zone) << int(lang);
    }
}

TEST(TUIStringTable, TheFirstStoredRecordOfAnIdWinsAndMergesReplaceIt) {
    Harness h;
    auto table = Table(R"({"dataArray": [
        {"stringID": "UI_OK", "chineseSimplified": "第一"},
        {"stringID": "UI_OK", "chineseSimplified": "第二"}]})");
    EXPECT_EQ(table->Find("UI_OK"), "第一");
    table->UpdateDataDictionary(JsonValue::Parse(R"([
        {"stringID": "UI_OK", "chineseSimplified": "合并一"},
        {"stringID": "UI_NEW", "chineseSimplified": "新的"},
        {"stringID": "UI_OK", "chineseSimplified": "合并二"}])"));
    EXPECT_EQ(table->Find("UI_OK"), "合并二") << "the last merged record of an ID wins";
    EXPECT_EQ(table->Find("UI_NEW"), "新的");
    table->CreateDataDictionary();
    EXPECT_EQ(table->Find("UI_OK"), "第一") << "rebuilding starts again from the stored records";
    EXPECT_FALSE(table->HasData("UI_NEW"));

    auto fresh = TUIStringTable::FromJson("{}", "test").value();
    EXPECT_FALSE(fresh->HasData("UI_NEW")) << "no dictionary until it is built or merged into";
    fresh->UpdateDataDictionary(JsonValue::Parse(R"([{"stringID": "UI_NEW", "chineseSimplified": "新的"}])"));
    EXPECT_EQ(fresh->Find("UI_NEW"), "新的");
}

TEST(TUIStringTable, RecordsWithoutAnIdAreLeftOutAndBadMergesChangeNothing) {
    Harness h;
    auto table = Table(R"({"dataArray": [
        {"english": "no id at all"},
        {"stringID": null, "english": "null id"},
        {"stringID": "", "english": "empty id"},
        {"stringID": "UI_KEPT", "english": "kept"}]})");
    // Of the four records one has no ID, one a null ID and one an empty ID, which leaves one entry
    // and the three reported in the warning.
    EXPECT_EQ(table->dataCount(), 1u);
    EXPECT_FALSE(table->HasData(""));
    EXPECT_TRUE(Logged("3 record(s) without a stringID", LogLevel::Warning));

    // A merge also skips the record without an ID and still takes the other one, so the count goes
    // from 1 to 2.
    table->UpdateDataDictionary(JsonValue::Parse(R"([{"english": "orphan"}, {"stringID": "UI_MORE"}])"));
    EXPECT_EQ(table->dataCount(), 2u);

    // All three texts are valid JSON of the wrong shape. The first two begin with a usable
    // replacement for UI_KEPT, so a merge that applied records while reading them would leave
    // "replaced" behind. The third is a single object where an array is expected.
    for (const char* bad : {R"([{"stringID": "UI_KEPT", "english": "replaced"}, 7])",
                            R"([{"stringID": "UI_KEPT", "english": "replaced"}, {"stringID": "UI_X", "english": 3}])",
                            R"({"stringID": "UI_KEPT"})"}) {
        EXPECT_THROW(table->UpdateDataDictionary(JsonValue::Parse(bad)), JsonTypeError) << bad;
        // Only the English column of UI_KEPT has a text. In any other language the lookup would
        // return the ID.
        table->set_currLang(L::English);
        EXPECT_EQ(table->Find("UI_KEPT"), "kept") << "nothing of a rejected merge is applied: " << bad;
    }
}

TEST(TUIStringTable, ALanguageChangeRaisesTheEventOnlyForANewValue) {
    Harness h;
    auto table = Table("{}");
    int events = 0;
    TUIStringTable::set_onChangeLanguage([&] { ++events; });
    ASSERT_EQ(table->currLang(), L::ChineseSimplified) << "the initial language";
    // Setting the language the table already has is no change, so no event is raised. The same
    // holds for the second of the two Korean calls below.
    table->set_currLang(L::ChineseSimplified);
    EXPECT_EQ(events, 0);
    table->set_currLang(L::Korean);
    table->set_currLang(L::Korean);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(TUIStringTable::currentFont(), Font::Default()) << "without the bundle font labels get the default CJK font";

    int replaced = 0;
    TUIStringTable::set_onChangeLanguage([&] { ++replaced; });
    table->set_currLang(L::English);
    EXPECT_EQ(events, 1) << "assignment replaces the listener";
    EXPECT_EQ(replaced, 1);
    // The listener refers to a local variable of this test and is stored statically, so it is
    // removed before that variable goes away.
    TUIStringTable::set_onChangeLanguage(nullptr);
    table->set_currLang(L::Japanese);  // no listener: nothing to call
}

TEST(TUIStringTable, DerivedIdsUseTheSimpleTypeNameInUpperCase) {
    Harness h;
    // The ID is made of prefix, type name and member name, joined by underscores and put in upper
    // case. The enclosing namespace and class do not appear, and a prefix in lower case gives the
    // same result.
    EXPECT_EQ(TUIStringTable::MakeStringID("UI", CommonDialogType::Quit), "UI_COMMONDIALOGTYPE_QUIT");
    EXPECT_EQ(TUIStringTable::MakeStringID("ui", CommonDialogType::YesNo), "UI_COMMONDIALOGTYPE_YESNO");
    EXPECT_EQ(TUIStringTable::MakeStringID("UI", static_cast<CommonDialogType>(9)), "UI_COMMONDIALOGTYPE_9")
        << "a value without a name goes by its number";
    auto table = Table(kYes);
    // This form of Find derives the ID first and then looks it up as usual. The table has a record
    // for Quit but none for Yes, so the second call returns the derived ID.
    EXPECT_EQ(table->Find("UI", CommonDialogType::Quit), "退出游戏");
    EXPECT_EQ(table->Find("UI", CommonDialogType::Yes), "UI_COMMONDIALOGTYPE_YES");
}

TEST(TUIStringData, LoadSaveAndFillingEmptyFields) {
    TUIStringData record;
    record.Load(JsonValue::Parse(R"({"stringID": "UI_A", "english": "Hello", "korean": null})"));
    EXPECT_EQ(record.StringID(), "UI_A");
    EXPECT_EQ(record.Korean(), "") << "null and missing keys read as empty";
    EXPECT_EQ(record.Japanese(), "");

    JsonNamedObject saved = record.Save("ignored");
    // Saving writes all six fields in a fixed order, the empty ones included, so the null Korean
    // text comes back as an empty string.
    EXPECT_EQ(WriteJson(saved.value),
              R"({"stringID":"UI_A","korean":"","english":"Hello","japanese":"","chineseSimplified":"","chineseTraditional":""})");
    TUIStringData again;
    // Loading the saved form and saving it again must give the same text, or records would change
    // each time they pass through.
    again.Load(ToReader(saved.value));
    EXPECT_EQ(WriteJson(again.Save("").value), WriteJson(saved.value));

    TUIStringData other;
    other.Load(JsonValue::Parse(R"({"stringID": "UI_B", "english": "Bye", "japanese": "さようなら", "korean": "안녕"})"));
    // Only empty fields are taken from the other record. English is filled already and keeps
    // "Hello" over "Bye", the ID stays UI_A, and a field empty in both stays empty.
    record.UpdateStatSheet(other);
    EXPECT_EQ(record.StringID(), "UI_A");
    EXPECT_EQ(record.English(), "Hello") << "written fields stay";
    EXPECT_EQ(record.Japanese(), "さようなら");
    EXPECT_EQ(record.Korean(), "안녕");
    EXPECT_EQ(record.ChineseSimplified(), "");

    // An ID that was never set has no value at all, which is different from an empty string.
    EXPECT_FALSE(TUIStringData().StringID().has_value()) << "a new record has no ID";
}

TEST(TUIStringTable, LoadsAsAPackageResource) {
    Harness h;
    h.WritePackageFile("resources/Table/Strings.json", R"({
        "webServiceUrl": "https://sheets.example/import", "spreadsheetId": "sheet-1", "password": "",
        "worksheetName": "UI", "sheetNames": ["UI", "CM"], "_currLang": 10})");
    // The resource path is relative to the package's resources folder and has no extension.
    auto table = h.world().resources().Load<TUIStringTable>("Table/Strings");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->resourcePath(), "Table/Strings");
    EXPECT_EQ(table->currLang(), L::English);
    EXPECT_EQ(table->WebServiceUrl(), "https://sheets.example/import");
    EXPECT_EQ(table->SpreadsheetId(), "sheet-1");
    EXPECT_EQ(table->sheetNames, (std::vector<std::string>{"UI", "CM"}));
    EXPECT_TRUE(table->dataArray.empty()) << "a table without dataArray has no records";
    // Loading reads the records but does not index them. Whoever loads the table has to build the
    // dictionary before looking anything up.
    EXPECT_FALSE(table->hasDataDictionary());
}

TEST(TUIStringTable, AFileThatIsNotAStringTableLoadsAsNoneAndKeepsItsPasswordOutOfTheLog) {
    Harness h;
    for (const char* text : {R"({"password": "hunter2-secret", "dataArray": {"stringID": "UI_A"}})",
                             R"({"password": "hunter2-secret", "_currLang": "English"})",
                             R"({"password": "hunter2-secret", "dataArray": [{"stringID": 5}]})",
                             R"({"password": "hunter2-secret", "sheetNames": "UI"})",
                             R"(["password", "hunter2-secret"])",
                             R"({"password": "hunter2-secret", )"}) {
        Log::ClearCapture();
        h.WritePackageFile("resources/Table/Bad.json", text);
        h.world().resources().Release("Table/Bad");
        EXPECT_EQ(h.world().resources().Load<TUIStringTable>("Table/Bad"), nullptr) << text;
        EXPECT_TRUE(Logged("Bad.json: not a string table", LogLevel::Error)) << text;
        for (const LogLine& line : Log::Captured()) EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;
    }
}
