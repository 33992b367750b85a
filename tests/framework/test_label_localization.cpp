/*
 * Turns string IDs and format values into visible text on labels and popup lists, and checks when
 * that happens. Each test builds scene objects over a small string table, then lets a harness step
 * run their first frame or calls a refresh directly, and reads the text back. The current language
 * and the two UI roots in GameData_Main are static state, and a language change reaches labels
 * through those roots, so tests set a root before they change the language. Expected texts are
 * Chinese until a test switches.
 */
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/Preferences.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/localization/LocalizationRegistration.h"
#include "framework/localization/TTable.h"
#include "framework/localization/TUILabelLocalization.h"
#include "framework/localization/TUIPopupListLocalization.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;
using L = LanguageId;
using FV = TUILabelLocalization::FormatValue;

namespace {

// The row with the ID "{0}/{1}" is a trap: a label whose ID is itself the pattern must not look it
// up, or "looked up by mistake" would appear. UI_TWO has two placeholders so that a single value
// is too few for it.
const char* kTable = R"({"dataArray": [
    {"stringID": "UI_UPDATE_FILE", "english": "Update of {0} MB. Download?", "chineseSimplified": "发现更新（{0} MB），是否下载？"},
    {"stringID": "UI_NAME", "english": "Warrior", "korean": "전사", "chineseSimplified": "战士"},
    {"stringID": "UI_GREETING", "english": "Welcome, {0}!", "chineseSimplified": "欢迎，{0}！"},
    {"stringID": "UI_TWO", "chineseSimplified": "{0} 和 {1}"},
    {"stringID": "{0}/{1}", "chineseSimplified": "looked up by mistake"},
    {"stringID": "UI_LOW", "english": "Low", "korean": "낮음", "chineseSimplified": "低"},
    {"stringID": "UI_MID", "english": "Medium", "korean": "중간", "chineseSimplified": "中"},
    {"stringID": "UI_HIGH", "english": "High", "korean": "높음", "chineseSimplified": "高"}]})";

// The table goes into the package before any label exists, because the first lookup is what loads
// it.
struct Fixture {
    Harness h;
    Fixture() {
        h.WritePackageFile("resources/Table/TUIStringTable.json", kTable);
        RegisterLocalizationComponents();
    }
    World& world() { return h.world(); }

    // The UILabel is added first because the localization finds its label, and gives it a font,
    // when it is created. The ID is set afterwards, and nothing is shown until a step or an
    // explicit refresh.
    TUILabelLocalization* Label(const std::string& id, SceneObject* parent = nullptr) {
        SceneObject* object = world().CreateObject("Label", parent);
        object->AddComponent<UILabel>();
        auto* localization = object->AddComponent<TUILabelLocalization>();
        localization->stringID = id;
        return localization;
    }
    static std::string Text(TUILabelLocalization* l) { return l->uiLabel->text(); }
    // The language is set through the actor string table, yet labels fed from the UI string table
    // follow it as well.
    static void SetLanguage(L language) { TTable::tActorStringTable()->set_currLang(language); }
};

}  // namespace

// One world serves all the rows, so labels of earlier rows are still there when later rows step.
// Each row reads only its own new label.
TEST(TUILabelLocalization, FirstFrameShowsTheTextFilledWithItsValues) {
    Fixture f;
    struct Row {
        const char* id;
        bool isFormatText;
        std::vector<FV> values;
        std::string shown;
    };
    for (const Row& row : std::vector<Row>{
             {"UI_UPDATE_FILE", false, {{false, "12.50"}}, "发现更新（12.50 MB），是否下载？"},
             {"UI_GREETING", false, {{true, "UI_NAME"}}, "欢迎，战士！"},  // the value's text, not its ID
             {"{0}/{1}", true, {{false, "a"}, {false, "b"}}, "a/b"},        // the ID is the pattern
             {"UI_GREETING", false, {{false, "{1}"}}, "欢迎，{1}！"},       // values go in literally
             {"UI_MISSING_{0}", false, {{false, "7"}}, "UI_MISSING_7"},    // a missing ID, formatted
             {"UI_TWO", false, {{false, "x"}}, "{0} 和 {1}"},               // too few values: as it is
             {"UI_NAME", false, {}, "战士"},
         }) {
        auto* label = f.Label(row.id);
        label->stringidIsFormatText = row.isFormatText;
        label->formatValues = row.values;
        f.h.Step();
        EXPECT_EQ(Fixture::Text(label), row.shown) << row.id;
        EXPECT_TRUE(label->setUpdateLocale);
        EXPECT_TRUE(label->args.empty());
    }
    // A matching line adds 1, any other 0. The UI_TWO label lives through one more step, made for
    // the row after it, so a count of 1 also shows that the first-frame refresh is not repeated.
    std::size_t warned = 0;
    for (const LogLine& line : Log::Captured())
        warned += line.level == LogLevel::Warning && line.text.starts_with("The text of \"UI_TWO\" cannot take its 1 value(s)");
    EXPECT_EQ(warned, 1u);
}

