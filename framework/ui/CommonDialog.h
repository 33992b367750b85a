#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/StaticState.h"
#include "framework/data/TJsonHelper.h"
#include "framework/localization/TUILabelLocalization.h"
#include "framework/ui/CallbackEvent.h"
#include "framework/ui/UIDialog_Main.h"
#include "toolkit/widgets/UISprite.h"

namespace prelude {

// Which buttons a common dialog shows and what they say. Stored in templates and passed by the
// game module as numbers: append only.
enum class CommonDialogType : std::int32_t { Confirm = 0, Yes = 1, Quit = 2, Begin = 3, YesNo = 4, ConfirmCancel = 5 };

constexpr auto EnumMembers(CommonDialogType) {
    return std::to_array<EnumMember<CommonDialogType>>({{CommonDialogType::Confirm, "Confirm"},
                                                        {CommonDialogType::Yes, "Yes"},
                                                        {CommonDialogType::Quit, "Quit"},
                                                        {CommonDialogType::Begin, "Begin"},
                                                        {CommonDialogType::YesNo, "YesNo"},
                                                        {CommonDialogType::ConfirmCancel, "ConfirmCancel"}});
}

// The value's name, or its number for a value outside the list.
std::string CommonDialogTypeName(CommonDialogType type);

using CommonDialogCallback = std::function<void()>;

// The one general message box: a title, a content text by string ID with optional arguments, an
// optional tips line, one or two buttons whose captions follow from the type, an optional close
// button and a dimmed backdrop. The template supplies every label, button and the backdrop; this
// component fills them and runs the buttons.
class CommonDialog : public UIDialog_Main {
public:
    static constexpr const char* ContentsColor = "3c3c3c";
    static constexpr const char* TipsColor = "5c5c5f";

    Ref<TUILabelLocalization> title;
    Ref<TUILabelLocalization> contents;
    Ref<TUILabelLocalization> labelTips;
    Ref<UISprite> button01;
    Ref<UISprite> button02;
    Ref<SceneObject> closeBtn;
    Ref<TUILabelLocalization> buttonText01;
    Ref<TUILabelLocalization> buttonText02;
    CommonDialogCallback button1Callback;
    CommonDialogCallback button2Callback;
    CommonDialogCallback closeCallback;
    // Whether a button that has a callback also closes the dialog; one without always closes it.
    bool isClickClose = false;
    Ref<UIWidget> dimmed;

    static void DescribeFields(FieldList<CommonDialog>& f);

    // Raised at the end of every fill, and when either button is run (with 1 or 2), before the
    // button's callback: what QA automation and analytics observe without touching templates.
    static CallbackSubscribers<CommonDialog*>& onFilled() { return onFilledEvent; }
    static CallbackSubscribers<CommonDialog*, int>& onButton() { return onButtonEvent; }

    // Left for other components to read; nothing here assigns it.
    Color CostLabelColor() const { return costLabelColor_; }
    // The string ID and type of the last fill ("" and Confirm before the first).
    const std::string& contentsID() const { return contentsID_; }
    CommonDialogType type() const { return type_; }

    void InitCommonDialog(const std::string& contentsID, CommonDialogType type, CommonDialogCallback callback1,
                          CommonDialogCallback callback2, const std::vector<std::string>& contentsArgs = {});
    void InitCommonDialog(const std::string& contentsID, CommonDialogType type, CommonDialogCallback callback1,
                          CommonDialogCallback callback2, CommonDialogCallback closeCb, bool isClickClose,
                          const std::vector<std::string>& contentsArgs = {});
    // `tips` is shown as it is, not looked up.
    void InitCommonDialog(const std::string& contentsID, const std::string& tips, CommonDialogType type,
                          CommonDialogCallback callback1, CommonDialogCallback callback2, CommonDialogCallback closeCb,
                          bool isClickClose, const std::vector<std::string>& contentsArgs = {});

    // The click handlers the template binds the two buttons to.
    void RunButton01Callback();
    void RunButton02Callback();

    // The base close, then the close callback, which runs at most once per fill.
    void Close() override;
    void OnClose() {}

    void SetStringIDButton01(const std::string& id);
    void SetStringIDButton02(const std::string& id);
    void SetStringIDTitle(const std::string& id);
    void SetStringTitle(const std::string& text);
    // Wrapped in the content colour; a literal text stays as it is when the language changes.
    void SetStringContents(const std::string& text, bool isStringID);
    void SetStringTips(const std::string& text, bool isStringID);
    void SetCloseBtnShow(bool isShow);
    // Style 0 puts the tips line under the content in a smaller font; other styles change nothing.
    void SetContentLayoutStyle(int style);
    // Stretches the backdrop over that root.
    void SetDimmedAnchor(SceneObject* root);
    // For dialogs placed above a screen the dialog stack does not manage.
    void AddWidgetDepth(int additionalDepth);

private:
    void Fill(const std::string& contentsID, const std::string* tips, CommonDialogType type, CommonDialogCallback callback1,
              CommonDialogCallback callback2, CommonDialogCallback closeCb, bool clickClose,
              const std::vector<std::string>& contentsArgs);
    void RunButton(int button);
    void PlaceButtonsFor(CommonDialogType type);

    static CallbackEvent<CommonDialog*> onFilledEvent;
    static CallbackEvent<CommonDialog*, int> onButtonEvent;
    static const StaticReset resetClassState;

    Color costLabelColor_{0, 0, 0, 0};
    std::string contentsID_;
    CommonDialogType type_ = CommonDialogType::Confirm;
    // Set once the dialog has begun to close: a second tap during the hide animation must not run
    // a button's callback again (two taps on "retry" would start two boot roads).
    bool buttonsDone_ = false;
};

}  // namespace prelude
