#include "boot/controller/GameBoot.h"

#include "app/config/GameConfig.h"
#include "app/device/PlatformUtil.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/reflect/Class.h"
#include "boot/Report.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "boot/controller/BootExceptions.h"
#include "boot/controller/ResourceStage.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoadingVideoMgr.h"
#include "boot/screens/LoginUIProxy.h"
#include "config/format/Timestamps.h"
#include "config/localization/LocalizationMgr.h"
#include "content/ErrorLog.h"
#include "content/download/RetrieveResult.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/render/Camera.h"
#include "resources/assets/AssetManager.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "ui/helpers/UIHelper.h"
#include "ui/windows/UIBase.h"

namespace KVN {
namespace {

using namespace Engine;
using namespace ResourceManagement;
using Base::Task;
using Localization::LocalizationMgr;
using ::UI::CommonMsgUIProxy;
using ::UI::LoginUIProxy;

constexpr std::string_view EnableLogKey = "EnableLog";
constexpr double HealthyGameAdviceSeconds = 3;

Ref<GameBoot> s_Instance;

std::string FixAssetFlagPath() {
    return Application::PersistentDataPath() + "/FIX_ASSET_FLAG";
}

std::string LanguageFolder() {
    return KVNConfig::GameConfig::ProjectRoot() + "Config/Gen/i18n/";
}

template <class Kind, class... Others>
bool IsAnyOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Kind&) {
        return true;
    } catch (...) {
        if constexpr (sizeof...(Others) > 0) {
            return IsAnyOf<Others...>(error);
        }
        return false;
    }
}

bool IsNetworkFailure(const std::exception_ptr& error) {
    return IsAnyOf<WebRequestException, Q9::LoginTimeOutException, SDK::EntranceTimeOutException,
                   SDK::SDKInitializeException, BundleManifestRequestException, BundleDownloadException>(error) ||
           Application::NetworkReachability() == Reachability::None;
}

/// The device's storage failing: a file operation refused for a reason other than room, bare or as what kept a pulled
/// manifest from being kept. A file cut short is damage, which the update mends, not a failing device.
bool IsStorageFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const BundleManifestRequestException& pull) {
        return pull.InnerException() && IsStorageFailure(pull.InnerException());
    } catch (const Base::EndOfStreamException&) {
        return false;
    } catch (const Base::IOException& failure) {
        return HResult::ToErrorCode(failure.Code()) != ErrorCode::DiskFull;
    } catch (...) {
        return false;
    }
}

void ConfirmRepair();

Task<> ConfirmRepairNextFrame() {
    co_await NextFrame();
    ConfirmRepair();
}

void ConfirmRepair() {
    try {
        // What stands in the flag's place and is not a file is set aside: it would refuse every tap of the button.
        Base::KeptFile::Write(FixAssetFlagPath(), std::string_view());
        PlatformUtil::RestartGame();
    } catch (const Base::Exception& error) {
        // A hook without a box runs its retry at once.
        const auto retry = [] { ConfirmRepairNextFrame().Forget(); };
        if (HResult::ToErrorCode(error.Code()) == ErrorCode::DiskFull) {
            CommonMsgUIProxy::ShowCommonRetryMessage(retry, LocalizationMgr::Get(Boot::DiskFullTextKey));
        } else {
            CommonMsgUIProxy::ShowInternalErrorMessage(retry, std::to_string(static_cast<int32_t>(error.Code())));
        }
        LogCaught("BuildFixAssetFlag Failed, ", "\r\n");
    }
}

void OnRequestEntranceFailedAfterRetries() {
    LoginUIProxy::ToggleNetworkErrorMark.Raise(true);
}

void OnRequestEntranceFinished(bool /*success*/) {
    LoginUIProxy::ToggleNetworkErrorMark.Raise(false);
}

} // namespace

Ref<GameBoot> GameBoot::Instance() {
    return s_Instance;
}

Ref<SceneObject> GameBoot::LogoRoot() {
    return s_Instance ? s_Instance->GetSceneObject() : Ref<SceneObject>();
}

bool GameBoot::EnableLog() {
    return Preferences::GetInt(EnableLogKey, 1) == 1;
}

