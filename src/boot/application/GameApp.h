#pragma once

#include "app/session/GameAppBase.h"
#include "app/states/GSBase.h"
#include "base/Event.h"
#include "base/async/Task.h"
#include "boot/application/AppInfoProvider.h"
#include "core/singletons/Singleton.h"
#include "sdk/core/records/ResultCode.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KVN {

/// The game, as the framework sees it. A module's entry point gives one to GameApp::Register.
class IGameApp {
public:
    virtual ~IGameApp() = default;

    [[nodiscard]] virtual bool Reconnecting() const = 0;
    /// Queues the game state that follows `current`.
    virtual void ResolveGameState(const GameState::StatePtr& current) = 0;
    virtual void Init() = 0;
    virtual void DeInit() = 0;
    virtual void Quit() = 0;
    virtual void Restart() = 0;
    virtual void LogoutAccount(bool restart) = 0;
};

/// Starts the framework's managers, drives them each frame and raises the application's events. Main thread only.
class GameApp final : public Utility::Singleton<GameApp>, public GameAppBase {
public:
    /// Stands for the player until the game code knows better.
    class DefaultSDKInfoProvider : public AppInfoProvider, public ISDKInfoProvider {
    public:
        [[nodiscard]] int64_t PlayerID() const override { return 0; }
        [[nodiscard]] float PayTotal() const override { return 0; }
        [[nodiscard]] int32_t ServerID() const override { return 0; }
        [[nodiscard]] std::string PlayerName() const override { return {}; }
        [[nodiscard]] bool IsInnerCharge() const override { return false; }
        [[nodiscard]] std::shared_ptr<NYX::PayConfig> PayConfig() const override { return nullptr; }
    };

    /// For the game code.
    static constexpr float MessageFlowControlThreshold = 1;

    /// With the milliseconds spent in the background.
    Base::Event<int64_t> ApplicationResumeEvent;
    Base::Event<> ApplicationPostResumeEvent;
    Base::Event<> ApplicationQuitEvent;
    Base::Event<> OnRestart;
    /// The boot waits for the task of the last handler, and fails with it.
    Base::Multicast<Base::Task<>()> ResourcesReadyEvent;
    Base::Event<> DeInitEvent;

    std::shared_ptr<ISDKInfoProvider> SDKInfoProvider = std::make_shared<DefaultSDKInfoProvider>();

    [[nodiscard]] static bool Initialized() noexcept { return s_Initialized; }

    // The boot controller's side.
    void Init();
    void DeInit();
    void Update();
    void LateUpdate();
    void OnApplicationPause();
    void OnApplicationResume(int64_t duration);
    void OnApplicationPostResume();
    void OnApplicationQuit();
    /// Once the content is current, starts windows and audio and raises ResourcesReadyEvent.
    Base::Task<> PrepareResources(Base::Task<> hotResourcesTask);

    /// De-initialises the game registered before, then initialises this one.
    GameApp& Register(std::shared_ptr<IGameApp> app);
    /// Throws when no game is registered.
    void ResolveGameState(const GameState::StatePtr& current);
    /// Whether a module has registered a game, which then has its first state to give.
    [[nodiscard]] bool HasGame() const noexcept { return m_App != nullptr; }
    [[nodiscard]] bool Reconnecting() const;
    [[nodiscard]] bool IsLogin() const;
    void LogoutAccount(bool restart);
    /// Left to the game; without one it goes back to loading the game code. The boot is not run again.
    void Restart();

    /// Chooses the content variant of the quality level, and fetches what it lacks.
    static void ApplyGameQuality();
    /// Opens the page where the player gets a newer client.
    static void OpenMarket();
    /// What the game does when the platform SDK sends the player out. Pass it to SDKHandler::SetExitCallback.
    void OnSDKExit(NYX::Login::ResultCode code, const std::string& msg);

private:
    friend class Utility::Singleton<GameApp>;
    GameApp() = default;

    static inline bool s_Initialized = false;
    std::shared_ptr<IGameApp> m_App;
};

} // namespace KVN
