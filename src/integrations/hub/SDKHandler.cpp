#include "integrations/hub/SDKHandler.h"

#include "base/Immortal.h"
#include "core/log/D.h"
#include "core/sdk/SDKManager.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/NamesSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"
#include "sdk/core/V3SDKManager.h"

namespace KVN {
namespace {

using Engine::Application;

struct State {
    std::shared_ptr<IAppInfoProvider> Provider;
    /// Unset while the platform SDK is starting.
    std::optional<bool> NYXInitialized;
    std::string PlayerID;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

void LogDropped(std::string_view call) {
    D::Warning("SDKHandler.{0} is dropped: the hub is not initialised.", call);
}

/// Null, with the call logged as dropped, before Init.
template <class Module>
std::shared_ptr<Module> ModuleFor(std::string_view call = __builtin_FUNCTION()) {
    auto module = SDKManager::Get<Module>();
    if (!module) {
        LogDropped(call);
    }
    return module;
}

void RegisterModules(const IAppInfoProvider&) {
    SDKManager::Register<SDKStatistics>();
}

NYX::SDKAppInfo MakeAppInfo(const IAppInfoProvider& provider) {
    NYX::SDKAppInfo info{.GameId = provider.GameID(),
                         .GameVersion = Application::Version(),
                         .ClientKey = provider.ClientKey(),
                         .Env = provider.Env(),
                         .NameAddress = provider.NameAddress(),
                         .IsPublishedOnMainland = provider.DomesticEdition(),
                         .WindowsBundleId = provider.BundleID()};
    if (const auto settings = Settings::ProjectSettings::Get<NamesSettings>()) {
        info.CDNUrls = settings->CDNUrls;
    }
    if (const auto* backup = dynamic_cast<const IBackupNamesProvider*>(&provider)) {
        info.NameAddress2 = backup->NamesAddress2();
        info.NameAddress3 = backup->NamesAddress3();
    }
    return info;
}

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
    const auto provider = std::dynamic_pointer_cast<IAppInfoProvider>(context);
    if (!provider) {
        throw Base::InvalidCastException("The SDK context is no IAppInfoProvider.");
    }
    GetState().Provider = provider;
    RegisterModules(*provider);
    SDKManager::Init(std::move(context));
    InitNYX();
    Engine::Log::Info("SDK.Init End ....");
}

void SDKHandler::SetContext(std::shared_ptr<ISDKContext> context) {
    SDKManager::SetContext(context);
    if (const auto player = std::dynamic_pointer_cast<ISDKInfoProvider>(context)) {
        GetState().PlayerID = std::to_string(player->PlayerID());
    }
}

Base::Task<> SDKHandler::RequestEntrance() {
    std::optional<bool>& initialized = GetState().NYXInitialized;
    while (!initialized) {
        co_await Engine::NextFrame();
    }
    if (!*initialized) {
        initialized.reset();
        InitNYX();
        D::Error("V3SDKManager init failed");
        throw SDK::EntranceTimeOutException("Failed to request entrance");
    }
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
    return SDKManager::Get<SDKStatistics>();
}

void SDKHandler::TraceApplicationLog(const std::string& evtName, const std::string& evtParam) {
    if (const auto statistics = ModuleFor<SDKStatistics>()) {
        statistics->TraceApplicationLog(evtName, evtParam);
    }
}

} // namespace KVN
