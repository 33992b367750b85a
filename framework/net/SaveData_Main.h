#pragma once
#include <cstdint>
#include <string>

#include "engine/core/SystemLanguage.h"

namespace prelude {

// The settings that survive a restart, each under its fixed preference key with its fixed default.
class SaveData_Main {
public:
    static std::int32_t GetServerIndex();
    static void SaveServerIndex(std::int32_t index);
    // The frame rate as it was stored; the engine keeps its pacing to a sane range.
    static std::int32_t GetFPS();
    static void SetFPS(std::int32_t fpsSetting);
    static constexpr std::int32_t kDefaultFPS = 60;
    static SystemLanguage GetLanguage();
    static void SetLanguage(SystemLanguage currLanguage);
    static float GetBGMVolume();
    static void SetBGMVolume(float bgmVolume);
    static float GetSoundVolume();
    static void SetSoundVolume(float soundVolume);
    static std::int32_t GetQualitySettingTest();
    static void SetQualitySettingTest(std::int32_t isTest);
    // Reads "quality_setting_new"; SetQuality writes "quality_setting". Stored files rely on both keys.
    static std::string GetQuality();
    static void SetQuality(const std::string& quailtySetting);
    static std::int32_t GetServerType();
    static void SetServerType(std::int32_t serverType);
};

}  // namespace prelude
