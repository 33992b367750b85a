#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"
#include "framework/localization/TUILabelLocalization.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UIProgressBar.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude {

// The full-screen loading screen: background picture, a bar for loading and one for downloading,
// percentage, download size, status, tip, screen caption and a short story board with skip and
// replay. One exists at a time; it is made from its template on first use, survives scene
// changes, and is destroyed when hidden. The boot road drives it while it installs and patches;
// the game module shows it again between its scenes.
class TUILoading : public Component {
public:
    // Stored in save data and passed by the game module as numbers: append only.
    enum class Type : std::int32_t { PreLoading = 0, CharacterLoading = 1, Lobby = 2, Ingame = 3, MaxLevelTutorial = 4 };
    enum class eStoryType : std::int32_t { Step01 = 0, Step02 = 1, Step03 = 2, Step04 = 3, Step05 = 4, EndStep = 4 };

    static constexpr const char* templatePath = "UI/OutGame/Common/ui_loading_scene";
    // The background of the boot form, packed into the application rather than a bundle: the
    // bundles are not installed yet when it first shows.
    static constexpr const char* defaultTexturePath = "Textures/loading_common_01";

    // ---- filled by the template ----
    Ref<SceneObject> uiRoot;
    Ref<UIProgressBar> loadingBar;
    Ref<UIProgressBar> downloadBar;
    Ref<TUILabelLocalization> downloadStatusUILabel;
    Ref<UILabel> loadingStatusLabel;
    Ref<TUILabelLocalization> percentLabel;
    Ref<TUILabelLocalization> screenLabel;
    Ref<TUILabelLocalization> labelTip;
    Ref<SceneObject> tipsPanel;
    Ref<UIWidget> dialogBase;
    Ref<SceneObject> loadingSceneUIRoot;
    Ref<UITexture> bgUITexture;
    Ref<SceneObject> rootDownLoading;
    Ref<SceneObject> storyObjectRoot;
    Ref<SceneObject> loadingTipRoot;
    Ref<SceneObject> btnSkip;
    Ref<SceneObject> btnReplay;
    Ref<UILabel> storyMentLabel;
    std::vector<std::string> bgCharacterLoadingTextureNames;
    int toolTipCount = 10;
    Ref<SceneObject> loadingEffect;
    Ref<SceneObject> progressInfoPanel;

    // ---- fixed data ----
    const std::string toolTipIDFormat = "UI_LOADING_TOOLTIP_{0}";
    const std::string loadTexturePath = "bundle_1/ui.loading_texture/";
    const std::string loadTextureOuthamePath = "bundle_1/ui.loading_outgame_texture/";
    const std::vector<std::string> battleCommonLoading{
        "loading_common_01", "loading_common_02", "loading_common_03", "bg_common_020", "bg_common_021",
        "bg_common_022",     "bg_common_023",     "bg_common_024",     "bg_common_025", "bg_common_026",
        "bg_common_027",     "bg_common_028",     "bg_common_029"};
    const std::vector<std::string> specialLoading{"bg_common_024", "bg_common_025", "bg_common_026",
                                                  "bg_common_027", "bg_common_028", "bg_common_029"};
    const std::vector<std::string> specialLoadingTips{"UI_LOADING_AWAKING_1", "UI_LOADING_AWAKING_2",
                                                      "UI_LOADING_AWAKING_3", "UI_LOADING_AWAKING_4",
                                                      "UI_LOADING_AWAKING_5", "UI_LOADING_AWAKING_6"};

    // ---- run-time state ----
    Ref<SceneObject> loadingBarObj;
    Ref<SceneObject> downloadBarObj;
    Vec3 posEffectStart{};
    Vec3 posEffectEnd{};
    Vec3 posEffectCurrent{};
    float distanceEffectX = 0;
    eStoryType storyType = eStoryType::Step01;
    int specialTipsIndex = -1;
    Ref<SceneObject> bgDownloadingObject;

    static Ref<TUILoading> _current;
    static Type currentLoadingType;
    // Server ticks of the last lobby loading start.
    static std::int64_t startTime;

    // Where background keys ("bundle_1/ui.loading_texture/bg_common_020") are loaded from: the
    // asset bundle cache. Without a source, or when it answers none, the background stays as it
    // was, as for any key the cache cannot supply.
    using AssetSource = std::function<std::shared_ptr<Resource>(const std::string& key)>;
    static AssetSource assetSource;
    // Uniform whole numbers in [minInclusive, maxExclusive), for the background and tip choices.
    using RandomRange = std::function<int(int minInclusive, int maxExclusive)>;
    static RandomRange randomRange;

    static void DescribeFields(FieldList<TUILoading>& f);

    // The screen, made from its template when there is none; none, with an error log, when the
    // template is missing or has no loading screen on it.
    static TUILoading* current();
    // Never makes one.
    static bool CheckInstance();
    // Starts reading, on other threads, what the screen's making and its first Init would
    // otherwise read in the middle of their frame (its template, and the packed boot background, a
    // large picture): the boot road asks for it while the splash plays, so the screen shows at
    // once and the frame stays short.
    static void Preload(Resources& resources);
    // Showing prepares the screen for that kind of loading; hiding destroys it.
    static void ShowUI(bool isShow, Type type, const std::string& param);

    // `from` is the progress mark passed on: 1 lets the store-review mode hide the progress.
    void Init(Type type, const std::string& param, int from);
    // `mark` 1: the progress of work the store review must not see (first-run copying).
    void UpdateProgress(float value, int mark);
    // The download counters in megabytes; a total of zero shows 0%.
    void UpdateDownloadProgress(float downloadedMB, float totalMB);
    void UpdateDownloadStatus(const std::string& id);
    float GetLoadingProgressValue() const;
    void SetLoadingStatus(const std::string& text) {}
    void SetDownLoading(bool start);
    SceneObject* GetStoryObject(const std::string& fileName);
    void ShowTip();
    void ShowTip(const std::string& id);
    void HideTip();
    void SetScreenLabel(const std::string& id);
    void ClearScreenLabel();
    void OnClickSkip();
    void OnClickRePlay();
    void OnStorBoardEvent(const std::string& eventName);
    void SetDefaultTexture();
    SceneObject* GetProgressInfoPanel() const { return progressInfoPanel.Get(); }

    // The background key the last Init asked for ("" for the packed boot background).
    const std::string& backgroundKey() const { return backgroundKey_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ComputeMarkerTrack(UIProgressBar* bar);
    void LoadBackground(const std::string& key);
    void ShowPackedBackground();
    void ActivateStoryCaption();
    void RefreshStoryButtons();
    void AdvanceStory();
    static int Random(int minInclusive, int maxExclusive);

    // The values a progress label was last given and the label's version then: the text is
    // formatted again only when the values change or something else wrote the label.
    struct ShownValues {
        std::uint64_t labelVersion = 0;
        float first = 0, second = 0;
        // Whether the label still shows these values; they are remembered either way.
        bool Still(const UILabel* label, float a, float b);
        void Remember(const UILabel* label);
    };

    std::string backgroundKey_;
    ShownValues percentShown_, sizeShown_;
    static const StaticReset resetClassState;
};

}  // namespace prelude
