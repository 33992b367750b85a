/*
 * Turns widget events into interface sounds: each handler picks the key stored for its event, by
 * the flag where the event has two states, and one helper passes it to TSoundManager. The id that
 * PlayUISound returns is dropped, so a sound cannot be stopped from here.
 */
#include "framework/sound/TSoundUI.h"

#include "framework/sound/TSoundManager.h"

namespace prelude {

namespace {
void PlayIfSet(const std::string& path) {
    // Tested in this one place, so the handlers can pass their key unchecked.
    if (!path.empty()) TSoundManager::PlayUISound(path);
}
}  // namespace

void TSoundUI::Start() { PlayIfSet(startSoundPath); }
void TSoundUI::OnHover(bool isOver) { PlayIfSet(isOver ? hoverOverSoundPath : hoverOutSoundPath); }
void TSoundUI::OnPress(bool isPressed) { PlayIfSet(isPressed ? pressSoundPath : releaseSoundPath); }
void TSoundUI::OnSelect(bool selected) { PlayIfSet(selected ? selectSoundPath : deselectSoundPath); }
void TSoundUI::OnClick() { PlayIfSet(clickSoundPath); }
void TSoundUI::OnDoubleClick() { PlayIfSet(doubleClickSoundPath); }
void TSoundUI::OnDragStart() { PlayIfSet(dragStartSoundPath); }
void TSoundUI::OnDragOver(SceneObject*) { PlayIfSet(dragOverSoundPath); }
void TSoundUI::OnDragOut(SceneObject*) { PlayIfSet(dragOutSoundPath); }
void TSoundUI::OnDragEnd() { PlayIfSet(dragEndSoundPath); }

}  // namespace prelude