void GameBoot::SetEnableLog(bool enable) {
    Preferences::SetInt(EnableLogKey, enable ? 1 : 0);
}

int GameBoot::LanguageID() const {
    return LocalizationMgr::LanguageID();
}

void GameBoot::SetLanguageID(int value) {
    LocalizationMgr::SetLanguageID(value + 1);
}

std::string GameBoot::LocateLanguageAsset(const std::string& language) {
    if (AppInfos::IsDomesticEdition && language == "cn") {
        if (std::string mainland = LanguageFolder() + "cns.bytes"; ResourceMgr::Exists(mainland, false)) {
            return mainland;
        }
    }
    return LanguageFolder() + language + ".bytes";
}

int64_t GameBoot::DurationSinceLastAppPause() const {
    const int64_t now = Common::GetLocalTimestamp();
    return now > m_LastPauseTimestamp ? now - m_LastPauseTimestamp : 0;
}

void GameBoot::RestartBoot() {
    // A retry is the player's: the new versions that this run gave up on are asked for again.
    BundleManager::AskAgainForGivenUpVersions();
    BootAgain();
}

void GameBoot::BootAgain() {
    // The boot screens read their texts before the CDN is named; what they cannot read is read again once it is.
    StopTellingOfContent();
    std::exchange(m_CancelBoot, {}).Cancel();
    Run(m_CancelBoot.Token()).Forget();
}

void GameBoot::TellOfContentThatDidNotLoad() {
    m_ToldOfMissingContent = false;
    Bundle::Unavailable.AddOnce({this, &GameBoot::OnBundleUnavailable});
    UI::UIBase::OnWindowLoadFailed.AddOnce({this, &GameBoot::OnWindowLoadFailed});
}

void GameBoot::StopTellingOfContent() {
    Bundle::Unavailable.Remove({this, &GameBoot::OnBundleUnavailable});
    UI::UIBase::OnWindowLoadFailed.Remove({this, &GameBoot::OnWindowLoadFailed});
}

// Whatever the game was loading from it (a layout, a table, a template, a texture), a downloaded bundle is the
// network's to give again: the retry starts the game again, whose update fetches what the load dropped. A copy that the
// device refused to keep (no room, an I/O error) is told as such, with the same retry. A packaged bundle came with the
// application, and no download mends it.
void GameBoot::OnBundleUnavailable(const std::string& bundle) {
    if (BundleManager::IsInternalBundle(bundle)) {
        TellOfBrokenContent("The bundle " + bundle + " did not load: its packaged copy is missing or broken");
        return;
    }
    const std::string why = "The bundle " + bundle + " did not load: it can be neither read nor fetched again";
    Log::Error(why + ".");
    if (std::exchange(m_ToldOfMissingContent, true)) {
        return;
    }
    Boot::TellOfContentFailure(Bundle::WhyLost(bundle), why, &PlatformUtil::RestartGame);
}

// A window whose bundle is lost is told of by that bundle's own failure. One that fails otherwise (a layout that the
// content does not hold, as a misspelt name asks for, or one that is broken in a sound bundle) would leave the player
// a blank screen: no retry of the network mends it.
void GameBoot::OnWindowLoadFailed(UI::UIBase& window) {
    const std::string path = window.LayoutPath();
    if (!BundleManager::LostBundleOf(path)) {
        TellOfBrokenContent("The window " + window.Name() + " did not load: " + path +
                            " is missing from the content or broken");
    }
}

void GameBoot::TellOfBrokenContent(const std::string& why) {
    Log::Error(why + ".");
    if (std::exchange(m_ToldOfMissingContent, true)) {
        return;
    }
    Boot::ReportStop(why);
    ::UI::CommonMsgUIProxy::ShowInternalErrorMessage(&PlatformUtil::RestartGame, why);
}

void GameBoot::SetFixAssetButtonActive(bool active) {
    if (m_FixAssetButton) {
        m_FixAssetButton->SetActive(active);
    }
}

