/*
 * Runs the native loading video behind the loading screens and keeps the rest of the picture in
 * step with it. Progress events from LoginUIProxy lead to Play or Stop; Play starts the device's
 * player and a task that polls its status each frame, which tells LogoBackground to make way once
 * the video really shows. Stop takes the view down a frame later and leaves a routine that repairs
 * the frame's alpha on Android. m_IsPlaying and m_Stopping guard these overlapping flows, so
 * change them only in the order used here. A streamed group can replace the video file.
 */
#include "boot/screens/LoadingVideoMgr.h"

#include "base/io/File.h"
#include "base/text/Strings.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "boot/screens/Children.h"
#include "boot/screens/LogoBackground.h"
#include "boot/screens/LogoLoading.h"
#include "content/streaming/StreamingManager.h"
#include "core/log/D.h"
#include "core/routines/CoroutineMgr.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Waits.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Rendering.h"
#include "platform/render/Shader.h"
#include "resources/facade/ResourceMgr.h"
#include "sdk/device/features/LoadingAnimManager.h"

namespace KVN {

using Engine::Application;
using NYX::Utils::LoadingAnimManager;
using ResourceManagement::StreamingManager;
using ::UI::LoginProgress;
using ::UI::LoginUIProxy;
using Status = NYX::Utils::AnimStatus::StatusEnum;

namespace {

constexpr std::string_view AlphaShaderPath = "Assets/Q9/Res/Shader/UI/UI_AlphaBlit.shader";
constexpr const char* AlphaRoutine = "SetFrameBufferAlphaOne";
/// The streaming group that carries the video, and this class's listener on it.
constexpr const char* VideoGroup = "Loading";
constexpr const char* PlayFailed = "Video Loading Failed";
constexpr const char* UpdateFailed = "Video Update Failed";
constexpr float PlaceholderDepth = 100;

} // namespace

// Off mobile platforms nothing is bound, so none of these events reaches the video there. The cast
// picks the three-argument ShowLoading among its overloads.
void LoadingVideoMgr::Init() {
    if (!IsTargetPlatform()) {
        return;
    }
    LoginUIProxy::OnHideProgress.AddOnce(&HideLoading);
    LoginUIProxy::OnShowProgress.AddOnce(
        static_cast<void (*)(float, std::string_view, std::string_view)>(&ShowLoading));
    LoginUIProxy::SyncLoginProgress.AddOnce(&SetNetProgress);
}

bool LoadingVideoMgr::IsTargetPlatform() {
    return Application::IsMobilePlatform();
}

// The preference defaults to 1, so the video plays until RegisterHotUpdate has stored a 0. A
// channel starting with "qv" never plays it, whatever the preference says.
bool LoadingVideoMgr::CanPlay() {
    return !LogoBackground::IsChannelOfQV(AppInfos::ChannelIdentifier()) &&
           Engine::Preferences::GetInt(PlayPrefKey, 1) == 1;
}

// m_IsPlaying means that the player was started, not that a picture is visible yet; FollowStatus
// watches for that. It must be set before FollowStatus runs, whose loop ends as soon as it is
// false.
void LoadingVideoMgr::Play() {
    if (!IsTargetPlatform() || !CanPlay() || m_IsPlaying || m_Stopping) {
        return;
    }
    m_IsPlaying = StartNativeVideo();
    if (!m_IsPlaying) {
        OnPlayFailed();
        return;
    }
    EnablePlaceholderCamera();
    FollowStatus().Forget();
}

// Turns an exception from the device's player into false, so Play has one failure path for both a
// throw and an Error status. The view may already be injected by then; OnPlayFailed removes it.
bool LoadingVideoMgr::StartNativeVideo() {
    try {
        LoadingAnimManager::InjectAnimView();
        LoadingAnimManager::PlayAnim();
        return LoadingAnimManager::GetAnimStatusSync().Status != Status::Error;
    } catch (const std::exception& error) {
        SDKHandler::TraceApplicationLog(PlayFailed, error.what());
        D::Error("Video Loading Failed: {0}", error.what());
        return false;
    }
}

// The layout may lack this camera, and the video then plays without it. With a culling mask of 0
// the camera draws no layer.
void LoadingVideoMgr::EnablePlaceholderCamera() {
    m_PlaceholderCamera = Boot::ComponentAt<Engine::Camera>(Boot::BootRoot(), "VideoTransparency");
    if (!m_PlaceholderCamera) {
        return;
    }
    m_PlaceholderCamera->SetEnabled(true);
    m_PlaceholderCamera->CullingMask = 0;
    m_PlaceholderCamera->Depth = PlaceholderDepth;
    Engine::Rendering::AddExclusiveCamera(m_PlaceholderCamera);
}

Base::Task<> LoadingVideoMgr::FollowStatus() {
    // A manager that has been released no longer drives the background (the task keeps it alive until it ends).
    while (m_IsPlaying && Ins() == this) {
        const Status status = LoadingAnimManager::GetAnimStatusSync().Status;
        if (status == Status::Error) {
            OnPlayFailed();
            co_return;
        }
        const bool showing = status == Status::Playing;
        // The exchange stores the new state and yields the old one, so the background is refreshed
        // once, on the change from not showing to showing. That pass skips the wait, but the next
        // one finds true stored and awaits the frame, so the loop cannot spin.
        if (!std::exchange(LogoBackground::DisableBackground, showing) && showing) {
            LoginUIProxy::RefreshBackground();
        } else {
            co_await Engine::NextFrame();
        }
    }
}

// A second call while one is under way returns at once and does not wait for the first to finish.
Base::Task<> LoadingVideoMgr::StopAsync() {
    if (!m_IsPlaying || m_Stopping) {
        co_return;
    }
    // Clearing this first ends FollowStatus and keeps the alpha routine from quitting at its
    // IsPlaying check. m_Stopping then keeps Play out until the view is gone; otherwise
    // RemoveVideo could tear down a video that has just started.
    m_IsPlaying = false;
    m_Stopping = true;
    // Without a coroutine manager the video must still go.
    Engine::LogExceptions([] {
        // The routine is known by its name, so stopping the old one first leaves a single one
        // blitting after repeated stops.
        CoroutineMgr::StopCoroutine(AlphaRoutine);
        CoroutineMgr::StartCoroutine(SetFrameBufferAlphaOne(), AlphaRoutine);
    });
    // The view stays up through these waits, which gives the alpha routine a chance to make a
    // frame opaque before the video behind it disappears.
    co_await Engine::NextFrame();
    co_await Engine::Yield(Engine::Phase::PreRender);
    RemoveVideo();
    m_Stopping = false;
}

// Reached from Play, when the start fails, and from FollowStatus, when a running video reports an
// error. Unlike StopAsync it removes the view at once and starts no alpha routine.
void LoadingVideoMgr::OnPlayFailed() {
    SDKHandler::TraceApplicationLog(PlayFailed, "");
    I().RemoveVideo();
    I().m_IsPlaying = false;
}

void LoadingVideoMgr::RemoveVideo() {
    if (m_PlaceholderCamera) {
        m_PlaceholderCamera->SetEnabled(false);
    }
    // The flag alone does not bring the picture back; that takes the next LogoBackground::Refresh.
    LogoBackground::DisableBackground = false;
    // This clears the whole list of exclusive cameras, not just the placeholder.
    Engine::Rendering::ClearExclusiveCameras();
    LoadingAnimManager::RemoveAnimView();
}

void LoadingVideoMgr::ShowLoading(float /*progress*/, std::string_view /*label*/, std::string_view backgroundName) {
    ShowLoading(backgroundName);
}

// While the game reconnects, the video is left as it is, including a delayed stop that is still
// counting.
void LoadingVideoMgr::ShowLoading(std::string_view backgroundName) {
    if (GameApp::I().Reconnecting()) {
        return;
    }
    LoadingVideoMgr& video = I();
    video.CancelDelayedStop();
    // Callers may pass either the generic default name or the name of the logo part that stands
    // for it; both mean the background with the video.
    if (backgroundName == LoginUIProxy::DefaultBackground || backgroundName == LogoLoading::LogoPartBackground) {
        video.Play();
    } else {
        video.Stop();
    }
}

// Uses Ins(), which may be null, since without a manager there is no video to stop. A delay of 0
// and the default NoDelay of -1 both stop it immediately.
void LoadingVideoMgr::HideLoading(bool /*destroy*/, float delayHideTime) {
    LoadingVideoMgr* video = Ins();
    if (!video) {
        return;
    }
    video->CancelDelayedStop();
    if (delayHideTime > 0) {
        video->m_StopTimer = TimerManager::CountDown(delayHideTime, KVN_NAMED(video, &LoadingVideoMgr::Stop));
    } else {
        video->Stop();
    }
}

void LoadingVideoMgr::CancelDelayedStop() {
    if (m_StopTimer) {
        // The handle is emptied before the timer is destroyed, so m_StopTimer never refers to a
        // destroyed one.
        std::exchange(m_StopTimer, nullptr)->Destroy();
    }
}

// A login step shows the screen again, so it also has to call off the stop of a video that still plays.
void LoadingVideoMgr::SetNetProgress(LoginProgress progress) {
    if (progress != LoginProgress::None) {
        ShowLoading(LoginUIProxy::DefaultBackground);
    }
}

// Ends at once on other platforms than Android. The resource check is repeated for each frame, so
// blitting pauses whenever the resource manager is not initialized, for instance during a restart.
Base::Routine LoadingVideoMgr::SetFrameBufferAlphaOne() {
    if (Application::Platform() != Engine::PlatformKind::Android) {
        co_return;
    }
    while (true) {
        while (!ResourceMgr::Initialized()) {
            co_yield nullptr;
        }
        // The blit has to come after the frame's cameras have drawn, or they would write over the
        // alpha it sets. IsPlaying is read after the wait because a video may have started
        // meanwhile, and an opaque frame would cover it.
        co_yield I().WaitForEndOfFrame();
        if (I().IsPlaying()) {
            co_return;
        }
        I().SetFrameBufferAlphaOneImpl();
    }
}

void LoadingVideoMgr::SetFrameBufferAlphaOneImpl() {
    if (const auto material = ForceAlphaMaterial()) {
        Engine::Rendering::Blit({}, {}, material);
    }
}

Engine::Ref<Engine::Material> LoadingVideoMgr::ForceAlphaMaterial() {
    // This runs every frame: a missing shader is reported once, and looked for again when content has brought it.
    if (m_ForceAlphaMaterial || (m_ShaderMissing && !ResourceMgr::Exists(AlphaShaderPath, true))) {
        return m_ForceAlphaMaterial;
    }
    const auto shader = ResourceMgr::TryLoadResource<Engine::Shader>(AlphaShaderPath);
    m_ShaderMissing = !shader;
    if (shader) {
        m_ForceAlphaMaterial = Engine::Material::Create(shader);
        // Ties the shader asset to the material made from it, under the path it was loaded by.
        ResourceMgr::BindAsset(m_ForceAlphaMaterial, AlphaShaderPath);
    }
    return m_ForceAlphaMaterial;
}

// The switch is saved as a preference because CanPlay reads it from there, also at later starts
// before the entrance has answered.
void LoadingVideoMgr::RegisterHotUpdate() {
    Engine::Preferences::SetInt(PlayPrefKey, Entrance::PlayLoadingVideo() ? 1 : 0);
    StreamingManager::RegisterGroupRetrieveEvent(VideoGroup, VideoGroup, {}, &OnHotUpdate, &OnHotUpdateFailed);
}

void LoadingVideoMgr::OnHotUpdate() {
    const std::string file = ResourceMgr::GetExtractPath(VideoPath);
    if (Base::File::Exists(file)) {
        // The player's config gets a path relative to the persistent data folder, without leading
        // slashes: with the folder "/data/app", "/data/app/video/a.mp4" becomes "/video/a.mp4" and
        // then "video/a.mp4".
        std::string relative = Base::Replace(file, Application::PersistentDataPath(), "");
        relative.erase(0, relative.find_first_not_of('/'));
        LoadingAnimManager::UpdateLoadingMediaConfig(relative);
        SDKHandler::TraceApplicationLog("Video Update Succeed", relative);
    } else {
        const std::string error = "Loading video not found: " + std::string(VideoPath);
        D::Error("{0}", error);
        SDKHandler::TraceApplicationLog(UpdateFailed, error);
    }
    // Whether or not the file was found, the listener has done its work once the group has
    // arrived. OnHotUpdateFailed leaves it registered.
    StreamingManager::UnregisterGroupRetrieveEvent(VideoGroup, VideoGroup);
}

void LoadingVideoMgr::OnHotUpdateFailed(const ResourceManagement::RetrieveResult& result) {
    D::Error("Video Update Failed: {0}", result.Error);
    SDKHandler::TraceApplicationLog(UpdateFailed, result.Error);
}

} // namespace KVN
