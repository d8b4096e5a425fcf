#include "host/client/Launch.h"

#include "app/states/GameStateManager.h"
#include "base/text/Strings.h"
#include "boot/RegisterTypes.h"
#include "boot/Report.h"
#include "boot/hotfix/GSHotfix.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/hub/NamesSettings.h"
#include "launcher/Launcher.h"
#include "platform/engine/Application.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/SceneLoader.h"
#include "sdk/core/runtime/Lifecycle.h"
#include "sdk/core/util/DeepLinkManager.h"

#include <cstdio>

namespace Host {
namespace {

using namespace KVN;

constexpr const char* BootScene = "Boot";
/// Time for what has just been opened to finish appearing, so that a screenshot shows it.
constexpr double SettleSeconds = 0.4;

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
}

/// Only the first outcome counts.
Base::Task<> Finish(std::FILE* stream, std::string line, int exitCode) {
    static bool s_Finishing = false;
    if (std::exchange(s_Finishing, true)) {
        co_return;
    }
    co_await Engine::DelayUnscaled(SettleSeconds);
    co_await Engine::DelayFrames(2);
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
    Boot::Stopped.Add([](const std::string& reason) {
        Finish(stderr, "kvn-client: the boot stopped. " + reason, EXIT_FAILURE).Forget();
    });
}

} // namespace

void Launch(const Options& options) {
    Boot::RegisterTypes();
    Sample::RegisterTypes();
    if (!options.Server.empty()) {
        UseServer(std::string(Base::TrimEnd(options.Server, "/")));
    }
    if (options.ExitWhenReady) {
        ExitWhenReady();
    }
    NYX::ForegroundChangeTool::BootstrapInit();
    NYX::DeepLinkManager::Initialize();
    Engine::SceneLoader::Load(BootScene);
}

} // namespace Host
