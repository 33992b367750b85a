#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Document.h"
#include "engine/net/HttpRequest.h"
#include "framework/ui/CommonDialog.h"

namespace prelude {

// The boot scene's one component: starts the framework services and the splash when created, and
// on its first frame walks the boot road in BootSequence.
class ScenePreLoading : public Component {
public:
    Ref<SceneObject> splashPanel;
    Ref<SceneObject> tipsPanel;
    Ref<SceneObject> logoPanel;
    bool splashPlaying = true;
    bool showPolicyPopup = false;
    std::shared_ptr<Template> commonDialogTemplate;
    static ScenePreLoading* Ins;
    bool isSdkInitSuc = false;
    bool isReciveIosCheckState = true;
    // The write-error dialog the first-run copy has open; none while no such dialog shows.
    Ref<CommonDialog> messageDialog;

    static void DescribeFields(FieldList<ScenePreLoading>& f) {
        f("splashPanel", &ScenePreLoading::splashPanel)("tipsPanel", &ScenePreLoading::tipsPanel)(
            "logoPanel", &ScenePreLoading::logoPanel)("commonDialogTemplate", &ScenePreLoading::commonDialogTemplate);
    }

    // The UI root: the object named "UI Root", looked up on first use and cached.
    SceneObject* uiRoot();

    // What one run of the boot road hands from stage to stage.
    struct BootRun {
        bool ended = false;  // a stage ended the road (its dialog, if any, is showing)
        std::string serverStatus;
        std::optional<std::string> notice;
        // For the patch flow: the content server (forced or from the answer) and the resource version.
        std::string downloadURL;
        std::string resourcesVersion;
    };

    FrameTask BootSequence();
    FrameTask ShowSplash();
    // Asks the version server whether this client may play and stores where the servers are.
    FrameTask CheckVersion(BootRun& run);
    // Ends the road with the maintenance notice when the version server said so.
    FrameTask ServerStatusGate(BootRun& run);
    // The store-review check: the other mobile platform's build starts it; the Android road never does.
    FrameTask IosCheckState();
    // Sends a form to the version server and waits, at most 30 s of game time. On an answer
    // `request` holds it; otherwise the failure's dialog (if any) is showing and `request` is none.
    FrameTask PostToVersionServer(std::string url, HttpFields form, HttpRequest& request);
    void OnInitSuc();
    void ReStart();
    // Reports the log-out, then asks the engine to quit.
    void QuitApplication();
    // A common dialog above the loading screen that only its own buttons dismiss (no back key, no
    // close button); none, with nothing left behind, when the template cannot make one.
    CommonDialog* CreatePopup(const std::string& contentsID, CommonDialogType type, CommonDialogCallback callback1,
                              CommonDialogCallback callback2, const std::vector<std::string>& contentsArgs = {});
    // Raises panel and widget depths in a hierarchy; the same as the UI helpers' AddDepth.
    static void AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst);
    void OnAgreementPolicyPopup() { showPolicyPopup = false; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Ref<SceneObject> _uiRoot;
    // The popups made so far, so that the next one goes above those still showing.
    std::vector<Ref<CommonDialog>> popups_;
};

}  // namespace prelude
