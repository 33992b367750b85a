/*
 * Gives a widget one sound key for its start and one for each interaction it can announce. The
 * keys are plain strings that DescribeFields exposes by name, and the overrides receive the events
 * from the UI event receiver. Hover, press and select each arrive as one callback with a flag but
 * have two keys, one for each direction of the change.
 */
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "toolkit/events/UIEventReceiver.h"

namespace prelude {

// Interface sounds of a widget: one asset key per interaction event, empty for silence. The
// sounds play to their end; nothing stops them early.
class TSoundUI : public Component, public UIEventReceiver {
public:
    std::string startSoundPath;
    std::string hoverOverSoundPath;
    std::string hoverOutSoundPath;
    std::string pressSoundPath;
    std::string releaseSoundPath;
    std::string selectSoundPath;
    std::string deselectSoundPath;
    std::string clickSoundPath;
    std::string doubleClickSoundPath;
    std::string dragStartSoundPath;
    std::string dragOverSoundPath;
    std::string dragOutSoundPath;
    std::string dragEndSoundPath;

    // Each name must stay paired with its own member pointer, since f learns of a field from this
    // list alone; a key left out here is never passed to it. The calls chain because each returns
    // something that takes the next pair.
    static void DescribeFields(auto& f) {
        f("startSoundPath", &TSoundUI::startSoundPath)("hoverOverSoundPath", &TSoundUI::hoverOverSoundPath)(
            "hoverOutSoundPath", &TSoundUI::hoverOutSoundPath)("pressSoundPath", &TSoundUI::pressSoundPath)(
            "releaseSoundPath", &TSoundUI::releaseSoundPath)("selectSoundPath", &TSoundUI::selectSoundPath)(
            "deselectSoundPath", &TSoundUI::deselectSoundPath)("clickSoundPath", &TSoundUI::clickSoundPath)(
            "doubleClickSoundPath", &TSoundUI::doubleClickSoundPath)("dragStartSoundPath", &TSoundUI::dragStartSoundPath)(
            "dragOverSoundPath", &TSoundUI::dragOverSoundPath)("dragOutSoundPath", &TSoundUI::dragOutSoundPath)(
            "dragEndSoundPath", &TSoundUI::dragEndSoundPath);
    }

    void OnHover(bool isOver) override;
    void OnPress(bool isPressed) override;
    void OnSelect(bool selected) override;
    void OnClick() override;
    void OnDoubleClick() override;
    void OnDragStart() override;
    void OnDragOver(SceneObject* dragged) override;
    void OnDragOut(SceneObject* dragged) override;
    void OnDragEnd() override;

protected:
    void Start() override;
};

}  // namespace prelude
