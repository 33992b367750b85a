/*
 * Checks CommonDialog: which captions, buttons and colours a fill gives it, and how its callbacks,
 * closing, language changes and depths behave. Fixture writes a small string table, registers the
 * components and parses two templates; Make puts a copy of one under the UI root. A test then
 * fills the dialog with InitCommonDialog and reads its labels. Title and captions hold string IDs
 * that are looked up again when the language changes, while contents and tips receive finished
 * text. Newly made captions need one frame before they show their text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Document.h"
#include "framework/Registration.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/localization/TTable.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUI_Main.h"
#include "tests/harness/Harness.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/text/Markup.h"
#include "toolkit/widgets/UIButton.h"

using namespace prelude;
using prelude::test::Harness;
using T = CommonDialogType;

namespace {

// The tests expect the Simplified Chinese column until one of them switches to English. {0} marks
// where the first argument goes.
const char* kTable = R"({"dataArray": [
    {"stringID": "UI_CONFIRM", "english": "OK", "chineseSimplified": "确定"},
    {"stringID": "UI_CANCEL", "english": "Cancel", "chineseSimplified": "取消"},
    {"stringID": "UI_YES", "english": "Yes", "chineseSimplified": "是"},
    {"stringID": "UI_NO", "english": "No", "chineseSimplified": "否"},
    {"stringID": "UI_QUIT", "english": "Quit", "chineseSimplified": "退出游戏"},
    {"stringID": "UI_BEGIN", "english": "Start", "chineseSimplified": "开始"},
    {"stringID": "UI_TITLE", "english": "Notice", "chineseSimplified": "提示"},
    {"stringID": "UI_NOTREACHABLE", "english": "No network.", "chineseSimplified": "网络未连接。"},
    {"stringID": "UI_UPDATE_FILE", "english": "Update of {0} MB?", "chineseSimplified": "发现更新（{0} MB），是否下载？"}]})";

// A dialog shaped like the shipped one; without the optional parts it has no tips line, second
// button or close button.
std::string DialogTemplate(bool optionalParts = true) {
    // The extra text is pasted between the name and the components, so it has to begin with a
    // comma.
    auto label = [](const std::string& name, const std::string& extra, const std::string& id = "") {
        return R"({"name": ")" + name + R"(")" + extra + R"(, "components": [{"type": "UILabel", "depth": 3},
                   {"type": "TUILabelLocalization", "stringID": ")" + id + R"("}]})";
    };
    // The paths start at D, the dialog's own root object, and must match the children built below.
    std::string refs = R"("title": {"ref": "D/Title", "component": "TUILabelLocalization"},
        "contents": {"ref": "D/Contents", "component": "TUILabelLocalization"},
        "button01": {"ref": "D/Button01", "component": "UISprite"},
        "buttonText01": {"ref": "D/Button01/Caption", "component": "TUILabelLocalization"},
        "dimmed": {"ref": "D/Dimmed", "component": "UISprite"})";
    // The same flag adds these references here and their objects further down. Without it the
    // dialog's optional fields stay unset.
    if (optionalParts)
        refs += R"(, "labelTips": {"ref": "D/Tips", "component": "TUILabelLocalization"},
        "button02": {"ref": "D/Button02", "component": "UISprite"},
        "buttonText02": {"ref": "D/Button02/Caption", "component": "TUILabelLocalization"},
        "closeBtn": {"ref": "D/Close"})";
    // The first button's edges lie 230 and 29 pixels left of the centre, which makes it 201 wide.
    // The TEMPLATE_CAPTION IDs are not in the table, so a caption that a fill left alone can be
    // recognised.
    std::string children = R"({"name": "Dimmed", "components": [{"type": "UISprite", "depth": 0}]},)" + label("Title", "", "UI_TITLE") +
                           "," + label("Contents", "") + R"(,
        {"name": "Button01", "components": [
            {"type": "UISprite", "width": 201, "height": 70, "depth": 4,
             "leftAnchor": {"target": {"ref": "D"}, "relative": 0.5, "absolute": -230},
             "rightAnchor": {"target": {"ref": "D"}, "relative": 0.5, "absolute": -29}},
            {"type": "UIButton", "onClick": [{"target": {"ref": "D"}, "component": "CommonDialog", "method": "RunButton01Callback"}]}],
         "children": [)" + label("Caption", "", "TEMPLATE_CAPTION_1") + "]}";
    if (optionalParts)
        children += "," + label("Tips", R"(, "position": [0, -40])") + R"(,
        {"name": "Button02", "components": [{"type": "UISprite", "width": 201, "height": 70, "depth": 4},
            {"type": "UIButton", "onClick": [{"target": {"ref": "D"}, "component": "CommonDialog", "method": "RunButton02Callback"}]}],
         "children": [)" + label("Caption", "", "TEMPLATE_CAPTION_2") + R"(]},
        {"name": "Close", "components": [{"type": "UISprite", "depth": 6}]})";
    // CommonDialog sits on D itself, because the buttons' onClick entries look for their target
    // component there by name.
    return R"({"name": "D", "components": [{"type": "UIWidget", "width": 600, "height": 300},
        {"type": "CommonDialog", )" + refs + R"(}], "children": [)" + children + "]}";
}

struct Fixture {
    Harness h;
    SceneObject* uiRoot = nullptr;
    std::shared_ptr<Template> full, bare;

    Fixture() {
        // The table is in the package before any label looks up a string.
        h.WritePackageFile("resources/Table/TUIStringTable.json", kTable);
        RegisterFrameworkComponents();
        RegisterDialogComponents();
        uiRoot = h.world().CreateObject("UI Root");
        uiRoot->AddComponent<UIRoot>();
        uiRoot->AddComponent<UIPanel>();
        // Each template is parsed once, and every Make creates a new dialog from it.
        full = Template::FromText(DialogTemplate(true), "dialog.json").value();
        bare = Template::FromText(DialogTemplate(false), "bare.json").value();
    }
    CommonDialog* Make(bool optionalParts = true) {
        // The new object belongs to the scene under uiRoot. The returned pointer must not be used
        // once the dialog has closed and a frame has run, so tests that go that far hold a Ref.
        return (optionalParts ? full : bare)->Instantiate(uiRoot)->GetComponent<CommonDialog>();
    }
    // Text gives what the label shows now, Id the string ID it would look up. The two can differ:
    // a new caption has its ID before its text, and the contents have text without an ID.
    static std::string Text(const Ref<TUILabelLocalization>& label) { return label->uiLabel->text(); }
    static const std::string& Id(const Ref<TUILabelLocalization>& label) { return label->stringID; }
};

}  // namespace

TEST(CommonDialog, TheTypeChoosesCaptionsPlacementAndWhichButtonsShow) {
    struct Row {
        T type;
        const char* caption1;
        const char* caption2;
        bool centred;
        bool secondShows;
        bool closeShows;
    };
    // A TEMPLATE_CAPTION entry means that the type leaves that caption alone. Confirm, Quit and
    // Begin centre the first button and hide the second; Yes sets only the first caption and still
    // shows both. YesNo is the one type that hides the close button, so the user has to choose.
    // The value 9 stands for an unknown type, which changes neither captions nor placement.
    const Row rows[] = {
        {T::Confirm, "UI_CONFIRM", "TEMPLATE_CAPTION_2", true, false, true},
        {T::Yes, "UI_YES", "TEMPLATE_CAPTION_2", false, true, true},
        {T::Quit, "UI_QUIT", "TEMPLATE_CAPTION_2", true, false, true},
        {T::Begin, "UI_BEGIN", "TEMPLATE_CAPTION_2", true, false, true},
        {T::YesNo, "UI_YES", "UI_NO", false, true, false},
        {T::ConfirmCancel, "UI_CONFIRM", "UI_CANCEL", false, true, true},
        {static_cast<T>(9), "TEMPLATE_CAPTION_1", "TEMPLATE_CAPTION_2", false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CommonDialogTypeName(row.type));
        // A new fixture for each row, so that no placement or hidden button carries over from the
        // type before.
        Fixture f;
        CommonDialog* dialog = f.Make();
        int called = 0;
        dialog->InitCommonDialog("UI_NOTREACHABLE", row.type, [&] { ++called; }, nullptr);
        EXPECT_EQ(f.Id(dialog->buttonText01), row.caption1);
        EXPECT_EQ(f.Id(dialog->buttonText02), row.caption2);
        // A 201-pixel button centred: its edges at -100 and +100, truncated toward zero.
        EXPECT_EQ(dialog->button01->leftAnchor.absolute, row.centred ? -100 : -230);
        EXPECT_EQ(dialog->button01->rightAnchor.absolute, row.centred ? 100 : -29);
        EXPECT_EQ(dialog->button01->leftAnchor.relative, 0.5f) << "relative points stay as authored";
        EXPECT_EQ(dialog->button02->sceneObject()->activeSelf(), row.secondShows);
        EXPECT_EQ(dialog->closeBtn->activeSelf(), row.closeShows);
        EXPECT_EQ(dialog->dimmed->leftAnchor.target.Get(), f.uiRoot) << "callbacks and backdrop are set whatever the type";
        dialog->RunButton01Callback();
        EXPECT_EQ(called, 1);

        // Filling assigns the caption IDs; the labels show them from their first frame.
        f.h.Step();
        // Compared as std::string, because two const char pointers would be compared by address
        // and not by text.
        if (row.caption1 == std::string("UI_CONFIRM")) {
            EXPECT_EQ(f.Text(dialog->buttonText01), "确定");
        }
    }
}

TEST(CommonDialog, WithoutTheOptionalPiecesFillingAndTheirSettersSkipThem) {
    Fixture f;
    CommonDialog* dialog = f.Make(false);
    // In this overload the second argument is the tips text, and the last one says whether a
    // button that has a callback also closes the dialog.
    dialog->InitCommonDialog("UI_NOTREACHABLE", "tips", T::YesNo, nullptr, nullptr, nullptr, false);
    // These setters work on the close button and the tips label, which this template does not
    // have; they have to return without touching them.
    dialog->SetCloseBtnShow(true);
    dialog->SetStringTips("more", false);
    dialog->SetContentLayoutStyle(0);
    EXPECT_EQ(f.Id(dialog->buttonText01), "UI_YES");
    // The contents are written during the fill, so they can be read without stepping a frame.
    EXPECT_EQ(f.Text(dialog->contents), "[3c3c3c]网络未连接。[-]");
}

TEST(CommonDialog, ContentIsTheTableTextWithLiteralArgumentsInTheContentColour) {
    struct Row {
        const char* id;
        std::vector<std::string> args;
        const char* shown;
    };
    // Each opening bracket in an argument is stored as [[], which the markup parser shows as a
    // plain bracket: [-]x becomes [[]-]x.
    const Row rows[] = {
        {"UI_NOTREACHABLE", {}, "[3c3c3c]网络未连接。[-]"},
        {"UI_UPDATE_FILE", {"12.50"}, "[3c3c3c]发现更新（12.50 MB），是否下载？[-]"},
        {"UI_MISSING", {}, "[3c3c3c]UI_MISSING[-]"},
        // An argument is never looked up, even when it happens to be a string ID.
        {"UI_UPDATE_FILE", {"UI_YES"}, "[3c3c3c]发现更新（UI_YES MB），是否下载？[-]"},
        // Too few arguments for the text: the text as it is, placeholders showing.
        {"UI_UPDATE_FILE", {}, "[3c3c3c]发现更新（{0} MB），是否下载？[-]"},
        // Markup in an argument is shown as it is; it neither ends the content colour nor starts one.
        {"UI_UPDATE_FILE", {"[-]x"}, "[3c3c3c]发现更新（[[]-]x MB），是否下载？[-]"},
        {"UI_UPDATE_FILE", {"[ff0000]9[-]"}, "[3c3c3c]发现更新（[[]ff0000]9[[]-] MB），是否下载？[-]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        Fixture f;
        CommonDialog* dialog = f.Make();
        dialog->InitCommonDialog(row.id, T::Confirm, nullptr, nullptr, row.args);
        EXPECT_EQ(f.Text(dialog->contents), row.shown);
        // The parsed text must carry the colour index 1 throughout. An argument that closed the
        // colour or opened another would leave some entries with a different index. std::ssize is
        // signed like the result of count, so the two compare cleanly.
        const StyledText styled = ParseMarkup(f.Text(dialog->contents), {});
        EXPECT_EQ(std::count(styled.colors.begin(), styled.colors.end(), 1), std::ssize(styled.colors))
            << "the content colour runs over the whole text";
        EXPECT_EQ(f.Id(dialog->contents), "") << "frozen: a language change leaves it alone";
        EXPECT_TRUE(dialog->contents->formatValues.empty());
        // The label no longer has the ID, but the dialog still remembers which string it was
        // filled with.
        EXPECT_EQ(dialog->contentsID(), row.id);
    }
}

TEST(CommonDialog, TipsAreLiteralTextInTheTipsColour) {
    Fixture f;
    CommonDialog* dialog = f.Make();
    // UI_YES is in the table, yet the fill shows it as it is, because tips are not looked up here.
    dialog->InitCommonDialog("UI_NOTREACHABLE", "UI_YES", T::Confirm, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(f.Text(dialog->labelTips), "[5c5c5f]UI_YES[-]");
    // The second argument asks for a table lookup: with true the ID turns into its text, and the
    // colour is still put round it.
    dialog->SetStringTips("UI_YES", true);
    EXPECT_EQ(f.Text(dialog->labelTips), "[5c5c5f]是[-]");
    dialog->SetStringContents("UI_NO", true);
    EXPECT_EQ(f.Text(dialog->contents), "[3c3c3c]否[-]");
    // The title setter stores the text unchanged, markup included, with no colour tags round it.
    dialog->SetStringTitle("[ff0000]x");
    EXPECT_EQ(f.Text(dialog->title), "[ff0000]x") << "the title takes no colour of its own";
}

TEST(CommonDialog, ButtonsRunTheirCallbackAndCloseUnlessToldToStayOpen) {
    struct Row {
        const char* name;
        bool withCallback;
        bool clickClose;
        bool closes;
    };
    // A press closes the dialog when click-close is set or when the button has no callback. Only a
    // callback without click-close keeps it open, and then closing is left to the caller.
    for (Row row : {Row{"callback, stays open", true, false, false}, Row{"no callback", false, false, true},
                    Row{"callback and click-close", true, true, true}}) {
        SCOPED_TRACE(row.name);
        Fixture f;
        CommonDialog* dialog = f.Make();
        // Held as a Ref because the object may be destroyed below, which turns the reference
        // empty.
        Ref<SceneObject> object = dialog->sceneObject();
        int first = 0, closed = 0;
        CommonDialogCallback callback;
        if (row.withCallback) callback = [&] { ++first; };
        dialog->InitCommonDialog("UI_NOTREACHABLE", T::ConfirmCancel, callback, nullptr, [&] { ++closed; }, row.clickClose);
        // Through the button, as a tap reaches it.
        dialog->button01->sceneObject()->GetComponent<UIButton>()->OnClick();
        EXPECT_EQ(first, row.withCallback ? 1 : 0);
        // The close callback has already run here, before any frame; the object itself is gone
        // only after the next step.
        EXPECT_EQ(closed, row.closes ? 1 : 0);
        f.h.Step();
        EXPECT_EQ(bool(object), !row.closes);
    }
}

TEST(CommonDialog, ATapWhileTheDialogClosesRunsNothingAgain) {
    Fixture f;
    // This template adds an animation controller, so closing first plays a hide animation and the
    // object lives on for some frames. It has neither buttons nor labels, which the fill must also
    // accept.
    SceneObject* object = Template::FromText(
        R"({"name": "D", "components": [{"type": "UIWidget"}, {"type": "CommonDialog", "animController": {"ref": "D", "component": "UIAnimController"}},
            {"type": "UIAnimController", "tweenTarget": {"ref": "D"}}]})", "animated.json").value()->Instantiate(f.uiRoot);
    auto* dialog = object->GetComponent<CommonDialog>();
    int retries = 0, presses = 0;
    // The event belongs to the class and not to one dialog. Counting it shows that a tap during
    // closing is not announced either.
    CommonDialog::onButton().Add([&](CommonDialog*, int) { ++presses; });
    dialog->InitCommonDialog("UI_NOTREACHABLE", T::ConfirmCancel, [&] { ++retries; }, nullptr, nullptr, true);
    dialog->RunButton01Callback();
    // Three frames lead into the animation, while the dialog is still there and could be tapped.
    f.h.Step(3);
    ASSERT_TRUE(object->IsAlive()) << "still playing its hide animation";
    dialog->RunButton01Callback();
    dialog->RunButton02Callback();
    EXPECT_EQ(retries, 1) << "a second retry would start a second boot road";
    EXPECT_EQ(presses, 1);
}

TEST(CommonDialog, FillingAShownDialogAgainShowsTheNewCaptionsAtOnce) {
    Fixture f;
    CommonDialog* dialog = f.Make();
    dialog->InitCommonDialog("UI_NOTREACHABLE", T::Confirm, nullptr, nullptr);
    f.h.Step();
    ASSERT_EQ(f.Text(dialog->buttonText01), "确定");
    // No frame is stepped after this second fill. The caption already on screen changes with its
    // new ID at once, whereas a new label waits for its first frame.
    dialog->InitCommonDialog("UI_NOTREACHABLE", T::YesNo, nullptr, nullptr);
    EXPECT_EQ(f.Text(dialog->buttonText01), "是");
    EXPECT_EQ(f.Id(dialog->buttonText02), "UI_NO") << "hidden since the first fill: it shows its caption when it first shows";
}

TEST(CommonDialog, TheCloseCallbackRunsOncePerFill) {
    Fixture f;
    CommonDialog* dialog = f.Make();
    int closed = 0;
    dialog->InitCommonDialog("UI_NOTREACHABLE", T::Confirm, nullptr, nullptr, [&] { ++closed; }, false);
    // Both calls fall in the same frame, while the object still exists, so the dialog itself has
    // to remember that the callback has run.
    dialog->Close();
    dialog->Close();
    EXPECT_EQ(closed, 1);
}

TEST(CommonDialog, OnTheDialogStackItOpensAboveTheRootAndClosingTakesItOff) {
    Fixture f;
    // Opening the dialog adds the root widget's depth to its own widgets: the button's authored 4
    // becomes 4 + 12 = 16.
    f.uiRoot->AddComponent<UIWidget>()->set_depth(12);
    CommonDialog* dialog = f.Make();
    dialog->InitCommonDialog("UI_NOTREACHABLE", T::Confirm, nullptr, nullptr);
    // Filling alone does not put the dialog on the stack; InitDialog does, and it follows the
    // fill.
    dialog->InitDialog();
    EXPECT_EQ(dialog->button01->depth(), 4 + 12);
    EXPECT_FALSE(TUI_Main::IsEmpty());
    Ref<SceneObject> object = dialog->sceneObject();
    dialog->RunButton01Callback();
    f.h.Step();
    EXPECT_FALSE(object);
    EXPECT_TRUE(TUI_Main::IsEmpty());
}

TEST(CommonDialog, ALanguageChangeMovesTitleAndCaptionsButNotContentOrTips) {
    Fixture f;
    GameData_Main::inGameUIRoot = f.uiRoot;
    CommonDialog* dialog = f.Make();
    dialog->InitCommonDialog("UI_UPDATE_FILE", "tips", T::ConfirmCancel, nullptr, nullptr, nullptr, true, {"3.00"});
    // One frame lets the title and captions show their first text, so that the change below is
    // seen on running labels.
    f.h.Step();
    EXPECT_EQ(f.Text(dialog->title), "提示");
    EXPECT_EQ(f.Text(dialog->buttonText02), "取消");
    // The labels follow this call directly, with no frame in between. Contents and tips stay
    // Chinese or literal because the fill left them no ID to look up.
    TTable::tActorStringTable()->set_currLang(LanguageId::English);
    EXPECT_EQ(f.Text(dialog->title), "Notice");
    EXPECT_EQ(f.Text(dialog->buttonText01), "OK");
    EXPECT_EQ(f.Text(dialog->buttonText02), "Cancel");
    EXPECT_EQ(f.Text(dialog->contents), "[3c3c3c]发现更新（3.00 MB），是否下载？[-]");
    EXPECT_EQ(f.Text(dialog->labelTips), "[5c5c5f]tips[-]");
    // The new ID is looked up in the language that is active now, English.
    dialog->SetStringIDButton01("UI_YES");
    EXPECT_EQ(f.Text(dialog->buttonText01), "Yes") << "set and shown at once";
}

TEST(CommonDialog, LayoutBackdropAndDepthHelpers) {
    Fixture f;
    CommonDialog* dialog = f.Make();
    UILabel* tips = dialog->labelTips->uiLabel.Get();
    // Style 1 puts the tips at a height of -40, which is also where the template has them; style 0
    // moves them down to -90, so the second check is the one that shows a move.
    dialog->SetContentLayoutStyle(1);
    EXPECT_EQ(tips->sceneObject()->localPosition(), (Vec3{0, -40, 0}));
    dialog->SetContentLayoutStyle(0);
    EXPECT_EQ(tips->sceneObject()->localPosition(), (Vec3{0, -90, 0}));
    EXPECT_EQ(tips->fontSize(), 20);

    SceneObject* other = f.h.world().CreateObject("Other");
    other->AddComponent<UIRoot>();
    // Moved away first, so that the reset to zero by SetDimmedAnchor can be seen.
    dialog->dimmed->sceneObject()->set_localPosition({5, 5, 0});
    dialog->SetDimmedAnchor(other);
    // All four edges must follow the same root; an edge left on the old target would stretch the
    // backdrop between two objects.
    for (UIAnchor* edge : {&dialog->dimmed->leftAnchor, &dialog->dimmed->bottomAnchor, &dialog->dimmed->rightAnchor,
                           &dialog->dimmed->topAnchor})
        EXPECT_EQ(edge->target.Get(), other);
    EXPECT_EQ(dialog->dimmed->sceneObject()->localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(dialog->dimmed->width(), 1280) << "the backdrop covers the root's screen";

    // Hidden before the depths change, to show that AddWidgetDepth passes over inactive objects:
    // the close button keeps its authored 6 while the first button goes from 4 to 54.
    dialog->closeBtn->SetActive(false);
    dialog->AddWidgetDepth(50);
    EXPECT_EQ(dialog->rootWidget()->depth(), 50) << "its own widget too";
    EXPECT_EQ(dialog->button01->depth(), 54);
    EXPECT_EQ(dialog->closeBtn->GetComponent<UIWidget>()->depth(), 6) << "inactive widgets keep theirs";

    EXPECT_EQ(dialog->CostLabelColor(), (Color{0, 0, 0, 0}));
    // The ID is the prefix, the enum type's name and the value's name, joined by underscores and
    // put in capitals.
    EXPECT_EQ(TUIStringTable::MakeStringID("UI", T::Quit), "UI_COMMONDIALOGTYPE_QUIT");
}