TEST(TUILabelLocalization, LabelsRefreshedWhileTheTableFirstLoadsShowTheirTexts) {
    Fixture f;
    f.world().preferences().SetInt("curr_language", int(L::English));  // so loading changes the language twice
    SceneObject* root = f.world().CreateObject("InGame UI");
    // A language change refreshes labels below this root. Were it unset, the load would not reach
    // these two labels early and the nested refresh would not be exercised.
    GameData_Main::inGameUIRoot = root;
    // The first label's values are the first lookups: they load the table, which refreshes both
    // labels before either has had its first frame.
    auto* pair = f.Label("{0}/{1}", root);
    pair->stringidIsFormatText = true;
    pair->formatValues = {{true, "UI_NAME"}, {true, "UI_LOW"}};
    auto* single = f.Label("UI_HIGH", root);
    f.h.Step();
    // The pair label is refreshed again while it is still collecting its own values, and the two
    // passes must not mix: {0} becomes 战士 and {1} becomes 低. The text ends up Chinese although
    // English was stored.
    EXPECT_EQ(Fixture::Text(pair), "战士/低");
    EXPECT_EQ(Fixture::Text(single), "高");
}

TEST(TUILabelLocalization, AnEarlierRefreshReplacesTheFirstFrameOne) {
    Fixture f;
    auto* label = f.Label("");
    label->UpdateLocale("UI_NAME");
    EXPECT_EQ(Fixture::Text(label), "战士");
    // A first-frame refresh that still ran would overwrite this text in the next step.
    label->uiLabel->set_text("set by hand");
    f.h.Step();
    EXPECT_EQ(Fixture::Text(label), "set by hand");
}

TEST(TUILabelLocalization, ALanguageChangeRefreshesIdTextsUnderOneUiRootOnly) {
    Fixture f;
    SceneObject* inGame = f.world().CreateObject("InGame UI");
    SceneObject* lobby = f.world().CreateObject("Lobby UI");
    GameData_Main::inGameUIRoot = inGame;
    GameData_Main::lobbyUIRoot = lobby;
    auto* shown = f.Label("UI_NAME", inGame);
    auto* literal = f.Label("UI_NAME", inGame);
    auto* hidden = f.Label("UI_NAME", inGame);
    auto* disabled = f.Label("UI_NAME", inGame);
    auto* inLobby = f.Label("UI_NAME", lobby);
    // After this step the labels have had their first frame and show 战士, so later differences come
    // from the language change alone.
    f.h.Step();
    literal->SetStaticString("Lv. 30");
    hidden->sceneObject()->SetActive(false);
    disabled->set_enabled(false);

    Fixture::SetLanguage(L::English);
    EXPECT_EQ(Fixture::Text(shown), "Warrior");
    EXPECT_EQ(Fixture::Text(literal), "Lv. 30") << "static text stays";
    EXPECT_EQ(Fixture::Text(hidden), "战士") << "inactive labels are not refreshed";
    EXPECT_EQ(Fixture::Text(disabled), "战士");
    EXPECT_EQ(Fixture::Text(inLobby), "战士") << "the in-game root is walked, not the lobby's";

    // With no in-game root the lobby root is walked instead. The in-game label therefore keeps the
    // English text it got before.
    GameData_Main::inGameUIRoot = nullptr;
    Fixture::SetLanguage(L::Korean);
    EXPECT_EQ(Fixture::Text(inLobby), "전사");
    EXPECT_EQ(Fixture::Text(shown), "Warrior");

    GameData_Main::lobbyUIRoot = nullptr;
    Fixture::SetLanguage(L::ChineseSimplified);
    EXPECT_EQ(Fixture::Text(inLobby), "전사") << "no root: nothing is refreshed";
}