void GameBoot::FixAssetsIfNeeded() {
    try {
        if (Base::File::Exists(FixAssetFlagPath()) && ResourceMgr::LoadType() != AssetType::LocalAsset) {
            Boot::ReportStage("Repairing: clearing the manifest cache and checking the cached bundles");
            BundleManifestDownloader::Clear();
            // Damage that leaves a copy's times as they were and that no load runs into, such as in a bundle whose
            // code was extracted before, heals only here.
            BundleManager::CheckCachedCopiesOnNextUpgrade();
            Base::File::Delete(FixAssetFlagPath());
        }
    } catch (...) {
        LogCaught("Failed to fix asset: ", "\n");
        // Reported once: a flag that stayed would fail every later boot the same way.
        try {
            Base::File::Delete(FixAssetFlagPath());
        } catch (const Base::IOException& error) {
            Log::Error(Base::Format("The repair flag cannot be cleared: {0}", error.Message()));
        }
        throw;
    }
}

void GameBoot::RegisterType() {
    Reflect::Enum<AssetType>().Values({"LocalAsset", "LocalBundle", "RemoteBundle"});
    Reflect::Class<GameBoot>()
        .Base<Component>()
        .Field("m_FixAssetButton", &GameBoot::m_FixAssetButton)
        .Field("m_LoadType", &GameBoot::m_LoadType);
}

void GameBoot::OnCreate() {
    const Task<> creation = Create();
    creation.OnCompleted([creation] {
        // There is no box for this: texts and layouts may be what failed to load.
        if (creation.Status() == Base::TaskStatus::Faulted) {
            Log::Exception(creation.Error());
            Boot::ReportStop(Base::TextOf(creation.Error()).Message);
        }
    });
}

void GameBoot::OnStart() {
    Run(m_CancelBoot.Token()).Forget();
}

void GameBoot::OnUpdate() {
    GameApp::I().Update();
}

void GameBoot::OnLateUpdate() {
    GameApp::I().LateUpdate();
}

void GameBoot::OnApplicationPause(bool paused) {
    if (paused) {
        m_LastPauseTimestamp = Common::GetLocalTimestamp();
    }
    KVN_LOG("OnApplicationPause: pause status {0}", paused);
    if (!GameApp::Initialized()) {
        return;
    }
    if (paused) {
        GameApp::I().OnApplicationPause();
    } else {
        GameApp::I().OnApplicationResume(DurationSinceLastAppPause());
        GameApp::I().OnApplicationPostResume();
    }
}

void GameBoot::OnApplicationQuit() {
    SDKHandler::SetFirebaseCrashlyticsCustomKey("quit", "2");
    GameApp::I().OnApplicationQuit();
}

void GameBoot::OnDestroy() {
    // What this boot had under way ends with it, rather than run on into whatever starts next.
    m_CancelBoot.Cancel();
    StopTellingOfContent();
    DestroyClearCamera();
    GameApp::I().DeInit();
}

Task<> GameBoot::Create() {
    s_Instance = this;
    Log::Info(Base::Format("GameBooAwake:{0}s.", Time::RealTime()));
    CreateClearCamera();
    co_await NextFrame();
    co_await NextFrame();
    if (AppInfos::ChannelIdentifier() == ChannelIdentifiers::Huawei) {
        co_await ShowHealthyGameAdvice();
    }
    LoadingVideoMgr::I().Play();
    LocalizationMgr::Init(LanguageFolder(), AppInfos::IsDomesticEdition ? "cn" : "");
    LocalizationMgr::SetLanguageAssetLocator(&LocateLanguageAsset);
    ListenToRepairButton();

    KVN_LOG("InitAssets Start");
    Boot::ReportStage("Reading the installed content");
    co_await InitAssets();
    DestroyClearCamera();

    Entrance::RequestEntranceFailedAfterRetries.AddOnce(&OnRequestEntranceFailedAfterRetries);
    Entrance::RequestEntranceFinished.AddOnce(&OnRequestEntranceFinished);
    Boot::ReportStage("Starting the SDK");
    GameApp::I().Init();
    Boot::RegisterManifestCallback();
    GetSceneObject()->KeepAcrossScenes();
    m_Awaked = true;
}

Task<> GameBoot::ShowHealthyGameAdvice() {
    const auto advice = GetTransform()->Find("HealthyGameAdvice");
    if (!advice) {
        co_return;
    }
    advice->GetSceneObject()->SetActive(true);
    co_await Delay(HealthyGameAdviceSeconds);
    advice->GetSceneObject()->SetActive(false);
}

