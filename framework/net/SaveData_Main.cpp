/*
 * Reads and writes the game's settings through the current world's preferences, holding no copy in
 * this class. Each getter names a key and the value to use when nothing is stored, so a first
 * start works without any setup. The frame rate is the one setting checked against a range, both
 * when read and when written; the others pass through as they are.
 */
#include "framework/net/SaveData_Main.h"

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/World.h"

namespace prelude {
namespace {
// Looks the preferences up on each call instead of keeping a reference, so the functions follow
// whichever world is current. They therefore need a current world.
Preferences& Prefs() { return World::Current().preferences(); }

void WarnFPS(std::int32_t fps, const std::string& doing) {
    Log::Warning("SaveData_Main: a frame rate of " + std::to_string(fps) + " is outside " + std::to_string(SaveData_Main::kMinFPS) + "-" +
                 std::to_string(SaveData_Main::kMaxFPS) + "; " + doing);
}
}  // namespace

// Both ends are allowed: 1 and 240 pass, 0 and 241 do not.
bool SaveData_Main::IsValidFPS(std::int32_t fps) { return fps >= kMinFPS && fps <= kMaxFPS; }

std::int32_t SaveData_Main::GetServerIndex() { return Prefs().GetInt("server_index", 0); }
void SaveData_Main::SaveServerIndex(std::int32_t index) { Prefs().SetInt("server_index", index); }

// A rate of 0 or a huge one would run frames as fast as the machine allows.
std::int32_t SaveData_Main::GetFPS() {
    // The check is repeated on reading because the stored number may not have come through SetFPS.
    // A stored 500 gives 60 and stays in the preferences, so the warning returns on the next read.
    std::int32_t fps = Prefs().GetInt("fps_setting", kDefaultFPS);
    if (IsValidFPS(fps)) return fps;
    WarnFPS(fps, "using " + std::to_string(kDefaultFPS));
    return kDefaultFPS;
}

void SaveData_Main::SetFPS(std::int32_t fpsSetting) {
    // A refused rate leaves the earlier stored one in force.
    if (!IsValidFPS(fpsSetting)) return WarnFPS(fpsSetting, "not stored");
    Prefs().SetInt("fps_setting", fpsSetting);
}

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
