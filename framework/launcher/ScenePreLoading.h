#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"
#include "engine/module/CodeModule.h"
#include "engine/net/HttpRequest.h"
#include "framework/assets/AssetBundleHashData.h"
#include "framework/ui/CommonDialog.h"

namespace prelude {

class Template;

struct StreamingCopyQueue;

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
    // The game module, once a boot road has loaded it; kept for the process.
    static std::shared_ptr<CodeModule> _hotUpdateAss;
    // The module's asset in the bundle "dlls.hotupdate"; its signature is the asset of this name
    // with ".sig" added.
    static constexpr const char* kHotUpdateModule = "GameLogic.so";
    // The quit-only dialog for a module that is not loaded (unsigned, altered, signed by
    // another key, or not runnable in this client).
    static constexpr const char* kModuleRefusedId = "UI_UPDATE_MODULE_INVALID";
    bool isSdkInitSuc = false;
    bool isReciveIosCheckState = true;
    // The write-error dialog the first-run copy has open; none while no such dialog shows.
    Ref<CommonDialog> messageDialog;
    // Boot roads under way; a dialog preview waits until none is, as a failed stage ends its road.
    int bootRoadsRunning = 0;

    static void DescribeFields(auto& f) {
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
        // The shipped bundles the first-run installation copied, for the movie cache.
        std::vector<AssetBundleHashData> copyFile;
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
    // Copies the shipped bundles the bundle folder lacks, appending them to `copyFile`, and merges
    // the snapshots; `installed` stays false when a failure ended the road (with its dialog).
    FrameTask InitStreamingFile(std::function<void()> onCopyStart, std::function<void(int, int)> onCopyProgress,
                                std::vector<AssetBundleHashData>& copyFile, bool& installed);
    // The installation with the loading screen's status and progress; `ended` when it failed.
    FrameTask InstallStreamingFiles(std::vector<AssetBundleHashData>& copyFile, bool& ended);
    // Brings the installed bundles up to the content server's snapshot of that resource version,
    // with the player's consent to the size; then loads the manifest and caches the movies of
    // the bundles copied or downloaded. `ended` when a failure ended the road (with its dialog).
    FrameTask PatchFlow(std::string downloadURL, std::string resourcesVersion, std::vector<AssetBundleHashData>& copyFile, bool& ended);
    // The manifest of the installed bundles, for the asset bundle cache; read from the file again
    // when one was loaded before.
    FrameTask LoadInstalledManifest();
    // The manifest as soon as the installed bundles are complete, so that the version check's and
    // the patch's dialogs and the loading screen have their sounds; nothing when they are not.
    FrameTask LoadInstalledManifestBeforePatch();
    // After a manifest load that gave none: the installed manifest file, when there is one, is
    // removed, so that the next road copies or downloads it again. True when a manifest was to be
    // there (a file, or a snapshot listing it): the road cannot go on without it.
    bool SetAsideUnusableManifest();
    // The patch has replaced files: the bundles opened from them, the manifest's included, close.
    void CloseBundlesReplacedByPatch();
    // The string table of the installed bundles; then the loading screen goes.
    void LoadInstalledStringTable();
    // The interface metadata, then the game module, verified against the build settings' key.
    // False when the road ends here: without a module quietly, with a refused one in its dialog.
    bool LoadDlls();
    // The module is not run: the event with the reason, and the quit-only dialog.
    void RefuseModule(const std::string& reason);
    static void LoadMetadataForAOTAssemblies();
    // Fades out, then loads the login scene, which replaces the boot scene and this launcher.
    FrameTask LoadingNextScene();
    // Covers the screen (unless it is covered already) and lets go of cached templates.
    static FrameTask SceneLoadingStart();
    // Fades the loading effect's cover to opaque in `time` seconds, when there is a loading effect.
    static FrameTask FadeOut(float time);
    void OnInitSuc();
    void ReStart();
    // Reports the log-out, then asks the engine to quit.
    void QuitApplication();
    // A common dialog above the loading screen that only its own buttons dismiss (no back key, no
    // close button); none, with nothing left behind, when the template cannot make one.
    CommonDialog* CreatePopup(const std::string& contentsID, CommonDialogType type, CommonDialogCallback callback1,
                              CommonDialogCallback callback2, const std::vector<std::string>& contentsArgs = {});
    // CreatePopup with the road's retry (ReStart) and quit buttons, which do nothing once this
    // launcher is gone.
    CommonDialog* CreateRetryPopup(const std::string& contentsID);
    // Raises panel and widget depths in a hierarchy; the same as the UI helpers' AddDepth.
    static void AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst);
    void OnAgreementPolicyPopup() { showPolicyPopup = false; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    FrameTask CopyFile(std::function<void()> onCopySuccess, std::function<void()> onCopyEnd, std::shared_ptr<StreamingCopyQueue> copyFile,
                       std::string wwwStreamingAssetsPath);

    Ref<SceneObject> _uiRoot;
    // The popups made so far, so that the next one goes above those still showing.
    std::vector<Ref<CommonDialog>> popups_;
};

}  // namespace prelude
