#pragma once

#include "base/async/Task.h"
#include "integrations/audio/AudioTypes.h"
#include "platform/engine/SceneObject.h"

#include <cstdint>
#include <string>

namespace KVN {

/// Plays the audio middleware's events, loading their banks on demand. A bank that no playing event uses is unloaded
/// three to six seconds later, unless it is pinned. Main thread only.
class SDKWwiseMgr {
public:
    using CustomizeEventCallback = KVN::CustomizeEventCallback;

    /// Also the names of the real-time parameters that carry the volumes.
    static constexpr const char* MusicVolumePrefKey = "music_volume";
    static constexpr const char* SoundVolumePrefKey = "master_volume";

    /// Writes a debug line for each event played.
    static inline bool EnableWwiseLog = false;

    /// Needs the resource facade. Fails without the settings, a manifest or the global sound object's asset. On the
    /// few device models that the middleware crashes on, it succeeds and audio stays off.
    static Base::Task<> Init(bool debugMode);
    [[nodiscard]] static std::string GetRootPath();
    /// Where events without an object of their own play.
    [[nodiscard]] static Engine::Ref<Engine::SceneObject> WwiseGlobal();

    /// `cb` hears the kinds that `flags` asks for. Without `forcePlay`, nothing plays while the sound is muted.
    static void PlayEvent(const std::string& eventName, Engine::SceneObject* gameObject = nullptr,
                          CustomizeEventCallback cb = {}, uint32_t flags = AkEndOfEvent, bool forcePlay = false);
    /// Posts a stop event.
    static void StopEvent(const std::string& eventName, Engine::SceneObject* gameObject = nullptr);
    static void StopAll();
    static void StopAll(Engine::SceneObject* gameObject);
    static void StopWwiseGlobalAudio();

    static void SetState(const std::string& stateGroup, const std::string& state);
    static void SetSwitch(const std::string& switchGroup, const std::string& switchState,
                          Engine::SceneObject* gameObject);
    static void SetRTPCValue(const std::string& name, float value);
    static void SetRTPCValue(const std::string& name, float value, Engine::SceneObject* gameObject);
    /// Banks that are loaded stay as they are.
    static void SetCurrentLanguage(const std::string& language);
    static void SetBasePath(const std::string& newPath);
    static void AddBasePath(const std::string& newPath);

    /// The volumes outlast the run; both start at 100.
    static void SetMusicVolume(int32_t volume);
    [[nodiscard]] static int32_t GetMusicVolume();
    static void SetSoundVolume(int32_t volume);
    [[nodiscard]] static int32_t GetSoundVolume();

    /// The listener follows this object, or the global sound object when there is none.
    static void SwitchAkAudioListener(Engine::SceneObject* gameObject);
    /// Answers the object's component of that kind, which is added if missing.
    static Engine::Ref<Engine::Component> AddComponent(Engine::SceneObject* gameObject, AkWwiseComponent componentType);
    static bool RemoveComponent(Engine::SceneObject* gameObject, AkWwiseComponent componentType);

    static void PinBank(const std::string& bankName);
    /// The bank is unloaded soon after, even if an event still plays from it.
    static void UnpinBank(const std::string& bankName);
    /// Loads and pins.
    static void LoadBank(const std::string& bankName);
    static void UnloadBank(const std::string& bankName);
    /// Unloads every bank now. Pins stay.
    static void ClearBanks();
};

} // namespace KVN
