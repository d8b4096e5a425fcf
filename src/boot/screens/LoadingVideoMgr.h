#pragma once

#include "base/async/Routine.h"
#include "base/async/Task.h"
#include "boot/screens/LoginUIProxy.h"
#include "content/download/RetrieveResult.h"
#include "core/singletons/Singleton.h"
#include "core/timers/TimerManager.h"
#include "platform/engine/Ref.h"

#include <memory>
#include <string_view>

namespace Engine {
class Camera;
class Material;
} // namespace Engine

namespace KVN {

/// Has the device play a video behind the loading screens, on Android and iOS. Main thread only.
class LoadingVideoMgr : public Utility::Singleton<LoadingVideoMgr>,
                        public std::enable_shared_from_this<LoadingVideoMgr> {
public:
    static constexpr std::string_view VideoPath = "Assets/Q9/ResNew/Loading/Video/Loading.mp4";
    static constexpr std::string_view PlayPrefKey = "play_loading_video";

    /// Binds the video to LoginUIProxy, once however often it is called.
    static void Init();
    [[nodiscard]] static bool IsTargetPlatform();
    [[nodiscard]] static bool CanPlay();

    /// Does nothing while a video plays or stops.
    void Play();
    void Stop() { StopAsync().Forget(); }
    Base::Task<> StopAsync();
    static void OnPlayFailed();
    [[nodiscard]] bool IsPlaying() const noexcept { return m_IsPlaying; }
    [[nodiscard]] Engine::Ref<Engine::Camera> VideoPlaceholderCamera() const noexcept { return m_PlaceholderCamera; }

    /// Plays on the default background and stops on any other. It calls off a stop that is still to come.
    static void ShowLoading(std::string_view backgroundName);
    static void ShowLoading(float progress, std::string_view label, std::string_view backgroundName);
    static void HideLoading(bool destroy, float delayHideTime);
    static void SetNetProgress(::UI::LoginProgress progress);

    /// Stores the entrance's play switch for later starts, and waits for a newer video to be streamed in.
    static void RegisterHotUpdate();
    static void OnHotUpdate();
    static void OnHotUpdateFailed(const ResourceManagement::RetrieveResult& result);

    /// After a video the device's surface stays translucent, so on Android this makes each frame opaque until a video
    /// plays again.
    static Base::Routine SetFrameBufferAlphaOne();
    void SetFrameBufferAlphaOneImpl();
    /// Null while its shader cannot be loaded.
    [[nodiscard]] Engine::Ref<Engine::Material> ForceAlphaMaterial();
    [[nodiscard]] Base::WaitForEndOfFrame WaitForEndOfFrame() const noexcept { return {}; }

private:
    [[nodiscard]] static bool StartNativeVideo();
    void EnablePlaceholderCamera();
    Base::Task<> FollowStatus();
    void RemoveVideo();
    void CancelDelayedStop();

    bool m_IsPlaying = false;
    bool m_Stopping = false;
    bool m_ShaderMissing = false;
    Engine::Ref<Engine::Camera> m_PlaceholderCamera;
    Engine::Ref<Engine::Material> m_ForceAlphaMaterial;
    TimerManager::Handle m_StopTimer;
};

} // namespace KVN
