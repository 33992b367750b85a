#include "framework/sound/TSoundBGM.h"

#include "engine/core/World.h"
#include "framework/sound/TSoundManager.h"

namespace prelude {

void TSoundBGM::Start() { TryPlay(); }

void TSoundBGM::PlayWaitingTracks(World& world) {
    for (TSoundBGM* bgm : world.FindObjectsOfType<TSoundBGM>()) {
        if (!bgm->waiting_) continue;
        TSoundManager* manager = TSoundManager::Instance();
        if (manager && manager->bgmClip) bgm->waiting_ = false;
        else bgm->TryPlay();
    }
}

void TSoundBGM::TryPlay() {
    TSoundManager::PlayBGM(soundName);
    TSoundManager* manager = TSoundManager::Instance();
    waiting_ = manager && !manager->bgmClip;
}

}  // namespace prelude