TEST(TUILabelLocalization, FormatValueListsAndCopies) {
    Fixture f;
    auto* label = f.Label("UI_GREETING");
    for (const char* v : {"a", "b", "c"}) label->AddFormatValue(false, v, false);
    // A true last argument drops the values already there, so a, b and c give way to this one.
    label->AddFormatValue(true, "UI_NAME", true);
    ASSERT_EQ(label->formatValues.size(), 1u);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(label->formatValues[0], (FV{true, "UI_NAME"}));
    EXPECT_EQ(Fixture::Text(label), "") << "adding values does not refresh";

    auto* target = f.Label("UI_UPDATE_FILE");
    target->formatValues = {{false, "1"}, {false, "2"}};
    // The copy replaces the target's two values with the single one here, rather than adding to
    // them, and needs no step to show.
    label->StringDataCopyTo(target);
    EXPECT_EQ(target->stringID, "UI_GREETING");
    EXPECT_EQ(target->formatValues, label->formatValues);
    EXPECT_EQ(Fixture::Text(target), "欢迎，战士！") << "the target refreshes at once";

    // Without values the pattern is not formatted, so its {0} stays visible.
    label->ClearFormatValues();
    label->UpdateLocale();
    EXPECT_EQ(Fixture::Text(label), "欢迎，{0}！");
    // Clears the ID together with the text.
    label->Empty();
    EXPECT_EQ(Fixture::Text(label), "");
    EXPECT_EQ(label->stringID, "");
    // Acts on the label's scene object, not just on this component.
    label->SetActive(false);
    EXPECT_FALSE(label->uiLabel->sceneObject()->activeSelf());
}

TEST(TUILabelLocalization, LabelsWithoutAFontGetTheTableFont) {
    Fixture f;
    if (!TUIStringTable::currentFont()) GTEST_SKIP() << "no font installed";
    auto* plain = f.Label("UI_NAME");
    EXPECT_EQ(plain->uiLabel->trueTypeFont(), TUIStringTable::currentFont()) << "given when the component is created";

    SceneObject* object = f.world().CreateObject("Own font");
    std::shared_ptr<Font> own = Font::Open("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").value();
    // The font is set before the localization is added, so the component meets a label that
    // already has one and must leave it, both on creation and on a refresh.
    object->AddComponent<UILabel>()->set_trueTypeFont(own);
    auto* kept = object->AddComponent<TUILabelLocalization>();
    kept->UpdateLocale("UI_NAME");
    EXPECT_EQ(kept->uiLabel->trueTypeFont(), own);
}

TEST(TUILabelLocalization, APopupListTakesTheValuesAsItsItems) {
    Fixture f;
    SceneObject* object = f.world().CreateObject("Choice");
    auto* list = object->AddComponent<UIPopupList>();
    auto* localization = object->AddComponent<TUILabelLocalization>();
    EXPECT_EQ(localization->uiPopupList.Get(), list);
    // With a popup list and no label, each value becomes an item, looked up or taken literally,
    // and the first item becomes the selection.
    localization->formatValues = {{true, "UI_LOW"}, {false, "custom"}};
    f.h.Step();
    EXPECT_EQ(list->items, (std::vector<std::string>{"低", "custom"}));
    EXPECT_EQ(list->value(), "低");

    localization->formatValues.clear();
    localization->UpdateLocale("UI_NAME");  // no label to write to: nothing happens
    EXPECT_EQ(list->value(), "低");
}

