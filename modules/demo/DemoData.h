#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/data/JsonBoard.h"
#include "framework/data/JsonContainer.h"
#include "toolkit/widgets/UILabel.h"

namespace prelude::demo {

// The demo's season settings: one record.
struct DemoSettings : IJsonSerialized {
    std::string title;
    std::int32_t season = 0;
    std::int32_t maxPartySize = 0;
    void Load(const JsonValue& json) override;
    JsonNamedObject Save(const std::string& name) const override;
};

class DemoSettingsBoard : public JsonBoard<DemoSettings> {
public:
    std::string jsonPathInResources() const override { return "Table/DemoSettings"; }

protected:
    SaveType saveType() const override { return SaveType::Client; }
};

// The shop's items, by ID.
struct DemoItem : IJsonTableContent<std::int32_t> {
    std::int32_t id = 0;
    std::string name;
    std::int32_t price = 0;
    std::int32_t containerID() const override { return id; }
    void set_containerID(std::int32_t value) override { id = value; }
    void Release() override {}
    void Load(const JsonValue& json) override;
    JsonNamedObject Save(const std::string& name) const override;
};

class DemoItemTable : public JsonContainer<DemoItem, std::int32_t> {
public:
    std::string jsonPathInResources() const override { return "Table/DemoItems"; }

protected:
    SaveType saveType() const override { return SaveType::Client; }
    // New items take the next free number after the highest ID.
    std::int32_t IssueNewID() override;
};

// The login scene's data line: a value from each table and the quality level chosen for this
// device, and a button that opens the notice dialog held by the dialog template cache.
class DemoDataPanel : public Component {
public:
    static constexpr const char* kNoticeDialogKey = "bundle_1/ui.demo_dialogs/demo_notice_dialog";
    static constexpr std::int32_t kShownItemID = 1001;

    Ref<SceneObject> uiRoot;
    Ref<UILabel> tableLabel;
    Ref<UILabel> qualityLabel;
    Ref<SceneObject> dialogButton;

    static void DescribeFields(auto& f) {
        f("uiRoot", &DemoDataPanel::uiRoot)("tableLabel", &DemoDataPanel::tableLabel)("qualityLabel", &DemoDataPanel::qualityLabel)(
            "dialogButton", &DemoDataPanel::dialogButton);
    }

    // Button handler.
    void OpenNotice();

protected:
    void Awake() override;
    void Start() override;

private:
    FrameTask LoadDialogs();
    DemoSettingsBoard settings;
    DemoItemTable items;
};

}  // namespace prelude::demo
