#include "host/client/Launch.h"

#include "app/states/GameStateManager.h"
#include "base/text/Escape.h"
#include "base/text/Strings.h"
#include "boot/RegisterTypes.h"
#include "boot/Report.h"
#include "boot/hotfix/GSHotfix.h"
#include "devtools/RegisterTypes.h"
#include "devtools/gm/KelvoGMAPISettings.h"
#include "devtools/remote/EvaluationService.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/SLSAnalytics.h"
#include "integrations/hub/NamesSettings.h"
#include "launcher/Launcher.h"
#include "platform/engine/Application.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/SceneLoader.h"
#include "platform/entities/DefaultWorldInitialization.h"
#include "resources/bundles/Bundle.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/util/DeepLinkManager.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "sdk/login/AndroidLoginProxy.h"
#include "sdk/login/DiscordLogin.h"
#include "sdk/login/FBLoginProxy.h"
#include "sdk/login/GooglePlayGamesLogin.h"
#include "sdk/login/HmsLoginProxy.h"
#include "sdk/login/LineLoginProxy.h"
#include "sdk/login/MailboxLoginProxy.h"
#include "sdk/login/OneClickLogin.h"
#include "sdk/login/OtherChannelLogin.h"
#include "sdk/login/PhoneLoginProxy.h"
#include "sdk/login/QuolbaLogin.h"
#include "sdk/login/SDKAuthGoogle.h"
#include "sdk/login/TwitterLogin.h"
#include "sdk/login/VKLogin.h"
#include "sdk/login/WechatLoginProxy.h"
#include "sdk/manager/Lifecycle.h"
#include "sdk/pay/alipay/AliPay.h"
#include "sdk/pay/android/AndroidPay.h"
#include "sdk/pay/catappult/CatappultPay.h"
#include "sdk/pay/flexion/FlexionPay.h"
#include "sdk/pay/google/GoogleChannelPay.h"
#include "sdk/pay/google/SDKPayGplayProxy.h"
#include "sdk/pay/hms/HmsPay.h"
#include "sdk/pay/paypal/PaypalPay.h"
#include "sdk/pay/web/AggregatePay.h"
#include "sdk/pay/wechat/WechatPay.h"
#include "sdk/services/push/PushChannels.h"
#include "ui/windows/UIBase.h"

#include <cstdio>
#include <optional>