TEST(TUILabelLocalization, NothingToShowLeavesTheTextAlone) {
    Fixture f;
    auto* empty = f.Label("");
    empty->uiLabel->set_text("kept");
    f.h.Step();
    EXPECT_EQ(Fixture::Text(empty), "kept");

    // The first-frame refresh counts as done even when there is nothing to write to.
    auto* alone = f.world().CreateObject("No label")->AddComponent<TUILabelLocalization>();
    alone->stringID = "UI_NAME";
    f.h.Step();  // neither label nor popup list
    EXPECT_TRUE(alone->setUpdateLocale);
}

TEST(TUILabelLocalization, LoadsFromADocument) {
    Fixture f;
    // The template names its components by type string, so UILabel has to be registered under that
    // name before the text is instantiated.
    RegisterComponent<UILabel>("UILabel");
    auto tmpl = Template::FromText(R"({"name": "Dialog", "components": [
        {"type": "UILabel"},
        {"type": "TUILabelLocalization", "stringID": "UI_UPDATE_FILE",
         "formatValues": [{"isStringTableID": false, "value": "3.25"}]}]})",
                                   "dialog").value();
    ASSERT_TRUE(tmpl);
    SceneObject* object = tmpl->Instantiate();
    ASSERT_NE(object, nullptr);
    auto* label = object->GetComponent<TUILabelLocalization>();
    f.h.Step();
    EXPECT_EQ(Fixture::Text(label), "发现更新（3.25 MB），是否下载？");
    // Index 1 is the localization, as components are saved in the order the template lists them.
    EXPECT_EQ(SaveObject(*object)["components"][1]["formatValues"], Json::parse(R"([{"isStringTableID": false, "value": "3.25"}])"));
}

namespace {
// A popup list with an optional child label that carries a localization of its own. The
// constructor already runs the first frame, so tests see the settled state. Without a label, both
// label pointers stay null and must not be used.
struct PopupFixture : Fixture {
    UIPopupList* list = nullptr;
    UILabel* label = nullptr;
    TUIPopupListLocalization* localization = nullptr;
    TUILabelLocalization* labelLocalization = nullptr;

    explicit PopupFixture(int selected, bool withLabel = true) {
        SceneObject* object = world().CreateObject("Quality", world().CreateObject("UI"));
        list = object->AddComponent<UIPopupList>();
        if (withLabel) {
            SceneObject* child = world().CreateObject("label", object);
            label = child->AddComponent<UILabel>();
            label->set_text("before");
            labelLocalization = child->AddComponent<TUILabelLocalization>();
        }
        localization = object->AddComponent<TUIPopupListLocalization>();
        localization->stringIDList = {"UI_LOW", "UI_MID", "UI_HIGH"};
        // Counts from 0: a selection of 1 picks UI_MID, shown as 中.
        localization->selected = selected;
        h.Step();
    }
};
}  // namespace

TEST(TUIPopupListLocalization, ShowsTheSelectedItemInItsLabel) {
    PopupFixture f(1);
    EXPECT_EQ(f.list->items, (std::vector<std::string>{"低", "中", "高"}));
    EXPECT_EQ(f.list->value(), "中");
    EXPECT_EQ(f.label->text(), "中");
    EXPECT_FALSE(f.labelLocalization->enabled()) << "the label's own localization would overwrite the choice";
    EXPECT_EQ(f.list->trueTypeFont(), TUIStringTable::currentFont());

    // The list's parent becomes the in-game root so that the language change reaches it. The
    // selection is kept by index, which is why 中 turns into Medium.
    GameData_Main::inGameUIRoot = f.list->sceneObject()->parent();
    Fixture::SetLanguage(L::English);
    EXPECT_EQ(f.list->items, (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(f.label->text(), "Medium");
}

TEST(TUIPopupListLocalization, ASelectionOutsideTheListSelectsNothing) {
    // With three items the valid indices are 0 to 2, so 3 is just past the end and -1 just before
    // the start. The items are still filled, but the label keeps its earlier text.
    for (int selected : {3, -1}) {
        PopupFixture f(selected);
        EXPECT_EQ(f.list->items.size(), 3u);
        EXPECT_EQ(f.list->value(), "");
        EXPECT_EQ(f.label->text(), "before") << selected;
    }
    PopupFixture without(0, false);
    EXPECT_EQ(without.list->value(), "低") << "without a label only the list is filled";
}
