#include "boot/controller/GameBoot.h"

#include "app/states/GameStateManager.h"
#include "base/ErrorText.h"
#include "boot/Report.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "boot/application/PlatformInfo.h"
#include "boot/controller/BootExceptions.h"
#include "boot/controller/CdnChoice.h"
#include "boot/controller/CodePatches.h"
#include "boot/controller/DevelopmentSettings.h"
#include "boot/controller/DownloadStatistics.h"
#include "boot/controller/ResourceStage.h"
#include "boot/hotfix/GSHotfix.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoginUIProxy.h"
#include "core/log/D.h"
#include "integrations/hub/CustomerService.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/SDKHandler.h"
#include "integrations/wrappers/AdjustAnalytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/device/features/ADPermissionsUtil.h"

namespace KVN {
namespace {

using namespace Engine;
using Base::CancellationToken;
using Base::Task;
using Boot::Record;
using Boot::ReportStage;
using ::UI::CommonMsgUIProxy;
using ::UI::LoginUIProxy;

constexpr double AdvertisingIdPatience = 3;

/// The device's identifier is made once and for all, so the advertising identifier gets a moment to become part of it.
Task<> WaitForUDIDInit() {
    if (Application::Platform() != PlatformKind::Android) {
        co_return;
    }
    if (!NYX::Foundation::IsPlayServicesAvailable()) {
        KVN_LOG("No GP Service.");
        co_return;
    }
    const double start = Time::RealTimeAsDouble();
    std::string adid;
    int frameCount = -1;
    while (Time::RealTimeAsDouble() - start <= AdvertisingIdPatience) {
        ++frameCount;
        adid = Preferences::GetString(PlatformInfo::AdvertisingIdKey);
        if (!adid.empty()) {
            break;
        }
        co_await NextFrame();
    }
    KVN_LOG("Try Get adid: {0}, use time:{1}, frameCnt:{2}", adid, static_cast<float>(Time::RealTimeAsDouble() - start),
            frameCount);
}

/// Answers its failure instead of throwing it: no box may appear before the loading screen is up.
Task<std::exception_ptr> TryRequestEntrance() {
    try {
        ReportStage("Fetching the entrance");
        KVN_LOG_IN("Boot", "RequestEntrance start:{0}", Time::RealTime());
        Record("Entrance Request start");
        co_await SDKHandler::RequestEntrance();
        Record("Entrance Requested");
        LoginUIProxy::SetLoginProcess(::UI::LoginProgress::EntranceFetched);
        KVN_LOG_IN("Boot", "RequestEntrance end:{0}", Time::RealTime());
        Record("SetLoginProcess EntranceFetched");
        co_return nullptr;
    } catch (...) {
        Record("RequestEntrance Exception: " + Base::TextOf(std::current_exception()).Message);
        co_return std::current_exception();
    }
}

Task<> PrepareCachedContent() {
    ReportStage("Checking the download cache");
    co_await Boot::EngineCacheMigrate();
    Boot::SetCacheWatcherCollectTag();
    if (Entrance::EarlyIFixPatch()) {
        co_await Boot::LoadPatches();
        Boot::OnEarlyPatch();
    }
    if (Entrance::EnableDownloadStatistics()) {
        DownloadStatistics::Init();
    }
}

Task<> RequestAdsPermissionsAsync() {
    using NYX::Utils::ADPermissionType;
    const auto entrance = Entrance::EntranceResult();
    const std::string country =
        entrance && entrance->IsoCode ? *entrance->IsoCode : NYX::Foundation::LocaleCountryCode();
    const Base::CompletionSource<ADPermissionType> answer;
    NYX::Utils::ADPermissionsUtil::RequestPermission(country,
                                                     [answer](ADPermissionType given) { answer.TrySetResult(given); });
    SDKHandler::SetFirebaseConsent(co_await answer.GetTask());
}

Task<> RequestConsent() {
    if (!AppInfos::IsDomesticEdition && AppInfos::ChannelIdentifier() != ChannelIdentifiers::AppStoreRussia) {
        co_await RequestAdsPermissionsAsync();
    }
    if (Application::Platform() == PlatformKind::IOS) {
        AdjustAnalytics::RequestTrackingAuthorization();
        AdjustAnalytics::Init(AppInfos::IsDebug, SDKHandler::FacebookAppId(), AppInfos::ChannelIdentifier());
        Record("AdjustAnalytics Initialized");
    }
}

/// Queues the state that loads the game code, and tells it how the content update ended.
Task<> UpdateAndHandOver(CancellationToken cancel) {
    using namespace GameState;
    KVN_LOG_IN("Boot", "GSLogin start");
    const Base::CompletionSource<> hotResources;
    GameStateManager::AddState(GSBase::Create<GSHotfix>(hotResources.GetTask(), cancel));
    try {
        co_await GameApp::I().PrepareResources(Boot::HotResourcesProcess(cancel));
        cancel.ThrowIfCancellationRequested();
    } catch (...) {
        hotResources.TrySetException(std::current_exception());
        throw;
    }
    hotResources.TrySetResult();
}

} // namespace

Task<> GameBoot::Boot(CancellationToken cancel) {
    Record("Launch", true);
    KVN_LOG("Boot Start");
    co_await InitRuntimeEnvironment();
    StartRoutine(InitLoadingProgress());
    const std::exception_ptr entranceFailure = co_await TryRequestEntrance();
    co_await PrepareCachedContent();
    co_await WaitUntil([this] { return IsLoadingProgressInitialized; }, cancel);
    if (entranceFailure) {
        std::rethrow_exception(entranceFailure);
    }
    if (!Entrance::EntranceResult()) {
        // No entrance, though its request did not fail as the network does: the gateway answered without one, or
        // nothing answered at its address at all (a returning player's kept address, the services stopped). The box
        // is the internal error's, with a retry.
        Record("Entrance info is null");
        if (const std::string reason = Entrance::ErrorMsg(); !reason.empty()) {
            D::Error("No entrance: " + reason);
        }
        throw Base::Exception("Entrance info is null");
    }
    if (Version(AppInfos::Version()) < MinimumCompatibleVersion) {
        Boot::ReportStop(Base::Format("Version {0} must be updated to {1} or later", AppInfos::Version(),
                                      MinimumCompatibleVersion.ToString()));
        CommonMsgUIProxy::ShowForceUpdateMessage();
        co_return;
    }
    Record("Version Checked");
    CheckEntranceError();
    co_await RequestConsent();
    co_await UpdateAndHandOver(cancel);
}

Task<> GameBoot::InitRuntimeEnvironment() {
    ReportStage("Identifying the device");
    Boot::InitializeDevelopmentSettings();
    Entrance::OnEntrance.AddOnce({this, &GameBoot::OnEntranceParsed});
    NYX::Foundation::Init(true);
    AppInfos::CheckEmulator();
    co_await WaitForUDIDInit();
    PlatformInfo::I().MarkUDIDAvailable(true);
    if (const auto provider = GameApp::I().SDKInfoProvider) {
        CustomerServices::Instance().Init(*provider);
    }
    KVN_LOG("InitRuntimeEnvironment end");
    Record("Initialize Runtime Environment");
}

Base::Routine GameBoot::InitLoadingProgress() {
    IsLoadingProgressInitialized = false;
    co_yield Base::WaitForEndOfFrame();
    LogExceptions([] {
        LoginUIProxy::ShowProgress(0);
        KVN_LOG_IN("InitLoadingProgress", "LoadLanguageAsync end");
        Record("LoadLanguageAsync end");
    });
    SetFixAssetButtonActive(true);
    IsLoadingProgressInitialized = true;
}

void GameBoot::OnEntranceParsed(const std::shared_ptr<NYX::EntranceResult>& entranceInfo) {
    if (AppInfos::IsDebug) {
        for (const char* source : {"dynamic", "ondemand", "hotfix"}) {
            Boot::GMUpdateBundSourceVersion(entranceInfo->BundleSource, source);
        }
    }
    MinimumCompatibleVersion = Version(AppInfos::Version());
    ReadVersionInfo();
    KVN_LOG("[Logo] minimumCompatibleVersion:{0}", MinimumCompatibleVersion.ToString());
}

void GameBoot::ReadVersionInfo() {
    const auto entrance = Entrance::EntranceResult();
    if (!entrance || entrance->MinCompatibleVersion.empty()) {
        D::Error("Failed to get minimum compatible version from entrance");
        return;
    }
    MinimumCompatibleVersion = Version(entrance->MinCompatibleVersion);
}

void GameBoot::CheckEntranceError() {
    if (Entrance::ErrorMsg().empty()) {
        return;
    }
    const std::string text = "Entrance : " + Entrance::ErrorMsg();
    SDKHandler::TraceApplicationLog("Login_Entrance_Error", {});
    Boot::ReportStop(text);
    CommonMsgUIProxy::ShowInternalErrorMessage(Base::Delegate<void()>(this, &GameBoot::RestartBoot), text);
    throw Base::OperationCanceledException();
}

} // namespace KVN
