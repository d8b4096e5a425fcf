/*
 * Connects the boot controller's calls to the framework's managers, to event subscribers and to
 * the one registered IGameApp. Init has to finish before Update and LateUpdate do any work, and
 * PrepareResources starts windows and audio only after the hot resources have arrived. Calls about
 * the session go to the registered game: without one, ResolveGameState throws, Restart goes back
 * to the hotfix state, and LogoutAccount does nothing. The server handlers at the top share the
 * time of the last connection to report how long it lasted.
 */
#include "boot/application/GameApp.h"

#include "app/device/PlatformUtil.h"
#include "app/quality/GameQuality.h"
#include "app/quality/OnDemandRendingMgr.h"
#include "app/scenes/GameSceneMgr.h"
#include "app/states/GameStateManager.h"
#include "boot/ProcessState.h"
#include "boot/application/AppInfos.h"
#include "boot/application/DeepLinkManager.h"
#include "boot/hotfix/GSHotfix.h"
#include "boot/screens/LoginUIProxy.h"
#include "config/format/Timestamps.h"
#include "config/tables/CfgRecycle.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/manifest/BundleSourceMgr.h"
#include "content/streaming/StreamingManager.h"
#include "core/device/AndroidDialog.h"
#include "core/log/D.h"
#include "core/threads/ThreadMgr.h"
#include "core/timers/TimerManager.h"
#include "core/update/FrameUpdateRegistry.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/audio/SDKWwiseMgr.h"
#include "integrations/files/FileServer.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/SDKHandler.h"
#include "net/game/GameServer.h"
#include "net/game/NetConnector.h"
#include "net/game/NetMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/Time.h"
#include "resources/facade/ResourceMgr.h"
#include "ui/windows/UIMgr.h"
#include "ui/windows/WndMgr.h"

