#pragma once

#include "base/Event.h"
#include "integrations/audio/AudioTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {
class SceneObject;
class Transform;
} // namespace Engine

namespace Render {

enum class AudioChannelType { BGM = 0, UI = 1, Scene = 2, Count = 3 };
enum class AudioPlayMode { Normal = 0, Unique = 1, Preemptive = 2 };

/// The game's table of numbered clips, positioned on one row at a time.
class IAudioProxy {
public:
    virtual ~IAudioProxy() = default;

    [[nodiscard]] virtual std::shared_ptr<IAudioProxy> GetData() = 0;
    virtual bool SetData(int cfgId) = 0;
    [[nodiscard]] virtual int Id() const = 0;
    [[nodiscard]] virtual std::string Asset() const = 0;
    [[nodiscard]] virtual float Time() const = 0;
    [[nodiscard]] virtual int Typ() const = 0;
    [[nodiscard]] virtual int Mode() const = 0;
    [[nodiscard]] virtual int Scene() const = 0;
    [[nodiscard]] virtual int Priority() const = 0;
    [[nodiscard]] virtual float VolScale() const = 0;
    [[nodiscard]] virtual int CommonClickId() const { return 0; }
    [[nodiscard]] virtual int CommonInvalidClickId() const { return 0; }
    [[nodiscard]] virtual float MinDistance() const { return 15; }
    [[nodiscard]] virtual float MaxDistance() const { return 80; }
};

/// The game's player of numbered clips. A clip follows its `node`, which may be null.
class INativeAudioService {
public:
    virtual ~INativeAudioService() = default;

    /// Answers a handle of the playing clip.
    virtual int Play(int id, Engine::Transform* node) = 0;
    virtual void Pause(int id, bool pause) = 0;
    virtual void Stop(int id) = 0;
    virtual void Stop(Engine::Transform* node) = 0;
    virtual void StopChannel(AudioChannelType channelType) = 0;
    virtual void StopAll() = 0;
    virtual void OnVolumeChange(bool isSound, float scale) = 0;
    [[nodiscard]] virtual float GetMusicSetting() = 0;
    [[nodiscard]] virtual float GetSoundSetting() = 0;
    [[nodiscard]] virtual bool GetIsMusicOpen() = 0;
    [[nodiscard]] virtual bool GetIsSoundOpen() = 0;
    virtual void SetAudioProxy(std::shared_ptr<IAudioProxy> proxy) = 0;
};

/// Sound for the UI and the game: named events go to SDKWwiseMgr, numbered clips to the game's own service, if it has
/// registered one. Main thread only.
class GameAudio {
public:
    static inline Base::Event<> OnAudioInitialized;
    static inline Base::Event<> OnAudioUnInitialized;

    static void Initialize() { OnAudioInitialized.Raise(); }
    static void UnInitialize() { OnAudioUnInitialized.Raise(); }

    static void SwitchAkAudioListener(Engine::SceneObject* obj);
    /// Drops the few black-listed events; the long form does not.
    static void PlayEvent(const std::string& eventName, Engine::SceneObject* obj = nullptr);
    static void PlayEvent(const std::string& eventName, Engine::SceneObject* obj, KVN::CustomizeEventCallback cb,
                          uint32_t flags, bool mustPlay);
    static void StopEvent(const std::string& eventName, Engine::SceneObject* obj = nullptr);
    static void StopAll(Engine::SceneObject* obj);
    static void SetMusicVolume(int value);
    static void SetSoundVolume(int value);
    /// Crash reports carry the last state set.
    static void SetState(const std::string& group, const std::string& value);
    static void SetRTPCValue(const std::string& name, float value, Engine::SceneObject* obj);

    /// Each takes bank names joined by `seperator`, a plain text whose case is ignored; an empty one means one name.
    static void SetDontFreeMemoryBank(const std::string& names, bool addOrRemove, const std::string& seperator);
    static void LoadBankByManual(const std::string& bankNameList, bool addOrRemove, const std::string& seperator);
    static void PinBanks(const std::string& names, const std::string& seperator);
    static void UnpinBanks(const std::string& names, const std::string& seperator);
    static void LoadBanks(const std::string& names, const std::string& seperator);
    static void UnloadBanks(const std::string& names, const std::string& seperator);

    /// Null unregisters. Without a service, the calls below do nothing.
    static void RegisterNativeService(std::shared_ptr<INativeAudioService> svc);
    static int PlayAudio(int id, Engine::Transform* node = nullptr);
    static void PauseAudio(int id, bool pause);
    static void StopAudioChannel(AudioChannelType channelType);
    static void StopAudio(int audioId);
    static void StopAudio(Engine::Transform* node);
    static void StopAll();
    /// A volume change. Without a service, the last one waits for the next to register.
    static void OnValidate(bool isSound, float scaleFactor);
    static void SetAudioProxy(std::shared_ptr<IAudioProxy> proxy);
    [[nodiscard]] static float GetMusicSetting();
    [[nodiscard]] static float GetSoundSetting();
    [[nodiscard]] static bool GetIsMusicOpen();
    [[nodiscard]] static bool GetIsSoundOpen();
};

} // namespace Render
