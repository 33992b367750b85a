#include "framework/net/SaveData_Main.h"

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/World.h"

namespace prelude {
namespace {
Preferences& Prefs() { return World::Current().preferences(); }
}  // namespace

std::int32_t SaveData_Main::GetServerIndex() { return Prefs().GetInt("server_index", 0); }
void SaveData_Main::SaveServerIndex(std::int32_t index) { Prefs().SetInt("server_index", index); }

std::int32_t SaveData_Main::GetFPS() { return Prefs().GetInt("fps_setting", kDefaultFPS); }
void SaveData_Main::SetFPS(std::int32_t fpsSetting) { Prefs().SetInt("fps_setting", fpsSetting); }

SystemLanguage SaveData_Main::GetLanguage() {
    // The device language is just the fallback: once SetLanguage has stored a choice, a later
    // change of device language no longer shows here.
    auto device = static_cast<std::int32_t>(World::Current().application().systemLanguage);
    return static_cast<SystemLanguage>(Prefs().GetInt("curr_language", device));
}
void SaveData_Main::SetLanguage(SystemLanguage currLanguage) { Prefs().SetInt("curr_language", static_cast<std::int32_t>(currLanguage)); }

float SaveData_Main::GetBGMVolume() { return Prefs().GetFloat("bgm_volume", 1); }
void SaveData_Main::SetBGMVolume(float bgmVolume) { Prefs().SetFloat("bgm_volume", bgmVolume); }
float SaveData_Main::GetSoundVolume() { return Prefs().GetFloat("sound_volume", 1); }
void SaveData_Main::SetSoundVolume(float soundVolume) { Prefs().SetFloat("sound_volume", soundVolume); }
std::int32_t SaveData_Main::GetQualitySettingTest() { return Prefs().GetInt("quality_setting_test", 0); }
void SaveData_Main::SetQualitySettingTest(std::int32_t isTest) { Prefs().SetInt("quality_setting_test", isTest); }
std::string SaveData_Main::GetQuality() { return Prefs().GetString("quality_setting_new", "Fantastic"); }
void SaveData_Main::SetQuality(const std::string& quailtySetting) { Prefs().SetString("quality_setting", quailtySetting); }
std::int32_t SaveData_Main::GetServerType() { return Prefs().GetInt("serverType", 0); }
void SaveData_Main::SetServerType(std::int32_t serverType) { Prefs().SetInt("serverType", serverType); }

}  // namespace prelude
