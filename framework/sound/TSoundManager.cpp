/*
 * Plays one music track on its own source, and effects and interface sounds on two pools of
 * sources that grow when all are busy. The id a play call returns is an index into its pool, so
 * effect 2 and interface sound 2 are different sounds. The static calls go through Instance() and
 * do nothing, or answer a default, when there is no manager. Update restarts the effects that
 * repeat a set number of times, using the counts Play leaves in loopInfos. Music bundles are
 * tracked apart so that changing or stopping the track can unload them.
 */
#include "framework/sound/TSoundManager.h"

#include <fmt/format.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/json/JsonWriter.h"
#include "framework/net/SaveData_Main.h"

namespace prelude {

// The sources must exist before the volumes are applied, because SetVolume writes to them. The
// values have just been read from the save data, so they are not stored again.
void TSoundManager::Awake() {
    bgmSource = sceneObject()->AddComponent<AudioSource>();
    for (int i = 0; i < kEffectSources; ++i) AddEffectSource();
    for (int i = 0; i < kInterfaceSources; ++i) AddInterfaceSource();
    sceneObject()->AddComponent<AudioListener>();
    SetVolume(SaveData_Main::GetBGMVolume(), SoundType::BGM, false);
    SetVolume(SaveData_Main::GetSoundVolume(), SoundType::SOUND, false);
}

// Each effect source sits on a child object of its own because Play moves that object to the
// sound's position. Names count from 1, while ids count from 0. fxKeys_ must grow together with
// fxSource, as both are indexed by id.
AudioSource* TSoundManager::AddEffectSource() {
    SceneObject* child = world().CreateObject(fmt::format("fxSource {}", fxSource.size() + 1), sceneObject());
    auto* source = child->AddComponent<AudioSource>();
    source->set_mute(soundVolume <= 0);
    fxSource.push_back(source);
    fxKeys_.emplace_back();
    return source;
}

AudioSource* TSoundManager::AddInterfaceSource() {
    auto* source = sceneObject()->AddComponent<AudioSource>();
    // The volume is set here because PlayUISound does not set it; effect sources get theirs on
    // each Play.
    source->set_volume(soundVolume);
    source->set_mute(soundVolume <= 0);
    uiSource.push_back(source);
    uiKeys_.emplace_back();
    return source;
}

void TSoundManager::Silence(AudioSource* source) {
    source->Stop();
    source->set_clip(nullptr);
}

void TSoundManager::Emit(const char* kind, const char* what, const std::string& key, int id) {
    // The record is built only when someone wants events; `what` becomes the name of the field
    // that holds the key.
    if (world().events().wanted()) world().events().Emit({{"event", "sound"}, {"kind", kind}, {what, key}, {"id", id}});
}

void TSoundManager::SetVolume(float value, SoundType soundType, bool saveToLocal) {
    TSoundManager* m = Instance();
    if (!m) return;
    if (soundType == SoundType::BGM) {
        m->bgmVolume = value;
        m->bgmSource->set_volume(value);
        if (saveToLocal) SaveData_Main::SetBGMVolume(value);
        return;
    }
    if (soundType != SoundType::SOUND) return;
    m->soundVolume = value;
    // Interface sources take the new volume at once. Effect sources take it at their next Play,
    // where it is multiplied by the sound's own volume. The MuteSounds call also means that a
    // positive volume lifts an earlier SetMute.
    for (AudioSource* source : m->uiSource) source->set_volume(value);
    m->MuteSounds(value <= 0);
    if (saveToLocal) SaveData_Main::SetSoundVolume(value);
}

float TSoundManager::GetVolume(SoundType soundType) {
    TSoundManager* m = Instance();
    if (soundType == SoundType::BGM) return m ? m->bgmVolume : 1;
    if (soundType == SoundType::SOUND) return m ? m->soundVolume : 1;
    return 1;
}

// Changes only the mute state: the volumes that GetVolume reports stay as they are. Muting music
// does not stop the track here, whereas effects and interface sounds are dropped.
void TSoundManager::SetMute(bool mute, SoundType soundType) {
    TSoundManager* m = Instance();
    if (!m) return;
    if (soundType == SoundType::BGM) {
        m->bgmSource->set_mute(mute);
        return;
    }
    if (soundType == SoundType::SOUND) m->MuteSounds(mute);
}

// A muted effect or interface sound is dropped, not paused: unmuting does not bring it back.
void TSoundManager::MuteSounds(bool mute) {
    for (std::size_t i = 0; i < fxSource.size(); ++i) {
        fxSource[i]->set_mute(mute);
        if (mute) DropEffect(int(i));
    }
    for (std::size_t i = 0; i < uiSource.size(); ++i) {
        uiSource[i]->set_mute(mute);
        if (mute) DropInterface(int(i));
    }
}

void TSoundManager::CloseMusicBundles() {
    for (auto& bundle : assetBundleCacheList) bundle->Unload(true);
    assetBundleCacheList.clear();
}

void TSoundManager::PlayBGM(const std::string& path) {
    TSoundManager* m = Instance();
    if (!m) return;
    // A stopped track has lost its clip with its bundles, so only a track still loaded resumes;
    // any other is loaded again, the same key included.
    if (path == m->currentBGMPath && m->bgmClip && !m->bgmFilesReplaced_) {
        if (!m->bgmSource->isPlaying()) {
            m->bgmSource->Play();
            m->Emit("bgm", "play", path, 0);
        }
        return;
    }
    // Must come before the load, which is handed the same list: closing afterwards would unload
    // the new track's bundles too.
    m->CloseMusicBundles();
    m->bgmFilesReplaced_ = false;
    auto loaded = AssetBundleCache::Instance()->LoadAssetBundle(path, m->assetBundleCacheList);
    auto clip = std::dynamic_pointer_cast<AudioClip>(loaded);
    if (!clip) {
        // Only an asset of the wrong type is reported here; when nothing was loaded the method
        // returns without a message. In both cases currentBGMPath keeps the last track that
        // started.
        if (loaded) Log::Error("TSoundManager: '" + path + "' is not a sound");
        return;
    }
    m->bgmClip = clip;
    m->bgmSource->set_clip(clip);
    m->bgmSource->set_loop(true);
    m->bgmSource->Play();
    m->currentBGMPath = path;
    m->Emit("bgm", "play", path, 0);
}

void TSoundManager::StopBGM() {
    TSoundManager* m = Instance();
    if (!m) return;
    // The event goes out first, while isPlaying still tells whether there was a track to stop.
    // currentBGMPath is left set, and clearing bgmClip is what makes PlayBGM load the same key
    // again.
    if (m->bgmSource->isPlaying()) m->Emit("bgm", "stop", m->currentBGMPath, 0);
    Silence(m->bgmSource);
    m->bgmClip = nullptr;
    m->CloseMusicBundles();
}

void TSoundManager::ReloadBGMOnNextPlay() {
    // Music already playing is not touched; the flag makes the next PlayBGM load its track afresh
    // even when the key is the same.
    if (TSoundManager* m = Instance()) m->bgmFilesReplaced_ = true;
}

void TSoundManager::StopBGMWithKeeping() {
    if (TSoundManager* m = Instance()) m->lastBGMPath = m->currentBGMPath;
    StopBGM();
}

std::string TSoundManager::GetLastBGMPath() {
    TSoundManager* m = Instance();
    return m ? m->lastBGMPath : std::string();
}

int TSoundManager::PlayUISound(const std::string& path) {
    TSoundManager* m = Instance();
    if (!m || m->soundVolume == 0) return -1;
    // Takes the first idle source. If sources 0 to 3 are all playing, id becomes 4 and a fifth
    // source is added at that index. Should the clip then fail to load, the result is -1 and the
    // new source stays in the pool for later sounds.
    int id = 0;
    while (id < int(m->uiSource.size()) && m->uiSource[std::size_t(id)]->isPlaying()) ++id;
    if (id == int(m->uiSource.size())) m->AddInterfaceSource();
    auto clip = AssetBundleCache::Instance()->Get<AudioClip>(path);
    if (!clip) return -1;
    AudioSource* source = m->uiSource[std::size_t(id)];
    source->set_clip(std::move(clip));
    source->Play();
    m->uiKeys_[std::size_t(id)] = path;
    m->Emit("ui", "play", path, id);
    return id;
}

void TSoundManager::StopUI(int id) {
    TSoundManager* m = Instance();
    if (!m || id < 0 || id >= int(m->uiSource.size())) return;
    AudioSource* source = m->uiSource[std::size_t(id)];
    if (!source->isPlaying()) return;
    Silence(source);
    m->Emit("ui", "stop", m->uiKeys_[std::size_t(id)], id);
}

// An effect waiting between two of its repeats is not playing but still owns its source, so
// loopInfos is checked too; otherwise a new sound would take the slot and be repeated in its
// place.
int TSoundManager::FreeEffect() const {
    for (std::size_t i = 0; i < fxSource.size(); ++i)
        if (!fxSource[i]->isPlaying() && !loopInfos.contains(int(i))) return int(i);
    return -1;
}

int TSoundManager::Play(const std::string& path, Vec3 position, int loopCount, bool randomPitch, float pitchMin, float pitchMax, float volume) {
    TSoundManager* m = Instance();
    if (!m || volume <= 0 || m->soundVolume == 0) return -1;
    int id = m->FreeEffect();
    if (id < 0) {
        id = int(m->fxSource.size());
        m->AddEffectSource();
    }
    auto clip = AssetBundleCache::Instance()->Get<AudioClip>(path);
    if (!clip) return -1;
    AudioSource* source = m->fxSource[std::size_t(id)];
    source->set_volume(m->soundVolume * volume);
    float pitch = 1;
    if (randomPitch) {
        // Both ends are included.
        std::uniform_int_distribution<std::uint32_t> step(0, 1u << 24);
        pitch = 1 + pitchMin + (pitchMax - pitchMin) * float(step(m->random_)) / float(1u << 24);
    }
    source->set_pitch(pitch);
    source->sceneObject()->set_position(position);
    source->set_clip(std::move(clip));
    // A count of 0 loops without end on the source itself, 1 plays once, and 3 stores 2 further
    // plays for Update. The flag is written each time because a reused source may have been
    // looping.
    source->set_loop(loopCount == 0);
    if (loopCount > 1) m->loopInfos[id] = loopCount - 1;
    source->Play();
    m->fxKeys_[std::size_t(id)] = path;
    m->Emit("fx", "play", path, id);
    return id;
}

void TSoundManager::Update() {
    if (loopInfos.empty()) return;
    // The ids are copied first and finished ones are erased only after the walk, so the map is not
    // altered while it is being iterated.
    loopKeys_.clear();
    for (auto& [id, left] : loopInfos) loopKeys_.push_back(id);
    for (int id : loopKeys_) {
        AudioSource* source = fxSource[std::size_t(id)];
        if (source->isPlaying()) continue;
        source->Play();
        // Counts the plays still to start: an effect asked for 3 times begins with 2 left, drops
        // to 1 at its second play and to 0 at its third. Its entry then goes, and the source is
        // free once that play ends.
        int& left = loopInfos[id];
        if (left > 0) --left;
        if (left <= 0) removeLoopInfoKeys.push_back(id);
    }
    for (int id : removeLoopInfoKeys) loopInfos.erase(id);
    removeLoopInfoKeys.clear();
}

// A repeating effect is stopped between two of its plays too: only then is its entry gone
// before the per-frame step would start it again.
void TSoundManager::StopEffect(int id) {
    // Expects a valid id: Stop checks the range, and the other callers loop over the pool.
    AudioSource* source = fxSource[std::size_t(id)];
    bool playing = source->isPlaying();
    if (!playing && !loopInfos.contains(id)) return;
    Silence(source);
    loopInfos.erase(id);
    Emit("fx", "stop", fxKeys_[std::size_t(id)], id);
}

// StopEffect returns early for a sound that has already ended and leaves its clip in place; the
// second Silence removes the clip in that case as well.
void TSoundManager::DropEffect(int id) {
    StopEffect(id);
    Silence(fxSource[std::size_t(id)]);
}

void TSoundManager::DropInterface(int id) {
    StopUI(id);
    Silence(uiSource[std::size_t(id)]);
}

void TSoundManager::Stop(int id) {
    TSoundManager* m = Instance();
    // The range check also lets callers pass on the -1 of a Play that started nothing.
    if (!m || id < 0 || id >= int(m->fxSource.size())) return;
    m->StopEffect(id);
}

// Stops effects, including those waiting to repeat, and interface sounds; music goes on.
void TSoundManager::StopAll() {
    TSoundManager* m = Instance();
    if (!m) return;
    for (std::size_t i = 0; i < m->fxSource.size(); ++i) m->StopEffect(int(i));
    for (std::size_t i = 0; i < m->uiSource.size(); ++i) StopUI(int(i));
}

// Unlike StopAll this also ends the music and takes the clips from idle sources. The music bundles
// stay listed until the next track is loaded or StopBGM closes them.
void TSoundManager::Clear() {
    if (bgmSource->isPlaying()) Emit("bgm", "stop", currentBGMPath, 0);
    Silence(bgmSource);
    bgmClip = nullptr;
    for (std::size_t i = 0; i < fxSource.size(); ++i) DropEffect(int(i));
    for (std::size_t i = 0; i < uiSource.size(); ++i) DropInterface(int(i));
    loopInfos.clear();
}

}  // namespace prelude