namespace Host {
namespace {

using namespace KVN;

constexpr const char* BootScene = "Boot";
/// Time for what has just been opened to finish appearing, so that a screenshot shows it.
constexpr double SettleSeconds = 0.4;
/// The longest a ready client waits, in real time, for its analytics records to be delivered.
constexpr double DeliverySeconds = 10;

void UseServer(const std::string& url) {
    if (const auto names = NamesSettings::Instance()) {
        for (std::string* address :
             {&names->DomesticGoldNamesAddress, &names->DomesticBetaNamesAddress, &names->GoldNamesAddress,
              &names->GoldNamesAddress2, &names->GoldNamesAddress3, &names->BetaNamesAddress, &names->BetaNamesAddress2,
              &names->BetaNamesAddress3, &names->DevNamesAddress}) {
            *address = url;
        }
        names->CDNUrls = {url};
    }
    if (const auto stream = KVNConfig::KinesisConfig::Instance()) {
        stream->ServiceUrl = url;
    }
    if (const auto sdk = NYX::SDKSettings::Instance()) {
        // The local services play WeChat's OAuth service below this path.
        sdk->WechatOAuthUrl = url + "/wechat";
    }
    // And the GM web service of every environment.
    if (const auto gm = Q9::KelvoGMAPISettings::Instance()) {
        for (const char* environment : {"dev", "beta", "gold"}) {
            gm->hosts.Set(environment, url + "/gm/command");
        }
    }
}

/// Records that wait in memory or are being sent at quit go to the disk cache for the next start, but whoever reads a
/// ready boot's records wants them now: the client stays until both uploaders are idle, or for a bounded time.
Base::Task<> DeliverRecords() {
    using Engine::Time;
    const double deadline = Time::RealTimeAsDouble() + DeliverySeconds;
    const auto idle = [] { return KinesisAnalytics::Idle() && SLSAnalytics::Idle(); };
    co_await Engine::WaitUntil([&] { return idle() || Time::RealTimeAsDouble() >= deadline; });
    if (!idle()) {
        fmt::print(stderr, "kvn-client: quitting with analytics records undelivered after {} s.\n", DeliverySeconds);
    }
}

/// Whether a window has come out, loaded or not, and the first reason the boot stopped.
struct Windows {
    bool AnyDone = false;
    std::optional<std::string> Failure;
};

Windows& TheWindows() {
    static Windows s_Windows;
    return s_Windows;
}

void NoteWindows() {
    UI::UIBase::OnWindowLoaded.Add([](UI::UIBase&) { TheWindows().AnyDone = true; });
    UI::UIBase::OnWindowLoadFailed.Add([](UI::UIBase&) { TheWindows().AnyDone = true; });
}

/// Only the first outcome counts. A game whose boot stopped while it settled, as for a bundle that its first window
/// could not load, is not ready: it would show nothing there.
Base::Task<> Finish(std::FILE* stream, std::string line, int exitCode) {
    static bool s_Finishing = false;
    if (std::exchange(s_Finishing, true)) {
        co_return;
    }
    co_await Engine::DelayUnscaled(SettleSeconds);
    if (exitCode == EXIT_SUCCESS) {
        const double deadline = Engine::Time::RealTimeAsDouble() + DeliverySeconds;
        co_await Engine::WaitUntil(
            [deadline] { return TheWindows().AnyDone || Engine::Time::RealTimeAsDouble() >= deadline; });
        // A bundle that the first window or its tables found damaged is being fetched again: whether the game can
        // show them, or stops at a box, is that fetch's to say.
        co_await Engine::WaitUntil([deadline] {
            return !ResourceManagement::Bundle::AnyRefetching() || Engine::Time::RealTimeAsDouble() >= deadline;
        });
        co_await DeliverRecords();
    }
    co_await Engine::DelayFrames(2);
    if (const std::optional<std::string>& failure = TheWindows().Failure; failure && exitCode == EXIT_SUCCESS) {
        stream = stderr;
        line = "kvn-client: the boot stopped. " + Base::EscapedLines(*failure);
        exitCode = EXIT_FAILURE;
    }
    fmt::print(stream, "{}\n", line);
    std::fflush(stream);
    Engine::Application::Quit(exitCode);
}

void ExitWhenReady() {
    GameState::GameStateManager::OnEnterGameState.Add([](const GameState::StatePtr& state) {
        if (!std::dynamic_pointer_cast<GameState::GSHotfix>(state)) {
            Finish(stdout, "ready", EXIT_SUCCESS).Forget();
        }
    });
    // A stop after the game was ready, such as content that the running game cannot load, still fails the run.
    Boot::Stopped.Add([](const std::string& reason) {
        if (!TheWindows().Failure) {
            TheWindows().Failure = reason;
        }
        // The reason can name a window or table of downloaded content.
        Finish(stderr, "kvn-client: the boot stopped. " + Base::EscapedLines(reason), EXIT_FAILURE).Forget();
    });
    NoteWindows();
}

} // namespace

void Launch(const Options& options) {
    Boot::RegisterTypes();
    DevTools::RegisterTypes();
    Sample::RegisterTypes();
    // As the engine does when it starts: the program's bootstrap makes the game world.
    Engine::Entities::DefaultWorldInitialization::Initialize();
    if (!options.Server.empty()) {
        UseServer(std::string(Base::TrimEnd(options.Server, "/")));
    }
    if (options.ExitWhenReady) {
        ExitWhenReady();
    }
    Vexar::EvaluationService::SetOnNetwork(options.EvalNetwork);
    NYX::ForegroundChangeTool::BootstrapInit();
    NYX::GoogleChannelPay::BootstrapInit();
    NYX::SDKPayGplayProxy::BootstrapInit();
    NYX::HmsPay::BootstrapInit();
    NYX::PaypalPay::BootstrapInit();
    NYX::AndroidPay::BootstrapInit();
    NYX::CatappultPay::BootstrapInit();
    NYX::FlexionPay::BootstrapInit();
    NYX::AliPay::BootstrapInit();
    NYX::WechatPay::BootstrapInit();
    NYX::WechatPayH5::BootstrapInit();
    NYX::AggregatePay::BootstrapInit();
    NYX::AMLoginProxy::BootstrapInit();
    NYX::FBLoginProxy::BootstrapInit();
    NYX::AndroidGlobalLogin::BootstrapInit();
    NYX::OtherChannelLogin::BootstrapInit();
    NYX::SDKAuthGoogle::BootstrapInit();
    NYX::AndroidLoginProxy::BootstrapInit();
    NYX::DiscordLogin::BootstrapInit();
    NYX::TwitterLogin::BootstrapInit();
    NYX::VKLogin::BootstrapInit();
    NYX::LineLoginProxy::BootstrapInit();
    NYX::QuolbaLogin::BootstrapInit();
    NYX::GooglePlayGamesLogin::BootstrapInit();
    NYX::HmsLoginProxy::BootstrapInit();
    NYX::MailboxLoginProxy::BootstrapInit();
    NYX::PhoneLoginProxy::BootstrapInit();
    NYX::OneClickLogin::BootstrapInit();
    NYX::WechatLoginProxy::BootstrapInit();
    NYX::Push::BootstrapChannels();
    NYX::DeepLinkManager::Initialize();
    Engine::SceneLoader::Load(BootScene);
}

} // namespace Host
