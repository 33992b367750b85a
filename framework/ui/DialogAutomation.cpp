/*
 * Watches common dialogs and the loading screen, emits what they show to the world's event log,
 * and presses dialog buttons according to answer rules. Subscriptions made in Awake put each
 * filled dialog on a watch list. LateUpdate then refreshes each unannounced entry until the dialog
 * holds still, announces it and schedules its press, which Update carries out in a later frame.
 * The loading screen is polled instead, and compared with the values last reported. The preview
 * component at the end raises configured dialogs one after another through the launcher, waiting
 * for each to go away before the next.
 */
#include "framework/ui/DialogAutomation.h"

#include <charconv>

#include "engine/core/EventLog.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/TUILoading.h"
#include "toolkit/events/UIInputRouter.h"
#include "toolkit/widgets/UIButton.h"

namespace prelude {

// For example, "A=B=2" gives the ID "A=B" and button 2, while "A=" passes the split but fails the
// button check because nothing follows the sign.
Result<DialogAnswer> ParseDialogAnswer(std::string_view rule) {
    // The last '=' splits, so an ID may itself hold one.
    auto split = rule.rfind('=');
    // A split at 0 means an empty ID, as in "=1", which is refused as well.
    if (split == std::string_view::npos || split == 0) return Error{"", "", "an answer is ID=1, ID=2 or *=N, not '" + std::string(rule) + "'"};
    std::string_view button = rule.substr(split + 1);
    if (button != "1" && button != "2")
        return Error{"", "", "an answer presses button 1 or 2, not '" + std::string(button) + "' (in '" + std::string(rule) + "')"};
    return DialogAnswer{std::string(rule.substr(0, split)), button == "1" ? 1 : 2};
}

// ---- installation ----

DialogAutomation& DialogAutomation::Install(World& world, std::vector<DialogAnswer> answers) {
    // One component serves the world: a second call finds the first and replaces its whole rule
    // list instead of adding to it.
    DialogAutomation* automation = Find(world);
    if (!automation) {
        SceneObject* holder = world.CreateObject("Dialog Automation");
        world.DontDestroyOnLoad(holder);
        automation = holder->AddComponent<DialogAutomation>();
    }
    automation->answers = std::move(answers);
    return *automation;
}

DialogAutomation* DialogAutomation::Find(World& world) { return world.FindObjectOfType<DialogAutomation>(true); }

// An exact ID returns at once, wherever it stands in the list, while "*" is only remembered until
// the walk ends. With the rules *=1 and A=2, "A" gives 2 and "B" gives 1. Among duplicates the
// first one counts.
std::optional<int> DialogAutomation::AnswerFor(const std::string& id) const {
    std::optional<int> any;
    for (const DialogAnswer& answer : answers) {
        if (answer.id == id) return answer.button;
        if (answer.id == "*" && !any) any = answer.button;
    }
    return any;
}

void DialogAutomation::Awake() {
    Ref<DialogAutomation> self = this;
    // The subscriber lists are static and outlive a scene object, so the handlers hold a Ref and
    // test it before touching the component.
    filledToken_ = CommonDialog::onFilled().Add([self](CommonDialog* dialog) {
        if (!self) return;
        const std::int64_t frame = self->world().time().frameCount;
        // Filled again: announced again, as the dialog it has become.
        Watched fresh{dialog, frame};
        // Described already at fill time, so that a dialog gone before the next LateUpdate still
        // has an event to emit.
        fresh.shown = Describe(*dialog);
        // Called for what it stores: the scale and alpha at fill time become the values the next
        // look compares with.
        Settled(fresh);
        for (Watched& w : self->watched_)
            if (w.dialog.Get() == dialog) {
                // Replacing the entry puts pressFrame back to -1 and drops a press still pending
                // from the earlier fill.
                w = fresh;
                return;
            }
        self->watched_.push_back(fresh);
    });
    buttonToken_ = CommonDialog::onButton().Add([self](CommonDialog* dialog, int button) {
        if (!self) return;
        self->world().events().Emit({{"event", "press"}, {"id", dialog->contentsID()}, {"button", button}});
    });
}

void DialogAutomation::OnDestroy() {
    CommonDialog::onFilled().Remove(filledToken_);
    CommonDialog::onButton().Remove(buttonToken_);
}

// ---- each frame ----

bool DialogAutomation::Asked() const { return !answers.empty() || world().events().wanted(); }

// The label's address and draw version together tell whether the cached text still holds. No label
// counts as version 0 with empty text, so going from a label to none is reported as a change once.
bool DialogAutomation::LabelText::Changed(const UILabel* label) {
    const std::uint64_t version = label ? label->drawVersion() : 0;
    if (label == seen && version == seenVersion) return false;
    seen = label;
    seenVersion = version;
    text = label ? label->processedText() : std::string();
    return true;
}

void DialogAutomation::Update() {
    if (answers.empty()) return;
    const std::int64_t frame = world().time().frameCount;
    // Pressing may fill or open another dialog, which lands in the list: walk a copy.
    std::vector<Watched> due;
    for (Watched& w : watched_)
        if (w.pressFrame >= 0 && w.pressFrame <= frame && w.button != 0) {
            due.push_back(w);
            // Cleared on the listed entry before pressing, so one announcement leads to one
            // attempt at most; the copy in due keeps the button number.
            w.button = 0;
        }
    for (Watched& w : due) Press(w);
}

void DialogAutomation::LateUpdate() {
    if (!Asked()) {
        // Entries are dropped unannounced, so a dialog filled while nobody asked is not reported
        // later unless it is filled again. Clearing the screen makes the next observation start
        // afresh.
        watched_.clear();
        screen_ = nullptr;
        return;
    }
    ObserveLoadingScreen();
    const std::int64_t frame = world().time().frameCount;
    // A dialog closed while it still opened (the network dialog, closed by the next download that
    // comes in) was shown all the same: its event comes as it last looked.
    for (const Watched& w : watched_)
        if (!w.dialog && w.pressFrame < 0) world().events().Emit(w.shown);
    // Has to come before the loop below, which dereferences each dialog not yet announced.
    std::erase_if(watched_, [](const Watched& w) { return !w.dialog; });
    for (Watched& w : watched_) {
        // Announced entries stay listed for their press, but are no longer described.
        if (w.pressFrame >= 0) continue;
        w.shown = Describe(*w.dialog);
        // Settled goes first so that it records the look in every frame, including the fill frame.
        // A dialog filled in frame 5 and holding still is announced in frame 6 at the earliest and
        // pressed in frame 7.
        if (Settled(w) && w.filledFrame < frame) Announce(w);
    }
}

// Compares scale and alpha with the previous call's and stores the new ones, so each call moves
// the baseline. Scales of 0.8, 0.9, 1 and 1 on successive looks settle on the fourth. A dialog
// without a root widget counts as opaque. The dialog must still exist.
bool DialogAutomation::Settled(Watched& watched) {
    CommonDialog* dialog = watched.dialog.Get();
    const Vec3 scale = dialog->sceneObject()->localScale();
    const float alpha = dialog->rootWidget() ? dialog->rootWidget()->alpha() : 1.0f;
    const bool same = scale == watched.scale && alpha == watched.alpha;
    watched.scale = scale;
    watched.alpha = alpha;
    return same;
}

// Only buttons active in the hierarchy add a caption, so with the first one hidden the list starts
// with the second one's caption. A missing label reads as an empty string.
Json DialogAutomation::Describe(CommonDialog& dialog) {
    auto shown = [](const Ref<TUILabelLocalization>& label) {
        return label && label->uiLabel ? label->uiLabel->processedText() : std::string();
    };
    auto visible = [](const Ref<UISprite>& button) { return button && button->sceneObject()->activeInHierarchy(); };
    Json buttons = Json::array();
    if (visible(dialog.button01)) buttons.push_back(shown(dialog.buttonText01));
    if (visible(dialog.button02)) buttons.push_back(shown(dialog.buttonText02));
    return {{"event", "dialog"},
            {"id", dialog.contentsID()},
            {"type", CommonDialogTypeName(dialog.type())},
            {"text", shown(dialog.contents)},
            {"buttons", buttons}};
}

void DialogAutomation::Announce(Watched& watched) {
    CommonDialog* dialog = watched.dialog.Get();
    world().events().Emit(watched.shown);
    // Also marks the entry as announced, since -1 stands for not yet. LateUpdate runs after this
    // frame's Update, so the next frame is the first that can press.
    watched.pressFrame = world().time().frameCount + 1;
    // The rule is chosen here, once; rules installed afterwards do not affect a dialog already
    // announced.
    watched.button = AnswerFor(dialog->contentsID()).value_or(0);
}

void DialogAutomation::Press(Watched& watched) {
    CommonDialog* dialog = watched.dialog.Get();
    // An earlier press in the same Update may have closed this dialog.
    if (!dialog) return;
    const Ref<UISprite>& sprite = watched.button == 1 ? dialog->button01 : dialog->button02;
    if (!sprite || !sprite->sceneObject()->activeInHierarchy()) {
        Log::Warning("--answer " + dialog->contentsID() + "=" + std::to_string(watched.button) + ": the dialog shows no button " +
                     std::to_string(watched.button) + "; it waits");
        return;
    }
    Log::Info("Answering " + dialog->contentsID() + " with button " + std::to_string(watched.button));
    // Through the button, as a tap: a disabled button stays unpressed, as it would for a person,
    // and whatever else is on the button (its click sound) hears the tap too.
    if (sprite->sceneObject()->GetComponent<UIButton>()) {
        UIInputRouter::Send(sprite->sceneObject(), [](UIEventReceiver& receiver) { receiver.OnClick(); });
        // Returning here keeps the button's callback from being run a second time by the direct
        // call below.
        return;
    }
    if (watched.button == 1) dialog->RunButton01Callback();
    else dialog->RunButton02Callback();
}

void DialogAutomation::ObserveLoadingScreen() {
    TUILoading* screen = TUILoading::CheckInstance() ? TUILoading::current() : nullptr;
    if (screen != screen_.Get()) {
        // A new screen starts from nothing shown.
        screen_ = screen;
        statusId_.clear();
        statusText_.clear();
        percent_.reset();
        size_.clear();
        // With the remembered values emptied, the new screen's first status and percentage are
        // reported even if they equal the old screen's.
        statusLabel_ = percentLabel_ = sizeLabel_ = {};
    }
    if (!screen) return;
    EventLog& events = world().events();

    // Labels are read again only when they changed: parsing their markup every frame would cost
    // a still screen its text's worth of allocations.
    if (TUILabelLocalization* status = screen->downloadStatusUILabel.Get()) {
        statusLabel_.Changed(status->uiLabel.Get());
        // The text is compared too, so the same ID with new arguments or in another language gives
        // a new event. A status without an ID is not reported.
        if (!status->stringID.empty() && (status->stringID != statusId_ || statusLabel_.text != statusText_)) {
            statusId_ = status->stringID;
            statusText_ = statusLabel_.text;
            events.Emit({{"event", "status"}, {"id", statusId_}, {"text", statusText_}});
        }
    }

    std::optional<long> percent;
    if (TUILabelLocalization* label = screen->percentLabel.Get(); label && label->uiLabel) {
        percentLabel_.Changed(label->uiLabel.Get());
        const std::string& text = percentLabel_.text;
        long value = 0;
        // Reads the leading number and ignores what follows, so "45%" gives 45; text that doesn't
        // start with a number leaves percent empty.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end != text.data()) percent = value;
    }
    UILabel* line = screen->loadingStatusLabel.Get();
    // A hidden line is passed as no label, which turns the size into "".
    sizeLabel_.Changed(line && line->sceneObject()->activeInHierarchy() ? line : nullptr);
    const std::string& size = sizeLabel_.text;
    // A hidden percentage (store review) is not progress to report.
    if (percent && (percent != percent_ || size != size_)) {
        // Both are stored only when an event goes out, so a size that changes while no percentage
        // shows is reported with the next percentage.
        percent_ = percent;
        size_ = size;
        events.Emit({{"event", "progress"}, {"percent", *percent}, {"size", size}});
    }
}

// ---- boot dialog preview ----

void FieldCodec<BootDialogPreview::Entry>::Load(BootDialogPreview::Entry& out, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("a preview dialog is {\"contentsID\": ..., \"type\": ..., \"contentsArgs\": [...]}");
    // Keys left out keep the defaults: no ID, ConfirmCancel and no arguments.
    out = {};
    if (auto it = j.find("contentsID"); it != j.end()) FieldCodec<std::string>::Load(out.contentsID, *it, ctx);
    if (auto it = j.find("type"); it != j.end()) {
        bool known = false;
        if (it->is_string()) {
            // Names must match exactly, including case; an integer is cast directly, so 4 means
            // YesNo.
            for (const auto& member : EnumMembers(CommonDialogType{}))
                if (member.name == it->get<std::string>()) {
                    out.type = member.value;
                    known = true;
                }
        } else if (it->is_number_integer()) {
            out.type = static_cast<CommonDialogType>(it->get<std::int32_t>());
            known = true;
        }
        if (!known) ctx.Fail("\"type\" is a dialog type name (Confirm, ConfirmCancel, ...) or its number");
    }
    if (auto it = j.find("contentsArgs"); it != j.end()) FieldCodec<std::vector<std::string>>::Load(out.contentsArgs, *it, ctx);
}

Json FieldCodec<BootDialogPreview::Entry>::Save(const BootDialogPreview::Entry& v, SaveContext&) {
    return Json{{"contentsID", v.contentsID}, {"type", CommonDialogTypeName(v.type)}, {"contentsArgs", v.contentsArgs}};
}

void BootDialogPreview::Start() { StartTask(Run(), "BootDialogPreview"); }

FrameTask BootDialogPreview::Run() {
    for (const Entry& entry : dialogs) {
        // Where a failing step would raise it: after the splash, over the loading screen, once the
        // road it would have ended has stopped.
        while (!(ScenePreLoading::Ins && !ScenePreLoading::Ins->splashPlaying && ScenePreLoading::Ins->bootRoadsRunning == 0))
            co_await WaitNextFrame{};
        // The button handlers may run after the launcher is gone, so they capture a Ref and check
        // it.
        Ref<ScenePreLoading> launcher = ScenePreLoading::Ins;
        auto retry = [launcher] {
            if (launcher) launcher->ReStart();
        };
        auto quit = [launcher] {
            if (launcher) launcher->QuitApplication();
        };
        Ref<CommonDialog> dialog = launcher->CreatePopup(entry.contentsID, entry.type, retry, quit, entry.contentsArgs);
        // A popup that can't be created ends the whole preview; the entries after it are not
        // raised.
        if (!dialog) co_return;
        // Counted before waiting for the dialog to go, so the number includes the one on screen.
        ++raised_;
        while (dialog) co_await WaitNextFrame{};
    }
}

}  // namespace prelude
