#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/json/JsonWriter.h"
#include "framework/ui/CallbackEvent.h"
#include "framework/ui/CommonDialog.h"
#include "toolkit/widgets/UILabel.h"

namespace prelude {

class World;
class TUILoading;

// One answer rule of QA automation: press `button` (1 or 2) of a dialog whose contents ID is `id`,
// or of any dialog when `id` is "*".
struct DialogAnswer {
    std::string id;
    int button = 1;
    friend bool operator==(const DialogAnswer&, const DialogAnswer&) = default;
};

// "ID=1", "ID=2" or "*=N"; anything else fails with a reason that quotes the rule (the caller
// puts the option or file it came from around it).
Result<DialogAnswer> ParseDialogAnswer(std::string_view rule);

// What QA and end-to-end tests see of the launcher's screens, as events of the world's event log:
//   {"event":"dialog","id":ID,"type":TYPE,"text":TEXT,"buttons":[CAPTION...]}  when a common dialog
//       first shows whole: drawn with its captions (from the frame after it was filled) and no
//       longer zooming or fading in; the text without colour codes;
//   {"event":"press","id":ID,"button":N}  whenever a button of a common dialog runs, whoever pressed it;
//   {"event":"status","id":ID,"text":TEXT}  when the loading screen's status line changes;
//   {"event":"progress","percent":N,"size":LINE}  when its percentage or size line changes ("" when
//       no size line shows).
// Each is read late in the frame, after every component has updated and before drawing, so it tells
// what the frame shows (a client recording screenshots takes one at the end of that frame).
//
// Answer rules press a dialog's button in the frame after its dialog event, as a person's tap
// would, through the button itself. A rule naming the dialog's ID wins over "*"; a dialog without
// a matching rule waits for a person.
class DialogAutomation : public Component {
public:
    std::vector<DialogAnswer> answers;

    // On a persistent object of its own, so it watches every scene; one per world.
    static DialogAutomation& Install(World& world, std::vector<DialogAnswer> answers = {});
    static DialogAutomation* Find(World& world);

    // The button a rule presses for a dialog with this contents ID, if any.
    std::optional<int> AnswerFor(const std::string& id) const;

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Watched {
        Ref<CommonDialog> dialog;
        std::int64_t filledFrame = 0;
        std::int64_t pressFrame = -1;  // -1: not yet announced
        int button = 0;                // 0: no rule
        // How it looked when last seen: a dialog still changing is still opening.
        Vec3 scale{};
        float alpha = 0;
        Json shown;  // the dialog event as it last looked, for one that goes before it came to rest
    };
    static Json Describe(CommonDialog& dialog);
    static bool Settled(Watched& watched);
    // Events are wanted or answers were given: otherwise there is nothing to watch for.
    bool Asked() const;

    // A label's text without markup, parsed again only when the label changed.
    struct LabelText {
        const UILabel* seen = nullptr;
        std::uint64_t seenVersion = 0;
        std::string text;
        // Reads the label (none: no text); true when it is another label or has changed since.
        bool Changed(const UILabel* label);
    };

    void ObserveLoadingScreen();
    void Announce(Watched& watched);
    void Press(Watched& watched);

    std::vector<Watched> watched_;
    CallbackSubscribers<CommonDialog*>::Token filledToken_ = 0;
    CallbackSubscribers<CommonDialog*, int>::Token buttonToken_ = 0;

    Ref<TUILoading> screen_;
    std::string statusId_, statusText_;
    std::optional<long> percent_;
    std::string size_;
    LabelText statusLabel_, percentLabel_, sizeLabel_;
};

// Raises boot-road dialogs through the launcher, the way a failing step of the boot road does, so
// QA can look at any boot message, in any language, on any screen, without breaking a server.
// Each dialog waits for the splash to end and the loading screen to exist; its first button retries
// the boot road (ReStart) and its second quits (QuitApplication). The next one is raised once the
// previous dialog is gone and the boot road has been restarted.
class BootDialogPreview : public Component {
public:
    struct Entry {
        std::string contentsID;
        CommonDialogType type = CommonDialogType::ConfirmCancel;
        std::vector<std::string> contentsArgs;
    };
    std::vector<Entry> dialogs;

    static void DescribeFields(auto& f) { f("dialogs", &BootDialogPreview::dialogs); }

    // Dialogs raised so far.
    int raised() const { return raised_; }

protected:
    void Start() override;

private:
    FrameTask Run();
    int raised_ = 0;
};

// {"contentsID": "UI_UPDATE_FILE", "type": "ConfirmCancel" (or its number), "contentsArgs": ["12.50"]}
template <>
struct FieldCodec<BootDialogPreview::Entry> {
    static void Load(BootDialogPreview::Entry& out, const Json& j, LoadContext& ctx);
    static Json Save(const BootDialogPreview::Entry& v, SaveContext& ctx);
};

}  // namespace prelude
