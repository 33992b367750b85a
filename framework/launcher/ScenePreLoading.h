#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Document.h"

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

    static void DescribeFields(FieldList<ScenePreLoading>& f) {
        f("splashPanel", &ScenePreLoading::splashPanel)("tipsPanel", &ScenePreLoading::tipsPanel)(
            "logoPanel", &ScenePreLoading::logoPanel)("commonDialogTemplate", &ScenePreLoading::commonDialogTemplate);
    }

    // The UI root: the object named "UI Root", looked up on first use and cached.
    SceneObject* uiRoot();

    FrameTask BootSequence();
    FrameTask ShowSplash();
    void OnInitSuc();
    void ReStart();
    void QuitApplication();
    // Raises panel and widget depths in a hierarchy; the same as the UI helpers' AddDepth.
    static void AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst);
    void OnAgreementPolicyPopup() { showPolicyPopup = false; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Ref<SceneObject> _uiRoot;
};

}  // namespace prelude
