#pragma once
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/data/Singleton.h"

namespace prelude {

class AudioClip;
class AudioSource;

// All of the game's sound: one music channel, a pool of positioned effect sources and a small
// pool of interface sound sources (both grow when every source is busy and never shrink), the
// two stored volumes, mutes and effects that repeat a fixed number of times. It lives on a
// persistent object that also carries the scene's listener. Each play and stop shows in the
// event stream as {"event":"sound","kind":"bgm|fx|ui","play"|"stop":<key>,"id":N}.
class TSoundManager : public Singleton<TSoundManager> {
public:
    enum class SoundType { BGM = 0, SOUND = 1 };
    static constexpr int kEffectSources = 32;
    static constexpr int kInterfaceSources = 4;

    AudioSource* bgmSource = nullptr;
    std::vector<AudioSource*> fxSource;
    std::vector<AudioSource*> uiSource;
    // Effect id → plays still to come.
    std::map<int, int> loopInfos;
    std::vector<int> removeLoopInfoKeys;
    std::shared_ptr<AudioClip> bgmClip;
    float bgmVolume = 1;
    float soundVolume = 1;
    std::string currentBGMPath;
    std::string lastBGMPath;
    // The bundles opened for the current music; closed when it changes or stops.
    AssetBundleCache::CacheList assetBundleCacheList;

    // Touching the instance is what creates the manager.
    void Init() {}

    static void SetVolume(float value, SoundType soundType, bool saveToLocal);
    static float GetVolume(SoundType soundType);
    static void SetMute(bool mute, SoundType soundType);
    // A stopped track is reloaded by the next PlayBGM, with its key or another.
    static void PlayBGM(const std::string& path);
    static void StopBGM();
    // The files the music was read from have been replaced: it plays on from what it has, and the
    // next PlayBGM, with its key or another, reads the new files.
    static void ReloadBGMOnNextPlay();
    static void StopBGMWithKeeping();
    static std::string GetLastBGMPath();
    static int PlayUISound(const std::string& path);
    static void StopUI(int id);
    // loopCount 0 loops for ever, N plays N times; the source stays reserved between the plays.
    static int Play(const std::string& path, Vec3 position, int loopCount = 1, bool randomPitch = false, float pitchMin = 0,
                    float pitchMax = 0, float volume = 1);
    static void Stop(int id);
    static void StopAll();
    void Clear();

protected:
    void Awake() override;
    void Update() override;

private:
    AudioSource* AddEffectSource();
    AudioSource* AddInterfaceSource();
    int FreeEffect() const;
    void CloseMusicBundles();
    // Stops a source and takes its clip away.
    static void Silence(AudioSource* source);
    void StopEffect(int id);
    // Stops an effect and takes its clip away, whether it was playing or not.
    void DropEffect(int id);
    // The same for an interface sound.
    void DropInterface(int id);
    void MuteSounds(bool mute);
    void Emit(const char* kind, const char* what, const std::string& key, int id);

    std::vector<std::string> fxKeys_, uiKeys_;  // what each source last played, for the stop events
    std::vector<int> loopKeys_;                 // the per-frame step's copy of the repeat keys
    bool bgmFilesReplaced_ = false;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace prelude
