#include "framework/ui/TUILoading.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Document.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/datetime/DateTime.h"
#include "engine/image/Texture.h"
#include "engine/text/CompositeFormat.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/net/CommonCode.h"
#include "framework/net/TServerTime.h"
#include "framework/services/GamePlayLog.h"
#include "framework/ui/TUIHelperMain.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/tweeners/Tweeners.h"

namespace prelude {

Ref<TUILoading> TUILoading::_current;
TUILoading::Type TUILoading::currentLoadingType = TUILoading::Type::PreLoading;
std::int64_t TUILoading::startTime = 0;
namespace {
std::shared_ptr<Resource> FromBundleCache(const std::string& key) { return AssetBundleCache::Instance()->Get(key, true); }
}  // namespace

TUILoading::AssetSource TUILoading::assetSource = FromBundleCache;
TUILoading::RandomRange TUILoading::randomRange;

// Repeats the initial values of the statics above; a static added there needs its line here too,
// or its value survives a reset.
const StaticReset TUILoading::resetClassState([] {
    _current = nullptr;
    currentLoadingType = Type::PreLoading;
    startTime = 0;
    assetSource = FromBundleCache;
    randomRange = nullptr;
});

void TUILoading::DescribeFields(FieldList<TUILoading>& f) {
    f("uiRoot", &TUILoading::uiRoot)("loadingBar", &TUILoading::loadingBar)("downloadBar", &TUILoading::downloadBar)(
        "downloadStatusUILabel", &TUILoading::downloadStatusUILabel)("loadingStatusLabel", &TUILoading::loadingStatusLabel)(
        "percentLabel", &TUILoading::percentLabel)("screenLabel", &TUILoading::screenLabel)("labelTip", &TUILoading::labelTip)(
        "tipsPanel", &TUILoading::tipsPanel)("dialogBase", &TUILoading::dialogBase)(
        "loadingSceneUIRoot", &TUILoading::loadingSceneUIRoot)("bgUITexture", &TUILoading::bgUITexture)(
        "rootDownLoading", &TUILoading::rootDownLoading)("storyObjectRoot", &TUILoading::storyObjectRoot)(
        "loadingTipRoot", &TUILoading::loadingTipRoot)("btnSkip", &TUILoading::btnSkip)("btnReplay", &TUILoading::btnReplay)(
        "storyMentLabel", &TUILoading::storyMentLabel)("bgCharacterLoadingTextureNames", &TUILoading::bgCharacterLoadingTextureNames)(
        "toolTipCount", &TUILoading::toolTipCount)("loadingEffect", &TUILoading::loadingEffect)(
        "progressInfoPanel", &TUILoading::progressInfoPanel);
}

// ---- the one instance ----

TUILoading* TUILoading::current() {
    if (_current) return _current.Get();
    std::shared_ptr<Template> source = PrefabLoader::Load(templatePath);
    if (!source) {
        Log::Error(std::string("TUILoading: the loading screen template ") + templatePath + " is missing");
        return nullptr;
    }
    SceneObject* object = source->Instantiate(nullptr);
    if (!object) return nullptr;
    World& world = object->world();
    TUILoading* loading = object->GetComponent<TUILoading>();
    if (!loading) {
        // Checked before _current is set, so a template without the component leaves no object
        // behind and the next call tries again from the start.
        world.DestroyImmediate(object);
        Log::Error(std::string("TUILoading: the template ") + templatePath + " has no TUILoading on its root");
        return nullptr;
    }
    world.DontDestroyOnLoad(object);
    _current = loading;
    object->SetParent(nullptr);
    return loading;
}

bool TUILoading::CheckInstance() { return bool(_current); }

void TUILoading::Preload(Resources& resources) {
    resources.Preload<Template>(templatePath);
    resources.Preload<Texture>(defaultTexturePath);
}

// The hiding call uses its own `type`, not currentLoadingType, to decide whether the lobby time is
// logged, so a caller must pass Lobby both when showing and when hiding.
void TUILoading::ShowUI(bool isShow, Type type, const std::string& param) {
    if (isShow) {
        if (TUILoading* loading = current()) loading->Init(type, param, 0);
        if (type == Type::Lobby) startTime = TServerTime::ToServerTicks(DateTime::Now());
        return;
    }
    // With no screen to hide nothing else happens either: no prefab clearing and no lobby log.
    if (!CheckInstance()) return;
    if (SceneObject* object = _current->sceneObject()) {
        // Destroy only takes effect at the end of the frame; switching the object off makes the
        // screen vanish at once.
        object->SetActive(false);
        object->world().Destroy(object);
    }
    // Emptied now rather than in OnDestroy, so that showing again in the same frame builds a new
    // screen instead of reusing the one being destroyed.
    _current = nullptr;
    PrefabLoader::Clear();
    if (type == Type::Lobby) GamePlayLog::Mainscr(startTime);
}

// ---- lifecycle ----

void TUILoading::Awake() {
    if (TUIHelperMain::IsWideScreen())
        if (SceneObject* root = uiRoot.Get())
            if (auto* scaling = root->GetComponent<UIRoot>()) {
                scaling->fitHeight = true;
                scaling->fitWidth = false;
            }
    if (rootDownLoading) rootDownLoading->SetActive(false);
    if (UILabel* label = loadingStatusLabel.Get()) {
        label->set_text("");
        label->sceneObject()->SetActive(false);
    }
    // Init switches between the two bars through these references; while they are empty it leaves
    // the bars' visibility alone.
    if (loadingBar) loadingBarObj = loadingBar->sceneObject();
    if (downloadBar) downloadBarObj = downloadBar->sceneObject();
    // Only the visible text: a tip the template names still shows from the label's first frame.
    if (TUILabelLocalization* tip = labelTip.Get())
        if (UILabel* label = tip->uiLabel.Get()) label->set_text("");
    ClearScreenLabel();
    if (bgUITexture) bgUITexture->sceneObject()->SetActive(false);
    // Out of the way of whatever else is at the origin; the root draws its own screen wherever it is.
    if (loadingSceneUIRoot) loadingSceneUIRoot->set_localPosition({10000, 10000, 0});
}

void TUILoading::OnDestroy() {
    if (SceneObject* picture = bgDownloadingObject.Get()) picture->world().Destroy(picture);
    bgDownloadingObject = nullptr;
    // A screen hidden by ShowUI may be destroyed after its successor was made. The comparison
    // keeps the old one from clearing the reference to the new one.
    if (_current.Get() == this) _current = nullptr;
}

// ---- preparing for a kind of loading ----

int TUILoading::Random(int minInclusive, int maxExclusive) {
    // An empty or reversed range yields its lower bound, so a caller that indexes a list must make
    // sure the list is not empty.
    if (maxExclusive <= minInclusive) return minInclusive;
    // The result is often used as an index, so a replaced source is held to the range: for [0, 13)
    // an answer of 13 becomes 12.
    if (randomRange) return std::clamp(randomRange(minInclusive, maxExclusive), minInclusive, maxExclusive - 1);
    // Seeded once and then shared by later calls. The distribution includes both of its ends,
    // hence the minus one.
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(generator);
}

// Order matters here: the special tip is dropped first so that one from an earlier battle cannot
// stick, and progress is set last, after the marker track has been measured for the bar now in
// use.
void TUILoading::Init(Type type, const std::string& param, int from) {
    specialTipsIndex = -1;
    currentLoadingType = type;
    if (bgUITexture) bgUITexture->sceneObject()->SetActive(true);

    if (type == Type::PreLoading) {
        if (loadingBarObj) loadingBarObj->SetActive(false);
        if (downloadBarObj) downloadBarObj->SetActive(true);
        ComputeMarkerTrack(downloadBar.Get());
        SetDownLoading(true);
        ShowPackedBackground();
    } else {
        if (loadingBarObj) loadingBarObj->SetActive(true);
        if (downloadBarObj) downloadBarObj->SetActive(false);
        ComputeMarkerTrack(loadingBar.Get());
        switch (type) {
            case Type::CharacterLoading: {
                // The template must list at least one; without any the background stays.
                if (bgCharacterLoadingTextureNames.empty()) {
                    Log::Error("TUILoading: bgCharacterLoadingTextureNames is empty");
                    break;
                }
                const int count = int(bgCharacterLoadingTextureNames.size());
                LoadBackground(loadTexturePath + bgCharacterLoadingTextureNames[Random(0, count)]);
                break;
            }
            case Type::Lobby:
                LoadBackground(loadTextureOuthamePath + "loading_" + param);
                break;
            case Type::Ingame:
                if (param.empty()) {
                    const std::string& name = battleCommonLoading[Random(0, int(battleCommonLoading.size()))];
                    auto special = std::find(specialLoading.begin(), specialLoading.end(), name);
                    // The position in specialLoading is also the position in specialLoadingTips,
                    // so both lists must keep the same order and length. For example,
                    // bg_common_026 has index 2 and brings up UI_LOADING_AWAKING_3;
                    // loading_common_01 is not listed and gives -1, an ordinary tip.
                    specialTipsIndex = special == specialLoading.end() ? -1 : int(special - specialLoading.begin());
                    LoadBackground(loadTexturePath + name);
                } else {
                    // A named picture leaves specialTipsIndex at -1, so ordinary tips are shown
                    // with it.
                    LoadBackground(loadTexturePath + "loading_" + param);
                }
                break;
            case Type::MaxLevelTutorial:
                // Here `param` is already the complete key; no folder or prefix is added.
                LoadBackground(param);
                break;
            default:
                break;
        }
    }
    UpdateProgress(0, from);
}

// Takes the bar's position as the middle of its foreground. At x = 0 with a width of 400 the track
// runs from -200 to 200 and distanceEffectX is 400. Without a foreground widget the width is 0 and
// the marker stays at the bar's position; without a bar the earlier track is kept.
void TUILoading::ComputeMarkerTrack(UIProgressBar* bar) {
    if (!bar) return;
    Vec3 p = bar->sceneObject()->localPosition();
    int w = bar->foregroundWidget ? bar->foregroundWidget->width() : 0;
    int h = w / 2;
    posEffectStart = {p.x - float(h), p.y, p.z};
    posEffectEnd = {posEffectStart.x + float(w), p.y, p.z};
    distanceEffectX = posEffectEnd.x - posEffectStart.x;
    posEffectCurrent = posEffectStart;
}

void TUILoading::LoadBackground(const std::string& key) {
    // Recorded before the checks, so backgroundKey() tells what was asked for even when no picture
    // could be loaded.
    backgroundKey_ = key;
    if (!bgUITexture || !assetSource) return;
    TUIHelperMain::LoadTexture(bgUITexture.Get(), assetSource(key));
}

void TUILoading::ShowPackedBackground() {
    // An empty key marks the packed picture as the one asked for, even if loading it fails below.
    backgroundKey_.clear();
    if (!bgUITexture) return;
    auto texture = world().resources().Load<Texture>(defaultTexturePath);
    if (!texture) {
        Log::Error(std::string("TUILoading: the packed background ") + defaultTexturePath + " is missing");
        return;
    }
    bgUITexture->set_mainTexture(std::move(texture));
}

void TUILoading::SetDefaultTexture() {
    ShowPackedBackground();
    if (bgUITexture) bgUITexture->sceneObject()->SetActive(true);
}

// Only rootDownLoading follows `start`; with either value the background widget is enabled and a
// separate download picture is removed.
void TUILoading::SetDownLoading(bool start) {
    if (bgUITexture) bgUITexture->set_enabled(true);
    if (SceneObject* picture = bgDownloadingObject.Get()) picture->world().Destroy(picture);
    bgDownloadingObject = nullptr;
    if (rootDownLoading) rootDownLoading->SetActive(start);
}

// The object is made without a parent and no reference is kept here, so placing it and removing it
// are left to the caller.
SceneObject* TUILoading::GetStoryObject(const std::string& fileName) {
    return PrefabLoader::Instantiate("UI/Texture/" + fileName, static_cast<SceneObject*>(nullptr));
}

// ---- progress ----

bool TUILoading::ShownValues::Still(const UILabel* label, float a, float b) {
    const bool same = label && label->drawVersion() == labelVersion && a == first && b == second;
    first = a, second = b;
    return same;
}

void TUILoading::ShownValues::Remember(const UILabel* label) { labelVersion = label ? label->drawVersion() : 0; }

void TUILoading::UpdateProgress(float value, int mark) {
    if (mark == 1 && CommonCode::IosCheck()) {
        if (loadingBar) loadingBar->set_value(0);
        if (percentLabel) percentLabel->SetStaticString("");
        return;
    }
    // The bars clamp what they are given; the marker and the percentage show what the bars show.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (loadingBar) loadingBar->set_value(value);
    if (downloadBar) downloadBar->set_value(value);
    if (SceneObject* marker = loadingEffect.Get(); marker && marker->activeInHierarchy()) {
        posEffectCurrent.x = posEffectStart.x + distanceEffectX * value;
        marker->set_localPosition(posEffectCurrent);
    }
    if (percentLabel) {
        // Single precision, as the value arrives: 0.999 shows 99%, and only a full 1 shows 100%.
        const long shown = static_cast<long>(std::floor(value * 100.0f));
        if (!percentShown_.Still(percentLabel->uiLabel.Get(), float(shown), 0)) {
            percentLabel->SetStaticString(std::to_string(shown) + "%");
            percentShown_.Remember(percentLabel->uiLabel.Get());
        }
    }
}

void TUILoading::UpdateDownloadProgress(float downloadedMB, float totalMB) {
    // Nothing to download yet reads as nothing done, not as a division by zero.
    UpdateProgress(totalMB > 0 ? downloadedMB / totalMB : 0.0f, 0);
    if (UILabel* label = loadingStatusLabel.Get()) {
        label->sceneObject()->SetActive(true);
        if (!sizeShown_.Still(label, downloadedMB, totalMB)) {
            label->set_text(FormatComposite("{0:0.0} MB / {1:0.0} MB", {downloadedMB, totalMB}));
            sizeShown_.Remember(label);
        }
    }
}

void TUILoading::UpdateDownloadStatus(const std::string& id) {
    if (downloadStatusUILabel) downloadStatusUILabel->UpdateLocale(id);
}

// Reads the loading bar even while the download bar is the visible one; UpdateProgress normally
// gives both the same value.
float TUILoading::GetLoadingProgressValue() const { return loadingBar ? loadingBar->value() : 0.0f; }

// ---- tips and caption ----

void TUILoading::ShowTip() {
    ShowTip(FormatComposite(toolTipIDFormat, {Random(1, toolTipCount)}));
}

void TUILoading::ShowTip(const std::string& id) {
    if (tipsPanel) tipsPanel->SetActive(true);
    TUILabelLocalization* tip = labelTip.Get();
    if (!tip) return;
    // While a special background is chosen its tip replaces whatever id the caller passed, until
    // the next Init resets the index.
    const bool special = specialTipsIndex >= 0 && specialTipsIndex < int(specialLoadingTips.size());
    tip->UpdateLocale(special ? specialLoadingTips[specialTipsIndex] : id);
}

void TUILoading::HideTip() {
    if (tipsPanel) tipsPanel->SetActive(false);
}

void TUILoading::SetScreenLabel(const std::string& id) {
    if (!screenLabel) return;
    if (id.empty()) {
        ClearScreenLabel();
        return;
    }
    screenLabel->UpdateLocale(id);
}

void TUILoading::ClearScreenLabel() {
    TUILabelLocalization* caption = screenLabel.Get();
    if (!caption) return;
    // The id goes as well as the text, unlike the tip in Awake, where the id is kept so that the
    // label can still show it.
    caption->stringID.clear();
    if (UILabel* label = caption->uiLabel.Get()) label->set_text("");
}

// ---- story board ----

void TUILoading::ActivateStoryCaption() {
    UILabel* caption = storyMentLabel.Get();
    // A caption that is already on is left alone, so repeated events do not restart its fade.
    if (!caption || caption->sceneObject()->activeSelf()) return;
    if (auto* fade = caption->sceneObject()->GetComponent<TweenAlpha>()) {
        // Rewound before the object is switched on, so the caption does not appear with the alpha
        // of an earlier run.
        fade->ResetToBeginning();
        fade->set_enabled(true);
    }
    caption->sceneObject()->SetActive(true);
}

void TUILoading::RefreshStoryButtons() {
    // EndStep and Step05 share the value 4, so reaching the fifth step already swaps skip for
    // replay.
    const bool atEnd = storyType == eStoryType::EndStep;
    if (btnSkip) btnSkip->SetActive(!atEnd);
    if (btnReplay) btnReplay->SetActive(atEnd);
}

void TUILoading::AdvanceStory() {
    // Stops at EndStep: from Step01 four calls reach it, and further calls change nothing.
    if (storyType != eStoryType::EndStep) storyType = static_cast<eStoryType>(static_cast<std::int32_t>(storyType) + 1);
}

void TUILoading::OnClickSkip() {
    UILabel* caption = storyMentLabel.Get();
    // The first click brings up a caption that is still hidden; a click with the caption showing,
    // or with no caption label at all, moves the story on.
    if (caption && !caption->sceneObject()->activeSelf()) {
        ActivateStoryCaption();
        RefreshStoryButtons();
    } else {
        AdvanceStory();
    }
}

void TUILoading::OnClickRePlay() { storyType = eStoryType::Step01; }

// Names are matched exactly; an unknown one is logged and otherwise ignored.
void TUILoading::OnStorBoardEvent(const std::string& eventName) {
    Log::Info(eventName + " EventType");
    if (eventName == "BTN_OPEN") {
        // Shows skip whatever the current step is, while MENT_OPEN picks the button from
        // storyType.
        if (btnSkip) btnSkip->SetActive(true);
        if (btnReplay) btnReplay->SetActive(false);
    } else if (eventName == "MENT_OPEN") {
        ActivateStoryCaption();
        RefreshStoryButtons();
    } else if (eventName == "STORY_END") {
        AdvanceStory();
    }
}

}  // namespace prelude