void GameBoot::ListenToRepairButton() {
    if (m_FixAssetButton) {
        KVN::UI::UIHelper::AddListener(m_FixAssetButton, EventTriggerType::Click, "Button1/Button1",
                                       [](auto, auto&) { CommonMsgUIProxy::ShowFixAssetConfirm(&ConfirmRepair); });
    }
}

Task<> GameBoot::InitAssets() {
    std::exception_ptr failure;
    try {
        FixAssetsIfNeeded();
        ResourceMgr::SetLoadType(m_LoadType);
        co_await ResourceMgr::Init();
        if (!LoadingVideoMgr::I().IsPlaying()) {
            LoginUIProxy::ShowBackground();
        }
        co_await NextFrame();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await ShowInstalledContent();
    SetFixAssetButtonActive(true);
    std::rethrow_exception(failure);
}

// A damaged cache stops the boot at the repair button. The installed content still gives that screen its texts,
// which would otherwise show as bare keys, and the loading screen, whose boxes the repair button opens.
Task<> GameBoot::ShowInstalledContent() {
    try {
        co_await AssetManager::UsePackageManifest();
        LoginUIProxy::ShowProgress(0);
    } catch (...) {
        Log::Exception(std::current_exception());
    }
}

Task<> GameBoot::Run(Base::CancellationToken cancel) {
    try {
        co_await NextFrame(cancel);
        while (!m_Awaked) {
            co_await NextFrame(cancel);
        }
        co_await Boot(cancel);
    } catch (...) {
        HandleFailure(std::current_exception());
    }
}

void GameBoot::HandleFailure(const std::exception_ptr& error) {
    if (IsAnyOf<Base::OperationCanceledException>(error)) {
        D::Error(Base::Describe(error));
        return;
    }
    Log::Exception(error);
    const std::string message = Base::TextOf(error).Message;
    const bool isNetworkFailure = IsNetworkFailure(error);
    if (!isNetworkFailure && IsAnyOf<Q9::CertificationException>(error)) {
        D::Error(message);
        // Not the player's retry: the new versions given up on stay given up, or every such pass would wait for a
        // stalled manifest or bundle again before the older version in use is played.
        BootAgain();
        return;
    }
    D::Error(Base::Describe(error));
    const Base::Delegate<void()> retry(this, &GameBoot::RestartBoot);
    // A write on the boot's way that found no room, a manifest's or a source list's among them: the player frees some,
    // and the retry goes on from what is already on the device. Likewise a write that the device refused for another
    // reason (an I/O error, a file system gone read-only): the network is not to blame, and the retry writes again
    // what is kept in memory.
    if (HResult::ToErrorCode(error) == ErrorCode::DiskFull) {
        Boot::TellOfContentFailure(ErrorCode::DiskFull, message, retry);
    } else if (IsStorageFailure(error)) {
        Boot::TellOfContentFailure(ErrorCode::IOException, message, retry);
    } else if (isNetworkFailure) {
        Boot::TellOfContentFailure(ErrorCode::Unknown, message, retry);
    } else {
        Boot::ReportStop("Internal error: " + message);
        CommonMsgUIProxy::ShowInternalErrorMessage(retry,
                                                   IsAnyOf<Q9::LoginFailedMessage>(error) ? message : "Internal Error");
    }
}

void GameBoot::CreateClearCamera() {
    m_BootClearCameraGO = SceneObject::Create("BootClearCamera", GetTransform());
    const auto camera = m_BootClearCameraGO->AddComponent<Camera>();
    camera->Clear = CameraClear::Color;
    camera->BackgroundColor = {0, 0, 0, 1};
    camera->CullingMask = 0;
    camera->Depth = -100;
    camera->FarClip = 1;
    Log::Info(Base::Format("[Boot] BootClearCamera created. t={0}s", Time::RealTime()));
}

void GameBoot::DestroyClearCamera() {
    if (const auto camera = std::exchange(m_BootClearCameraGO, {})) {
        Destroy(camera);
        Log::Info(Base::Format("[Boot] BootClearCamera disposed. t={0}s", Time::RealTime()));
    }
}

} // namespace KVN
