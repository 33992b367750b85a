#pragma once
#include <cstdint>
#include <string>

#include "engine/datetime/DateTime.h"

namespace prelude {

// The analytics facade the launcher, the loading screen and the game module call at each moment
// worth recording. Init, InitSDKUsername and AppOpen report through the sender; the lobby calls
// keep the lobby's times. The other moments are ones this build does not report: the calls take
// their arguments and return at once, so callers keep one call site per moment whether or not a
// later build reports it, and none of them can fail or hold the caller up.
class GamePlayLog {
public:
    enum class LobbyLeaveReason : std::int32_t { ChangeMap = 0, Quit = 1, PlayGame = 2, CharacterSelect = 3, PersonalRoom = 4, LogOut = 5 };
    enum class GameLeaveReason : std::int32_t {
        ReturnLobbyButtonClick = 0, ReturnPersonalRoomButtonClick = 1, MissionSuccess = 2, MissionFail = 3, StartNewDungeon = 4,
        StartPVP = 5, CharacterSelect = 6, RepeatBattle = 7, RestarApplication = 8
    };
    struct Lobby {
        std::string lobbyName;
        DateTime enterTime;
        DateTime leaveTime;
        LobbyLeaveReason lobbyLeaveReason = LobbyLeaveReason::ChangeMap;
        double playTimeSec = 0;
    };

    static bool isInit;
    static Lobby lobby;

    // Starts the analytics sender; once per process.
    static void Init();
    // Attaches the logged-in SDK user to every later report.
    static void InitSDKUsername();
    // Reports the application opening (after the version check).
    static void AppOpen();
    static void EnterLobby(const std::string& lobbyName);
    static void LeaveLobby(LobbyLeaveReason lobbyLeaveReason);

    // Moments not reported in this build.
    static void Login() {}
    // The player quits the application.
    static void LogOut() {}
    static void DownloadStart() {}
    static void DownloadEnd(std::int32_t /*dlCount*/) {}
    static void Prelogin() {}
    // A lobby loading screen closes; `loadingStartTime` is when it opened, in server ticks.
    static void Mainscr(std::int64_t /*loadingStartTime*/) {}
    static void Auth() {}
    static void CreateCharacter(std::int32_t /*characterID*/) {}
    static void CharacterSelect(std::int32_t /*characterID*/) {}
    static void EnterGame() {}
    static void LeaveGame(GameLeaveReason /*gameLeaveReason*/) {}
    static void LevelUp(std::int32_t /*prevLevel*/, std::int32_t /*currentLevel*/) {}
    static void ErrorLog(const std::string& /*error*/, const std::string& /*reason*/) {}
    static void LoginAccountSelect(const std::string& /*accountType*/) {}
    static void NicknameSet() {}
    static void NicknameReset() {}
    static void TutorialStart() {}
    static void TutorialEnd() {}
    static void CashShop() {}
    static void CashShopCashBuyTry(const std::string& /*inAppItemID*/) {}
    static void CashShopCashBuy(const std::string& /*inAppItemID*/) {}
    static void CashShopGemBuyTry(const std::string& /*productID*/) {}
    static void CashShopGemBuy(const std::string& /*productID*/) {}
    static void AvatarShop() {}
    static void MarketBuy(const std::string& /*itemID*/) {}
    static void MarketSellTry(const std::string& /*itemID*/) {}
    static void CouponUse(const std::string& /*couponStr*/) {}
    static void FPSend() {}
    static void GuildCheck() {}
    static void BattleLog_CN(bool /*isGiveUP*/) {}
};

}  // namespace prelude
