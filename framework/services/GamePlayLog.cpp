/*
 * Passes start-up, user and app-open events to TelvoSender and records when the player entered and
 * left the lobby.
 */
#include "framework/services/GamePlayLog.h"

#include "engine/core/StaticState.h"
#include "framework/services/TelvoSender.h"

namespace prelude {

bool GamePlayLog::isInit = false;
GamePlayLog::Lobby GamePlayLog::lobby;

namespace {
StaticReset reset([] {
    GamePlayLog::isInit = false;
    GamePlayLog::lobby = {};
});
}

void GamePlayLog::Init() {
    if (isInit) return;
    TelvoSender::Init();
    // Set only after the sender has started, so an exception from it leaves Init() free to be
    // called again.
    isInit = true;
}

void GamePlayLog::InitSDKUsername() {
    // Does nothing before Init(), so the login step must come after it.
    if (isInit) TelvoSender::SetSDKData();
}

void GamePlayLog::AppOpen() { TelvoSender::AppOpen_CN(); }

void GamePlayLog::EnterLobby(const std::string& lobbyName) {
    lobby.lobbyName = lobbyName;
    lobby.enterTime = DateTime::Now();
}

void GamePlayLog::LeaveLobby(LobbyLeaveReason lobbyLeaveReason) {
    lobby.lobbyLeaveReason = lobbyLeaveReason;
    lobby.leaveTime = DateTime::Now();
    // Measured from the latest EnterLobby(), which must therefore have run first.
    lobby.playTimeSec = lobby.leaveTime.SecondsSince(lobby.enterTime);
}

}  // namespace prelude
