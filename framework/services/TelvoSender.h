#pragma once
#include <cstdint>
#include <string>

namespace prelude {

// Collects the device, channel and user properties once and builds the events the launcher sends.
class TelvoSender {
public:
    // The numbers are sent as "group_id", so they must not be renumbered.
    enum class GroupType : std::int32_t { ios = 1, android = 2, pc = 3 };

    // The device and user properties of every report.
    struct Common {
        // Texts start empty and numbers at 0; a field that nothing fills is reported that way.
        std::string ip, udid, udid_random, imei, oaid, idfa, caid, android_id;
        std::int32_t group_id = 0;
        std::string platform_tag;
        std::int32_t channel_id = 0, sub_channel_id = 0;
        std::string brand, device_model;
        std::int32_t screen_length = 0, screen_width = 0;
        std::string os_version, network_type, app_channel, app_version;
        std::int32_t is_emulator = 0;
        std::string sdkUid, sdkUsername, token, appID, sdkVersion, sdkExtension, commonData;
    };

    // False until Init has finished; AppOpen_CN sends nothing before then.
    static bool isInit;
    static std::int64_t totalPay;
    // Server time in ticks, taken when AppOpen_CN runs.
    static std::int64_t activeTime;

    static void Init();
    static void SetSDKData();
    static void ChangePublicIP(const std::string& ip);
    // Events sent after the quality level changes carry the new level.
    static void QualityChanged();
    static void AppOpen_CN();
    static void DeathLog(const std::string& dungeonID, const std::string& gameMode, std::int32_t deathCount, std::int32_t lastDamage,
                         const std::string& lastHitter, std::int32_t characterID, std::int32_t Level);
    static void AddBuySumPay(std::int64_t pay) { totalPay += pay; }
    static Common GetCNCommon();
};

}  // namespace prelude
