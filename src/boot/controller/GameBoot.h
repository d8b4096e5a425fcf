#pragma once

#include "app/values/Version.h"
#include "base/async/Routine.h"
#include "base/async/Task.h"
#include "platform/engine/Component.h"
#include "resources/facade/ResourceMgr.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace NYX {
struct EntranceResult;
}

namespace KVN::UI {
class UIBase;
}

namespace KVN {

/// The component on the root of the boot scene. It prepares resources and texts, starts GameApp, runs the boot and
/// turns its failure into a box whose retry runs it again. For the rest of the run it hands GameApp the engine's
/// frames, pauses and end.
///
/// The scene may give it the children "HealthyGameAdvice", "Dev" and "Reporter", all inactive.
class GameBoot final : public Engine::Component {
public:
    /// The streaming group, and its listener, that fetches coming content ahead of time.
    static constexpr std::string_view PreDownloadGroup = "PreDownload";

    /// The oldest client that the entrance accepts.
    Version MinimumCompatibleVersion;
    /// Whether the loading screen has been asked to show its empty bar.
    bool IsLoadingProgressInitialized = false;

    [[nodiscard]] static Engine::Ref<GameBoot> Instance();
    /// The controller's own object, and the parent of the boot screens.
    [[nodiscard]] static Engine::Ref<Engine::SceneObject> LogoRoot();
    /// Whether the application object has been started.
    [[nodiscard]] bool Awaked() const noexcept { return m_Awaked; }

    /// Whether a debug run writes debug lines. A preference, on by default.
    [[nodiscard]] static bool EnableLog();
    static void SetEnableLog(bool enable);
    /// Reads the localization's language index. Writing sets that index to one more than the value.
    [[nodiscard]] int LanguageID() const;
    void SetLanguageID(int value);
    [[nodiscard]] static std::string LocateLanguageAsset(const std::string& language);
    /// In milliseconds; 0 before the first pause.
    [[nodiscard]] int64_t DurationSinceLastAppPause() const;

    /// Cancels the running boot, and starts another in the next frame, which asks again for the new versions that
    /// this run gave up on.
    void RestartBoot();
    void SetFixAssetButtonActive(bool active);
    /// Clears the manifest cache if the repair button asked for it in the last run.
    static void FixAssetsIfNeeded();
    /// From when the game is entered until this boot ends or starts over, the first bundle that fails for good (its
    /// cached copy damaged and the CDN unable to give it again), whatever was loaded from it, stops the boot and shows
    /// the network box, whose retry starts the game again, rather than a blank screen, a half-window or an empty row.
    /// A packaged bundle that fails, or a window that fails with no bundle lost, stops it at a box that says the
    /// content is missing or broken, whose button restarts the game.
    void TellOfContentThatDidNotLoad();

    static void RegisterType();

private:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    Base::Task<> Create();
    /// It begins in a later frame, so a retry that is run at once cannot recurse.
    Base::Task<> Run(Base::CancellationToken cancel);
    void HandleFailure(const std::exception_ptr& error);
    /// Cancels the running boot and starts another in the next frame, keeping what this run gave up on.
    void BootAgain();
    void StopTellingOfContent();
    void OnBundleUnavailable(const std::string& bundle);
    void OnWindowLoadFailed(UI::UIBase& window);
    void TellOfBrokenContent(const std::string& why);
    void CreateClearCamera();
    void DestroyClearCamera();
    void ListenToRepairButton();
    Base::Task<> ShowHealthyGameAdvice();
    Base::Task<> InitAssets();
    Base::Task<> ShowInstalledContent();

    // The boot sequence.
    Base::Task<> Boot(Base::CancellationToken cancel);
    Base::Task<> InitRuntimeEnvironment();
    Base::Routine InitLoadingProgress();
    void OnEntranceParsed(const std::shared_ptr<NYX::EntranceResult>& entranceInfo);
    void ReadVersionInfo();
    void CheckEntranceError();

    /// It may be absent. Its clickable part is the child "Button1/Button1".
    Engine::Ref<Engine::SceneObject> m_FixAssetButton;
    ResourceManagement::AssetType m_LoadType = ResourceManagement::AssetType::RemoteBundle;
    Engine::Ref<Engine::SceneObject> m_BootClearCameraGO;
    int64_t m_LastPauseTimestamp = std::numeric_limits<int64_t>::max();
    Base::CancellationSource m_CancelBoot;
    bool m_Awaked = false;
    /// One box for a run of the game, however many of its loads fail.
    bool m_ToldOfMissingContent = false;
};

} // namespace KVN