namespace KVN {
namespace {

using namespace ResourceManagement;
using GameState::GameStateManager;

/// When the game server was last connected to, in local milliseconds.
int64_t& LastConnectedTime() {
    static Base::Renewable<int64_t> s_Time(Boot::ProcessStates());
    return *s_Time;
}

bool IsIOS() {
    return Engine::Application::Platform() == Engine::PlatformKind::IOS;
}

void OnConnectingServer(const std::string& address, int port) {
    SDKHandler::TraceApplicationLog("Connecting Server", Base::Format("Connecting Server: {0}:{1}", address, port));
}

// Stores the time whatever `error` says. OnGameServerDisconnect subtracts it: connected at 5000
// and lost at 65000 is reported as 60000 milliseconds.
void OnConnectedServer(SocketError error) {
    constexpr int NotTimed = -1;
    LastConnectedTime() = Common::GetLocalTimestamp();
    SDKStatistics::TraceClientTcpConnect(GameServer::ConnectionID(), "connect", "tcp", GameServer::Address(),
                                         GameServer::Port(), ::Net::ToString(error), NetConnector::LastConnectAddress(),
                                         NotTimed, NotTimed, NotTimed, NotTimed);
}

void OnGameServerDisconnect(SocketError error) {
    SDKStatistics::TraceClientTcpDisconnect(GameServer::ConnectionID(), "disconnect", ::Net::ToString(error),
                                            Common::GetLocalTimestamp() - LastConnectedTime());
}

void MarkCacheUsed() {
    if (const auto remote = BundleSourceMgr::Remote()) {
        EngineCacheMgr::MarkAsUsed(remote->Get(AppInfos::HotfixSourceName).get());
    }
}

// Asks for nothing when the name is empty, when StreamingManager does not know the group, or when
// the group is ready, so it can be called again at every change of quality.
void RetrieveGroup(const std::string& groupName) {
    std::shared_ptr<StreamingGroup> group;
    if (!groupName.empty() && StreamingManager::TryGetGroup(groupName, group) && !group->IsReady()) {
        StreamingManager::RetrieveGroup(groupName, RetrieveTiming::AnyTime, RetrieveType::Immediately);
    }
}

} // namespace

void GameApp::Init() {
    ::DeepLinkManager::Init({});
    // The links are read before this because one of them may turn on AppInfos::IsDebug, which
    // decides the environment that FileServer is given below.
    SDKHandler::Init(std::make_shared<AppInfoProvider>());
    ThreadMgr::Init();
    NetMgr::Init();
    UIMgr::Initialize();
    GameSceneMgr::Init();
    GameServer::Init();
    GameServer::Connecting.AddOnce(&OnConnectingServer);
    GameServer::Connected.AddOnce(&OnConnectedServer);
    GameServer::OnGatewayDisconnect.AddOnce(&OnGameServerDisconnect);
    FileServer::Init(AppInfos::Env(),
                     AppInfos::IsDomesticEdition ? FileServer::Provider::Aliyun : FileServer::Provider::Google);
    TimerManager::Init();
    OnDemandRendingMgr::Init();
    Cfg::CfgRecycle::I().Init();
    // Set last, so that no frame drives the managers if a step above throws.
    s_Initialized = true;
}

// The flag falls first, so Update and LateUpdate do nothing from here on. Handlers of DeInitEvent
// run when the thread and rendering managers are already down.
void GameApp::DeInit() {
    s_Initialized = false;
    ThreadMgr::DeInit();
    OnDemandRendingMgr::DeInit();
    DeInitEvent.Raise();
}

void GameApp::Update() {
    if (!s_Initialized) {
        return;
    }
    // Despite their names, the two FixedUpdate calls here run once per Update, not at a fixed
    // step.
    ThreadMgr::FixedUpdate();
    GameStateManager::Update();
    NetMgr::FixedUpdate();
    FrameUpdateRegistry::Update(Engine::Time::DeltaTime());
    OnDemandRendingMgr::Update();
}

void GameApp::LateUpdate() {
    if (!s_Initialized) {
        return;
    }
    GameStateManager::LateUpdate();
    FrameUpdateRegistry::LateUpdate(Engine::Time::DeltaTime());
}

void GameApp::OnApplicationPause() {
    ApplicationPauseEvent.Raise();
}

void GameApp::OnApplicationResume(int64_t duration) {
    ApplicationResumeEvent.Raise(duration);
}

void GameApp::OnApplicationPostResume() {
    ApplicationPostResumeEvent.Raise();
}

void GameApp::OnApplicationQuit() {
    SDKHandler::FirebaseCrashlyticsLog("OnApplicationQuit");
    ApplicationQuitEvent.Raise();
    // Subscribers have heard of the quit before the game does. The local shared_ptr keeps the game
    // alive through its own Quit, even if m_App changes meanwhile; Restart, LogoutAccount and
    // ResolveGameState do the same.
    if (const auto app = m_App) {
        app->Quit();
    }
}

Base::Task<> GameApp::PrepareResources(Base::Task<> hotResourcesTask) {
    // If the hot resources failed, the exception leaves from here, and neither windows nor audio
    // are started.
    co_await hotResourcesTask;
    KVN::UI::WndMgr::Init();
    co_await SDKWwiseMgr::Init(false);
    // The language is chosen once audio is up and before the ready handlers run, so a sound they
    // start already has it.
    SDKWwiseMgr::SetCurrentLanguage(AppInfos::IsDomesticEdition ? "Chinese" : "English(US)");
    co_await ResourcesReadyEvent.Raise();
}

// A null game is refused before the old one is touched. The old game is shut down before the new
// one starts, so the two never run side by side, and m_App changes only after Init returns: during
// Init, HasGame and the forwarding methods still see the previous game.
GameApp& GameApp::Register(std::shared_ptr<IGameApp> app) {
    if (!app) {
        throw Base::ArgumentNullException("app");
    }
    if (const auto previous = m_App) {
        previous->DeInit();
    }
    app->Init();
    m_App = std::move(app);
    return *this;
}

void GameApp::ResolveGameState(const GameState::StatePtr& current) {
    const auto app = m_App;
    if (!app) {
        throw Base::Exception("Game state resolver is null");
    }
    app->ResolveGameState(current);
}

bool GameApp::Reconnecting() const {
    return m_App && m_App->Reconnecting();
}

bool GameApp::IsLogin() const {
    const auto player = PlayerInfo();
    return player && player->IsLogin();
}

void GameApp::LogoutAccount(bool restart) {
    if (const auto app = m_App) {
        app->LogoutAccount(restart);
    }
}

// OnRestart is raised on both paths, after the game's own Restart has returned or the hotfix state
// has been added.
void GameApp::Restart() {
    SDKHandler::TraceApplicationLog("GameApp Restart", "GatewayAddress:" + Entrance::GatewayAddress().value_or(""));
    if (const auto app = m_App) {
        app->Restart();
    } else {
        if (!IsIOS()) {
            ::UI::LoginUIProxy::ShowProgress(0);
        }
        GameStateManager::AbortCurrentStage();
        GameStateManager::AddState(GameState::GSBase::Create<GameState::GSHotfix>());
    }
    OnRestart.Raise();
}

// The variant has to be read after ChangeVariantByQuality, which may change it. Both groups are
// requested before ResourceMgr switches to the variant, but nothing here waits for them to arrive.
void GameApp::ApplyGameQuality() {
    MarkCacheUsed();
    GameQuality::ChangeVariantByQuality();
    const std::string variant = GameQuality::UsingVariant();
    RetrieveGroup(variant);
    RetrieveGroup("FastFollow2");
    ResourceMgr::SetUsingVariant(variant);
}

void GameApp::OnSDKExit(NYX::Login::ResultCode code, const std::string& msg) {
    using enum NYX::Login::ResultCode;
    D::Error("SDK exit: {0}, {1}", code, msg);
    // Has to stand before the next branch, which also matches ExitGame and would quit. On iOS the
    // player is logged out with a restart instead; codes that no branch names are only logged.
    if (code == ExitGame && IsIOS()) {
        LogoutAccount(true);
    } else if (code == ExitGame || code == RejectPrivacyProtocol || code == MustUpdate) {
        PlatformUtil::QuitGame();
    } else if (code == AntiAddiction) {
        // Here the game does not quit at once: QuitGame is handed to the dialog, so the player can
        // read the notice first.
        KVN::UI::AndroidDialog::ShowDialog("防沉迷提示", "今日游玩时间已达上限", "退出游戏", {},
                                           &PlatformUtil::QuitGame, {});
    }
}

} // namespace KVN
