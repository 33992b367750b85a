/*
 * Reads two JSON tables, shows a line made from them on the panel's labels, and opens a notice
 * dialog filled with the same values. Awake loads the tables, fills the labels and hides the
 * dialog button. Start then runs a task that gets the dialog into the shared dialog cache and
 * shows the button once it is there. OpenNotice looks the dialog up again by the same key and
 * works on a clone, so the cached instance is never changed here.
 */
#include "modules/demo/DemoData.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Document.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/AssetBundleDialogCache.h"
#include "framework/data/JsonNamedObject.h"
#include "framework/net/TService.h"
#include "framework/services/QualitySettingManager.h"
#include "framework/ui/CommonDialog.h"

namespace prelude::demo {

namespace {
// The notice draws above the login scene's own widgets.
constexpr int kDialogDepth = 100;
}  // namespace

void DemoSettings::Load(const JsonValue& json) {
    title = TJsonHelper::GetString(json, "title", "");
    season = TJsonHelper::GetInt(json, "season", 0);
    maxPartySize = TJsonHelper::GetInt(json, "maxPartySize", 0);
}

// The key strings must match those in Load, or a saved record would not read back.
JsonNamedObject DemoSettings::Save(const std::string& name) const {
    JsonNamedObject out{name};
    TJsonHelper::Set(out.value, "title", title);
    TJsonHelper::Set(out.value, "season", season);
    TJsonHelper::Set(out.value, "maxPartySize", maxPartySize);
    return out;
}

void DemoItem::Load(const JsonValue& json) {
    id = TJsonHelper::GetInt(json, "id", 0);
    name = TJsonHelper::GetString(json, "name", "");
    price = TJsonHelper::GetInt(json, "price", 0);
}

// The key names the record, while the id is also written inside it, because Load takes the id from
// the body.
JsonNamedObject DemoItem::Save(const std::string& key) const {
    JsonNamedObject out{key};
    TJsonHelper::Set(out.value, "id", id);
    TJsonHelper::Set(out.value, "name", name);
    TJsonHelper::Set(out.value, "price", price);
    return out;
}

// Scans every key, so gaps are not reused: keys 3 and 7 give 8. An empty table gives 1.
std::int32_t DemoItemTable::IssueNewID() {
    std::int32_t highest = 0;
    for (const auto& [id, item] : dictionary) highest = std::max(highest, id);
    return highest + 1;
}

void DemoDataPanel::Awake() {
    // A table that cannot be read leaves its line empty; the scene still works.
    try {
        // Both loads share one try, so a throw here also skips the items.
        settings.Load();
        items.Load();
    } catch (const std::exception& e) {
        Log::Error(fmt::format("DemoDataPanel: {}", e.what()));
    }
    // A null item is allowed: the label then shows "?" and 0 gold.
    auto item = items.Get(kShownItemID);
    if (tableLabel)
        tableLabel->set_text(fmt::format("{} · season {} · {} ({} gold)", settings.content()->title, settings.content()->season,
                                         item ? item->name : "?", item ? item->price : 0));

    QualitySettingManager::SetQualityLevelByGPUSpec();
    std::string level(QualitySettingManager::NameOf(QualitySettingManager::Instance()->currentQualityLevel));
    if (qualityLabel) qualityLabel->set_text(fmt::format("Quality: {} ({})", level, world().application().graphicsDeviceName));
    // Hidden until LoadDialogs finds the dialog, so that a tap cannot come before there is
    // something to open.
    if (dialogButton) dialogButton->SetActive(false);
}

void DemoDataPanel::Start() { StartTask(LoadDialogs(), "LoadDialogs"); }

FrameTask DemoDataPanel::LoadDialogs() {
    auto* cache = AssetBundleDialogCache::Instance();
    std::vector<std::string> keys(1, kNoticeDialogKey);
    // Loading is skipped when the dialog is already cached, for example after an earlier visit to
    // the scene.
    if (!cache->FindDialog(kNoticeDialogKey)) co_await TService::Run(cache->LoadingCommon(keys));
    // Looks again instead of trusting the load: if it brought no dialog, the button stays hidden.
    if (cache->FindDialog(kNoticeDialogKey) && dialogButton) dialogButton->SetActive(true);
}

void DemoDataPanel::OpenNotice() {
    SceneObject* held = AssetBundleDialogCache::Instance()->FindDialog(kNoticeDialogKey);
    if (!held) return;
    // The cache keeps its instance for the next time: the player sees a copy.
    SceneObject* copy = CloneObject(*held, uiRoot.Get());
    auto* dialog = copy->GetComponent<CommonDialog>();
    if (!dialog) {
        Log::Error("DemoDataPanel: the cached notice is not a common dialog");
        // The clone already hangs under the UI root, so it has to be destroyed here or it would
        // stay in the scene.
        world().Destroy(copy);
        return;
    }
    copy->SetActive(true);
    dialog->AddWidgetDepth(kDialogDepth);
    auto item = items.Get(kShownItemID);
    // The arguments follow the order season title, item name, price, which the text behind the ID
    // has to match.
    dialog->InitCommonDialog("DEMO_DATA_NOTICE", CommonDialogType::Confirm, nullptr, nullptr,
                             {settings.content()->title, item ? item->name : "?", std::to_string(item ? item->price : 0)});
    if (uiRoot) dialog->SetDimmedAnchor(uiRoot.Get());
}

}  // namespace prelude::demo
