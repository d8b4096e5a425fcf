/*
 * Starts the outside-SDK modules and the platform SDK, and is the one front through which the game
 * reaches statistics, crash reports, ads and audio recording. Init stores the provider, registers
 * the modules, hands them the context and starts the platform SDK, whose callback writes
 * NYXInitialized. RequestEntrance polls that flag frame by frame before it turns to Entrance, so
 * Init has to come first. Calls that need a registered module go through ModuleFor and are dropped
 * with a warning when it is absent; the ad calls depend instead on the Ads object that InitMaxAds
 * creates.
 */
#include "integrations/hub/SDKHandler.h"

#include "core/log/D.h"
#include "core/sdk/SDKManager.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/NamesSettings.h"
#include "integrations/hub/SDKShare.h"
#include "integrations/wrappers/FacebookAnalytics.h"
#include "integrations/wrappers/FirebaseAnalytics.h"
#include "integrations/wrappers/FirebaseCrashlytics.h"
#include "integrations/wrappers/MainlandAnalytics.h"
#include "integrations/wrappers/MaxAds.h"
#include "integrations/wrappers/PangleAds.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/features/AudioRecordManager.h"
#include "sdk/manager/V3SDKManager.h"

namespace KVN {
namespace {

using Engine::Application;
using NYX::Utils::AudioRecordManager;

struct State {
    // Null until Init. InitNYX dereferences it without a test, so it must be set before the
    // platform SDK is started.
    std::shared_ptr<IAppInfoProvider> Provider;
    /// Unset while the platform SDK is starting.
    std::optional<bool> NYXInitialized;
    // From the last context that knew a player; empty before that. InitMaxAds hands it to the ads.
    std::string PlayerID;
    std::shared_ptr<SDK::IAds> Ads;
};

State& GetState() {
    static NYX::RunState<State> s_State;
    return *s_State;
}

void LogDropped(std::string_view call) {
    D::Warning("SDKHandler.{0} is dropped: the hub is not initialised.", call);
}

/// Null, with the call logged as dropped, before Init.
template <class Module>
std::shared_ptr<Module> ModuleFor(std::string_view call = __builtin_FUNCTION()) {
    // The default argument is evaluated where ModuleFor is called, so the warning names the
    // caller: from TraceApplicationLog it reads "SDKHandler.TraceApplicationLog is dropped".
    auto module = SDKManager::Get<Module>();
    if (!module) {
        LogDropped(call);
    }
    return module;
}

void RegisterModules(const IAppInfoProvider& provider) {
    SDKManager::Register<SDKStatistics>();
    // Leaves the share modules out only on x86 devices that are not ChromeOS. An x86 Chromebook
    // gets them, and so does anything that is not x86.
    if (provider.ChromeOS() || !provider.X86()) {
        SDKManager::Register<WhatsAppShare>();
        SDKManager::Register<FacebookShare>();
    }
    SDKManager::Register<FirebaseCrashlytics>();
    if (provider.DomesticEdition()) {
        if (Application::Platform() == Engine::PlatformKind::IOS) {
            SDKManager::Register<BDA>();
        }
        SDKManager::Register<SolarEngineAnalytics>();
    }
}

NYX::SDKAppInfo MakeAppInfo(const IAppInfoProvider& provider) {
    // GameVersion is the application's own version, not the provider's GameVersion. Designated
    // initialisers must keep the order in which SDKAppInfo declares its fields.
    NYX::SDKAppInfo info{.GameId = provider.GameID(),
                         .GameVersion = Application::Version(),
                         .ClientKey = provider.ClientKey(),
                         .Env = provider.Env(),
                         .NameAddress = provider.NameAddress(),
                         .IsPublishedOnMainland = provider.DomesticEdition(),
                         .WindowsBundleId = provider.BundleID()};
    // Without the settings CDNUrls stays empty, and the platform SDK does not start without any.
    if (const auto settings = Settings::ProjectSettings::Get<NamesSettings>()) {
        info.CDNUrls = settings->CDNUrls;
    }
    // Backup addresses are optional. IBackupNamesProvider is unrelated to IAppInfoProvider, so
    // only a cast at run time can tell whether this provider offers them too.
    if (const auto* backup = dynamic_cast<const IBackupNamesProvider*>(&provider)) {
        info.NameAddress2 = backup->NamesAddress2();
        info.NameAddress3 = backup->NamesAddress3();
    }
    return info;
}

// The outcome arrives through the callback, which settles NYXInitialized either way.
// RequestEntrance waits for that value and would wait on if it were never set.
void InitNYX() {
    NYX::V3SDKManager::Instance().Init(
        std::make_shared<NYX::SDKAppInfo>(MakeAppInfo(*GetState().Provider)),
        [](bool success, const std::string& message, const std::optional<std::string>& data) {
            KVN_LOG_IN("InitNYX", data.value_or(""));
            GetState().NYXInitialized = success;
            if (success) {
                Engine::Log::Info("V3SDKManager Init success");
            } else {
                D::Error("V3SDKManager init failed: " + message);
            }
        });
}

} // namespace

void SDKHandler::Init(std::shared_ptr<ISDKContext> context) {
    if (!context) {
        throw Base::ArgumentNullException("context");
    }
    Engine::Log::Info("SDK.Init Start ....");
    // Both checks come before any state is changed or module registered, so a refused context
    // leaves the hub as it was.
    const auto provider = std::dynamic_pointer_cast<IAppInfoProvider>(context);
    if (!provider) {
        throw Base::InvalidCastException("The SDK context is no IAppInfoProvider.");
    }
    GetState().Provider = provider;
    // Registered before SDKManager::Init, which is given the context for them.
    RegisterModules(*provider);
    SDKManager::Init(std::move(context));
    InitNYX();
    Engine::Log::Info("SDK.Init End ....");
}

void SDKHandler::SetContext(std::shared_ptr<ISDKContext> context) {
    SDKManager::SetContext(context);
    // A context without a player keeps the previous id. Ads that already exist are not told of a
    // new one; that takes SetMaxAdsUserID.
    if (const auto player = std::dynamic_pointer_cast<ISDKInfoProvider>(context)) {
        GetState().PlayerID = std::to_string(player->PlayerID());
    }
}

Base::Task<> SDKHandler::RequestEntrance() {
    // A reference, not a copy: the callback writes to the state between frames, and a copy would
    // never change and keep the loop going.
    std::optional<bool>& initialized = GetState().NYXInitialized;
    while (!initialized) {
        co_await Engine::NextFrame();
    }
    if (!*initialized) {
        // The start failed, as it does offline. The fresh start is awaited, so that the player's one retry, once the
        // network is back, completes the boot instead of only restarting the platform SDK.
        initialized.reset();
        // Started only after the reset, since a callback that answered at once would otherwise
        // have its result wiped.
        InitNYX();
        D::Error("V3SDKManager init failed");
        while (!initialized) {
            co_await Engine::NextFrame();
        }
        if (!*initialized) {
            // Thrown as a timeout so that the boot counts it as the network's failure. The flag
            // stays false, so the next call skips the first wait and starts the platform SDK
            // afresh.
            throw SDK::EntranceTimeOutException("Failed to request entrance");
        }
    }
    // A local file takes the place of the gateway. If it exists but holds no record, the exception
    // leaves this method and the gateway is not asked.
    if (!Entrance::GetLocalEntranceInfo()) {
        co_await Entrance::EntranceReq();
    }
}

void SDKHandler::SetExitCallback(const NYX::Login::ExitCallBack& callBack) {
    NYX::V3SDKManager::Instance().SetCommonCallback(callBack);
}

void SDKHandler::SetLogoutCallback(std::function<void()> callback) {
    NYX::V3SDKManager::Instance().SetOnLogoutRequestedCallback(std::move(callback));
}

std::shared_ptr<SDKStatistics> SDKHandler::Statistics() {
    // Gives null before Init without logging a dropped call, so callers have to test the result.
    return SDKManager::Get<SDKStatistics>();
}

void SDKHandler::TraceApplicationLog(const std::string& evtName, const std::string& evtParam) {
    if (const auto statistics = ModuleFor<SDKStatistics>()) {
        statistics->TraceApplicationLog(evtName, evtParam);
    }
}

void SDKHandler::SetFirebaseConsent(NYX::Utils::ADPermissionType permissions) {
    FirebaseAnalytics::SetConsent(permissions);
}

void SDKHandler::LogFirebaseEvent(const std::string& name) {
    FirebaseAnalytics::TraceEvent(name);
}

void SDKHandler::LogFirebaseEvent(const std::string& name, const IPurchaseInfo& info) {
    FirebaseAnalytics::TraceEvent(name, info);
}

void SDKHandler::SetFirebaseUserEmail(const std::string& email) {
    FirebaseAnalytics::InitiateOnDeviceConversionMeasurementWithEmailAddress(email);
}

Base::Task<std::string> SDKHandler::GetFirebaseInstanceIDAsync(Base::CancellationToken ct) {
    return FirebaseAnalytics::GetFirebaseInstanceID(std::move(ct));
}

void SDKHandler::FirebaseCrashlyticsLog(const std::string& msg) {
    // An empty message skips the lookup as well, so it is not reported as a dropped call.
    if (const auto crashes = msg.empty() ? nullptr : ModuleFor<FirebaseCrashlytics>()) {
        crashes->Log(msg);
    }
}

void SDKHandler::FirebaseCrashlyticsLogException(const std::exception& exception) {
    // Only Base::Exception carries a stack trace. Other exceptions are reported by their what()
    // alone, through the string overload below.
    const auto* ours = dynamic_cast<const Base::Exception*>(&exception);
    FirebaseCrashlyticsLogException(Base::Format("Q9E: {0} {1}", exception.what(), ours ? ours->StackTrace() : ""));
}

void SDKHandler::FirebaseCrashlyticsLogException(const std::string& msg) {
    if (const auto crashes = ModuleFor<FirebaseCrashlytics>()) {
        crashes->LogException(Base::Exception(msg));
    }
}

void SDKHandler::SetFirebaseCrashlyticsCustomKey(const std::string& key, const std::optional<std::string>& value) {
    if (const auto crashes = ModuleFor<FirebaseCrashlytics>()) {
        crashes->SetCustomKey(key, value);
    }
}

void SDKHandler::LogFacebookEvent(const std::string& name) {
    FacebookAnalytics::LogEvent(name);
}

void SDKHandler::LogFacebookEvent(const std::string& name, const std::string& parameterName,
                                  const Base::Value& parameterValue) {
    FacebookAnalytics::TraceEvent(name, parameterName, parameterValue);
}

void SDKHandler::LogFacebookPurchase(const IPurchaseInfo& info) {
    FacebookAnalytics::TracePurchase(info);
}

std::string SDKHandler::FacebookAppId() {
    return FacebookAnalytics::AppID();
}

void SDKHandler::InitMaxAds() {
    // Both the identifier and the version must match exactly. Ads then stays null, so the ad calls
    // below behave as they do before initialisation.
    if (Application::Identifier() == "com.lumorax.zeb.huawei" && Application::Version() == "0.83.0") {
        Engine::Log::Info("Skipping max ads initialization for huawei (0.83.0)");
        return;
    }
    State& state = GetState();
    // A repeated call keeps the first ads object, with its user and unit ids.
    if (state.Ads) {
        return;
    }
    if (!state.Provider) {
        LogDropped(__func__);
        return;
    }
    // The edition picks the network once; from here on the rest of the code sees only IAds, except
    // SetMaxAdsUnitID.
    if (state.Provider->DomesticEdition()) {
        state.Ads = std::make_shared<SDK::PangleAds>();
    } else {
        state.Ads = std::make_shared<SDK::MaxAds>();
    }
    state.Ads->Initialize();
    state.Ads->SetUserID(state.PlayerID);
    Engine::Log::Info("Set Ads SDK user id: " + state.PlayerID);
}

bool SDKHandler::IsMaxAdsReady() {
    return GetState().Ads && GetState().Ads->IsRewardedAdReady();
}

void SDKHandler::ShowMaxAds(std::function<void(int)> callback) {
    if (const auto& ads = GetState().Ads) {
        ads->ShowRewardedAd(std::move(callback));
    } else if (callback) {
        // Without ads the callback is still run, at once, so a caller waiting for the outcome is
        // not left hanging.
        callback(SDK::IAds::NotShown);
    }
}

bool SDKHandler::IsMaxAdsPlaying() {
    return GetState().Ads && GetState().Ads->Playing();
}

void SDKHandler::SetMaxAdsUserID(const std::string& userID) {
    if (const auto& ads = GetState().Ads) {
        ads->SetUserID(userID);
    }
}

void SDKHandler::SetMaxAdsUnitID(const std::string& unitID) {
    // The cast gives null for PangleAds and before InitMaxAds, so the unit id is ignored in both
    // cases and has to be set again once MaxAds exists.
    if (const auto ads = std::dynamic_pointer_cast<SDK::MaxAds>(GetState().Ads)) {
        ads->SetAdUnitID(unitID);
    }
}

void SDKHandler::StartRecording(const std::string& path, int format, std::function<void(float)> volumeCallback,
                                std::function<void(bool, const std::string&, float)> finishCallback) {
    using Code = NYX::Utils::NYXAudioRecordResultCode;
    // The number must be one of AudioFormat's values, as the cast takes it unchanged.
    AudioRecordManager::Instance().StartRecording(
        path, static_cast<NYX::Utils::AudioFormat>(format), std::move(volumeCallback),
        [finish = std::move(finishCallback)](Code code, const std::string& message, float seconds) {
            // The callback may be left out, and calling an empty std::function would throw. Every
            // code but Success becomes false, so the reason for a failure is left only in the
            // message.
            if (finish) {
                finish(code == Code::Success, message, seconds);
            }
        });
}

void SDKHandler::StopRecording() {
    AudioRecordManager::Instance().StopRecording();
}

bool SDKHandler::IsRecording() {
    return AudioRecordManager::Instance().IsRecording();
}

void SDKHandler::PlayRecording(const std::string& path, std::function<void()> onFinish) {
    AudioRecordManager::Instance().PlayRecording(path, std::move(onFinish));
}

void SDKHandler::StopPlaying() {
    AudioRecordManager::Instance().StopPlaying();
}

} // namespace KVN
