/*
 * Fills a reusable message dialog with text, captions and callbacks, and runs those callbacks when
 * its buttons are pressed or it closes. The InitCommonDialog overloads all lead to Fill, which
 * resolves the contents, sets the buttons for the dialog type and then raises the filled event. A
 * press goes through RunButton, which raises the button event, runs the stored callback and may go
 * on to Close. Subscribers and callbacks can destroy the dialog, so those paths hold a Ref to it
 * and test that before touching members again.
 */
#include "framework/ui/CommonDialog.h"

#include <cmath>

#include "engine/core/FieldCodecs.h"
#include "engine/core/SceneObject.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/localization/TTable.h"
#include "toolkit/text/Markup.h"

namespace prelude {

CallbackEvent<CommonDialog*> CommonDialog::onFilledEvent;
CallbackEvent<CommonDialog*, int> CommonDialog::onButtonEvent;
// Both events belong to the class and not to one dialog, so their subscribers stay until this
// reset clears them.
const StaticReset CommonDialog::resetClassState([] {
    onFilledEvent.Clear();
    onButtonEvent.Clear();
});

std::string CommonDialogTypeName(CommonDialogType type) {
    for (const auto& member : EnumMembers(type))
        if (member.value == type) return std::string(member.name);
    // A value without a named member comes out as its decimal number.
    return std::to_string(static_cast<std::int32_t>(type));
}

void CommonDialog::DescribeFields(FieldList<CommonDialog>& f) {
    DescribeDialogFields(f);
    f("title", &CommonDialog::title)("contents", &CommonDialog::contents)("labelTips", &CommonDialog::labelTips)(
        "button01", &CommonDialog::button01)("button02", &CommonDialog::button02)("closeBtn", &CommonDialog::closeBtn)(
        "buttonText01", &CommonDialog::buttonText01)("buttonText02", &CommonDialog::buttonText02)(
        "isClickClose", &CommonDialog::isClickClose)("dimmed", &CommonDialog::dimmed);
}

void CommonDialog::InitCommonDialog(const std::string& contentsID, CommonDialogType type, CommonDialogCallback callback1,
                                    CommonDialogCallback callback2, const std::vector<std::string>& contentsArgs) {
    // This short form has no close callback and leaves clickClose false, so a button that has a
    // callback does not close the dialog by itself.
    InitCommonDialog(contentsID, type, std::move(callback1), std::move(callback2), nullptr, false, contentsArgs);
}

void CommonDialog::InitCommonDialog(const std::string& contentsID, CommonDialogType type, CommonDialogCallback callback1,
                                    CommonDialogCallback callback2, CommonDialogCallback closeCb, bool clickClose,
                                    const std::vector<std::string>& contentsArgs) {
    // A null tips pointer leaves the tips label untouched, whereas an empty string passed by the
    // overload below replaces its text.
    Fill(contentsID, nullptr, type, std::move(callback1), std::move(callback2), std::move(closeCb), clickClose, contentsArgs);
}

void CommonDialog::InitCommonDialog(const std::string& contentsID, const std::string& tips, CommonDialogType type,
                                    CommonDialogCallback callback1, CommonDialogCallback callback2,
                                    CommonDialogCallback closeCb, bool clickClose,
                                    const std::vector<std::string>& contentsArgs) {
    Fill(contentsID, &tips, type, std::move(callback1), std::move(callback2), std::move(closeCb), clickClose, contentsArgs);
}

// The contents are resolved in three steps: the string ID and its arguments go to the localization
// label, UpdateLocale produces the text, and that text is read back and set as a fixed string.
// Widgets that are not assigned are skipped, so a dialog layout may lack some of them.
void CommonDialog::Fill(const std::string& contentsID, const std::string* tips, CommonDialogType type,
                        CommonDialogCallback callback1, CommonDialogCallback callback2, CommonDialogCallback closeCb,
                        bool clickClose, const std::vector<std::string>& contentsArgs) {
    closeCallback = std::move(closeCb);
    isClickClose = clickClose;
    contentsID_ = contentsID;
    type_ = type;

    if (TUILabelLocalization* label = contents.Get()) {
        label->stringID = contentsID;
        if (UILabel* text = label->uiLabel.Get()) text->set_text("");
    }
    if (TUILabelLocalization* caption = buttonText01.Get())
        if (SceneObject* object = caption->sceneObject()) object->SetActive(true);
    if (TUILabelLocalization* label = contents.Get()) {
        // Arguments are shown as they are: a download size or a server's message must never be
        // taken for a string ID, nor its brackets for colour codes.
        for (const std::string& argument : contentsArgs) label->AddFormatValue(false, EscapeMarkup(argument), false);
        label->UpdateLocale();
        // Frozen as literal text, so that a language change while the dialog is open cannot put
        // the placeholders back without their values.
        std::string shown = label->uiLabel ? label->uiLabel->text() : std::string();
        // Passes false because the text is already resolved; true would look the finished sentence
        // up as a string ID.
        SetStringContents(shown, false);
    }
    if (tips) SetStringTips(*tips, false);

    PlaceButtonsFor(type);
    button1Callback = std::move(callback1);
    button2Callback = std::move(callback2);
    if (type == CommonDialogType::YesNo) SetCloseBtnShow(false);
    SetDimmedAnchor(GameData_Main::uiRoot());

    // Raised last, so subscribers find the text, buttons and callbacks of this filling in place.
    if (onFilledEvent.hasSubscribers()) onFilledEvent.Raise(this);
}

void CommonDialog::PlaceButtonsFor(CommonDialogType type) {
    auto setCaption = [](const Ref<TUILabelLocalization>& caption, const char* id) {
        TUILabelLocalization* label = caption.Get();
        if (!label) return;
        label->stringID = id;
        // A caption that has not shown anything yet shows its new ID from its first frame; one
        // that already has (a dialog filled again, or a language change before the first frame)
        // would keep the old caption, so it shows the new one now.
        if (label->setUpdateLocale) label->UpdateLocale();
    };
    // Puts the side anchors half the button's width to either side: a width of 200 gives -100 and
    // 100. Truncation goes towards zero on both sides, so 201 also gives -100 and 100 and the
    // button stays symmetrical.
    auto centre = [this] {
        UISprite* button = button01.Get();
        if (!button) return;
        const float half = float(button->width()) * 0.5f;
        button->leftAnchor.absolute = static_cast<int>(std::trunc(-half));
        button->rightAnchor.absolute = static_cast<int>(std::trunc(half));
    };
    auto hideSecond = [this] {
        if (UISprite* button = button02.Get()) button->sceneObject()->SetActive(false);
    };
    switch (type) {
        case CommonDialogType::Confirm:
            setCaption(buttonText01, "UI_CONFIRM");
            centre();
            hideSecond();
            break;
        case CommonDialogType::Yes:
            setCaption(buttonText01, "UI_YES");
            break;
        case CommonDialogType::Quit:
            setCaption(buttonText01, "UI_QUIT");
            centre();
            hideSecond();
            break;
        case CommonDialogType::Begin:
            setCaption(buttonText01, "UI_BEGIN");
            centre();
            hideSecond();
            break;
        case CommonDialogType::YesNo:
            setCaption(buttonText01, "UI_YES");
            setCaption(buttonText02, "UI_NO");
            break;
        case CommonDialogType::ConfirmCancel:
            setCaption(buttonText01, "UI_CONFIRM");
            setCaption(buttonText02, "UI_CANCEL");
            break;
    }
}

void CommonDialog::RunButton01Callback() { RunButton(1); }

void CommonDialog::RunButton02Callback() { RunButton(2); }

// A button without a callback closes the dialog whatever isClickClose says. With a callback, the
// dialog closes afterwards only if isClickClose was set; otherwise it stays open until something
// else calls Close.
void CommonDialog::RunButton(int button) {
    if (buttonsDone_) return;
    Ref<CommonDialog> self = this;
    if (onButtonEvent.hasSubscribers()) onButtonEvent.Raise(this, button);
    // A subscriber may have destroyed the dialog, and the lines below read its members.
    if (!self) return;
    // A copy: the callback may fill this dialog again, or destroy it.
    CommonDialogCallback callback = button == 1 ? button1Callback : button2Callback;
    // Read before the callback runs, because filling the dialog again would overwrite isClickClose
    // and destroying it would leave nothing to read.
    const bool closeAfterwards = isClickClose;
    if (callback) {
        callback();
        if (!closeAfterwards) return;
    }
    if (self) self->Close();
}

void CommonDialog::Close() {
    Ref<CommonDialog> self = this;
    // Set before the base class closes, so a press that arrives during or after closing is ignored
    // by RunButton.
    buttonsDone_ = true;
    UIDialog_Main::Close();
    // Closing may destroy the dialog, in which case closeCallback is gone with it and is not run.
    if (!self) return;
    if (closeCallback) {
        CommonDialogCallback callback = std::move(closeCallback);
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly. That
        // way a second Close, even one made from inside the callback, does not run it again. The
        // callback itself lives in a local and survives the dialog's destruction.
        closeCallback = nullptr;
        callback();
    }
}

// The SetStringID setters hand the label an ID to localize, while the SetString ones fix literal
// text on it.
void CommonDialog::SetStringIDButton01(const std::string& id) {
    if (TUILabelLocalization* label = buttonText01.Get()) label->UpdateLocale(id);
}

void CommonDialog::SetStringIDButton02(const std::string& id) {
    if (TUILabelLocalization* label = buttonText02.Get()) label->UpdateLocale(id);
}

void CommonDialog::SetStringIDTitle(const std::string& id) {
    if (TUILabelLocalization* label = title.Get()) label->UpdateLocale(id);
}

void CommonDialog::SetStringTitle(const std::string& text) {
    if (TUILabelLocalization* label = title.Get()) label->SetStaticString(text);
}

void CommonDialog::SetStringContents(const std::string& text, bool isStringID) {
    TUILabelLocalization* label = contents.Get();
    if (!label) return;
    const std::string shown = isStringID ? TTable::StringFind(text) : text;
    // The colour tag opens before the text and "[-]" ends it. The text itself is not escaped here,
    // so markup inside it takes effect; Fill escapes its arguments beforehand for that reason.
    label->SetStaticString(std::string("[") + ContentsColor + "]" + shown + "[-]");
}

void CommonDialog::SetStringTips(const std::string& text, bool isStringID) {
    TUILabelLocalization* label = labelTips.Get();
    if (!label) return;
    const std::string shown = isStringID ? TTable::StringFind(text) : text;
    label->SetStaticString(std::string("[") + TipsColor + "]" + shown + "[-]");
}

void CommonDialog::SetCloseBtnShow(bool isShow) {
    if (SceneObject* button = closeBtn.Get()) button->SetActive(isShow);
}

void CommonDialog::SetContentLayoutStyle(int style) {
    // Style 0 is the only one that changes anything: it moves the tips to 90 below their parent's
    // origin and sets their font size to 20.
    if (style != 0) return;
    TUILabelLocalization* tips = labelTips.Get();
    if (!tips) return;
    tips->sceneObject()->set_localPosition({0, -90, 0});
    if (UILabel* label = tips->uiLabel.Get()) label->set_fontSize(20);
}

void CommonDialog::SetDimmedAnchor(SceneObject* root) {
    UIWidget* backdrop = dimmed.Get();
    if (!backdrop || !root) return;
    backdrop->SetAnchor(root);
    // The local position is zeroed after anchoring, so the backdrop keeps no offset from its
    // parent.
    backdrop->sceneObject()->set_localPosition({0, 0, 0});
}

// Adds the same amount to each widget, which keeps their order among themselves. The shift
// accumulates: two calls with 10 raise the depths by 20. Inactive widgets are left out, so a
// second button that Fill has hidden keeps its old depth.
void CommonDialog::AddWidgetDepth(int additionalDepth) {
    for (UIWidget* widget : sceneObject()->GetComponentsInChildren<UIWidget>(false))
        widget->set_depth(widget->depth() + additionalDepth);
}

}  // namespace prelude
