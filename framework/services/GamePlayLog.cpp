#include "framework/services/GamePlayLog.h"

#include "engine/core/StaticState.h"
#include "framework/services/TelvoSender.h"

namespace prelude {

bool GamePlayLog::isInit = false;

namespace {
StaticReset reset([] { GamePlayLog::isInit = false; });
}

void GamePlayLog::Init() {
    if (isInit) return;
    TelvoSender::Init();
    isInit = true;
}

void GamePlayLog::InitSDKUsername() {
    if (isInit) TelvoSender::SetSDKData();
}

void GamePlayLog::AppOpen() { TelvoSender::AppOpen_CN(); }

void GamePlayLog::LogOut() {}

void GamePlayLog::Mainscr(std::int64_t /*loadingStartTime*/) {}

}  // namespace prelude
