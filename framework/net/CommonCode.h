#pragma once
#include <cstdint>

namespace prelude {

// Process-wide codes for platform, market and notification choices, and the store-review flag.
// Not persisted: every start begins from these values and the game module sets them.
class CommonCode {
public:
    enum class PlatformType : std::int32_t { KAKAO = 1, NAVER_LINE = 2, NAVER_BAND = 3, FACEBOOK = 4, GUEST = 5, GAMECENTER = 6, GOOGLE_PLAY = 7, ALPHA_TEST = 98, UNKNOWN = 99 };
    enum class InviteType : std::int32_t { NORMAL = 1, KAKAO = 2, EVENT = 3, PPI = 4, CPI = 5 };
    enum class SmsAlarm : std::int32_t { Reject = 0, AllowNight = 1, AllowDayTime = 2, Allow = 3 };
    enum class PushAlarm : std::int32_t { Reject = 0, Allow = 1 };
    enum class PushNightAlarm : std::int32_t { Reject = 0, Allow = 1 };
    enum class Market : std::int32_t { Google = 0, Apple = 1, Kakao = 2, OneStore = 3, ETC = 99 };
    enum class Os : std::int32_t { Android = 0, Ios = 1, Windows = 2, Etc = 3 };

    static PlatformType platformType;
    static InviteType inviteType;
    static SmsAlarm smsAlarm;
    static PushAlarm pushAlarm;
    static PushNightAlarm pushNightAlarm;
    static bool updatePushOption;
    static Market market;
    static Os os;
    static bool iosCheck;

    // The store-review flag: loading texts and progress are neutralised while it is on.
    static bool IosCheck() { return iosCheck; }
    static void set_IosCheck(bool value) { iosCheck = value; }
};

}  // namespace prelude
