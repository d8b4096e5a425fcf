#pragma once

#include "app/code/HotUpdateConfig.h"
#include "app/config/GameConfig.h"
#include "base/io/File.h"
#include "boot/Afresh.h"
#include "boot/RegisterTypes.h"
#include "boot/application/GameApp.h"
#include "boot/screens/Children.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoadingVideoMgr.h"
#include "boot/screens/LoginUIProxy.h"
#include "boot/screens/LogoBackground.h"
#include "boot/screens/LogoLoading.h"
#include "config/localization/LocalizationMgr.h"
#include "core/routines/CoroutineMgr.h"
#include "core/timers/TimerManager.h"
#include "core/update/FrameUpdateRegistry.h"
#include "host/simulated/Install.h"
#include "platform/engine/FrameLoop.h"
#include "platform/ui/text/Text.h"
#include "support/assets/Assets.h"
#include "support/content/ResourceTest.h"
#include "support/integrations/Modules.h"
#include "support/main/Folders.h"
#include "support/ui/UITest.h"

#include <filesystem>

namespace Testing {

/// Counts the restarts and logouts that the screens ask of the game.
struct CountingGame : KVN::IGameApp {
    bool IsReconnecting = false;
    int Restarts = 0;
    int Logouts = 0;

    bool Reconnecting() const override { return IsReconnecting; }
    void ResolveGameState(const KVN::GameState::StatePtr&) override {}
    void Init() override {}
    void DeInit() override {}
    void Quit() override {}
    void Restart() override { ++Restarts; }
    void LogoutAccount(bool) override { ++Logouts; }
};

/// The sample's layouts and texts under a boot root, with the frame's services running but no boot.
class ScreenTest : public UITest {
protected:
    using Object = Engine::Ref<Engine::SceneObject>;

    ScreenTest() {
        // A boot of an earlier test left the hub's modules running, sending to its services that are gone.
        ForgetEarlierModules();
        // The screens and their hooks live as long as the process; each test starts with a new scene, as at launch.
        StartBootAfresh();
        Simulated::Install();
        KVN::Boot::RegisterTypes();
        WriteSettings<KVNConfig::GameConfigDef>("{}");
        WriteSettings<KVN::HotUpdateConfig>("{}");
        m_Root->AddComponent<KVN::CoroutineMgr>();
        KVN::TimerManager::Init();
        Listen(Engine::FrameLoop::On(Engine::Phase::Update),
               [] { KVN::FrameUpdateRegistry::Update(Engine::Time::DeltaTime()); });
        Listen(Engine::FrameLoop::On(Engine::Phase::Late),
               [] { KVN::FrameUpdateRegistry::LateUpdate(Engine::Time::DeltaTime()); });
        KVN::GameApp::I().Register(m_Game);
        // No player has logged in yet, whoever an earlier test logged in.
        KVN::GameApp::SetPlayerInfoProvider(nullptr);
    }

    /// Without the files whose path holds `missing`.
    static void LoadSample(std::string_view missing = "?", AssetFiles files = {}) {
        const auto root = SourceDir() / "sample/content";
        for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
            const std::string path = file.path().lexically_relative(root);
            if (file.is_regular_file() && path.find(missing) == std::string::npos) {
                files.emplace(path, Base::AsText(Base::File::ReadBytes(file.path())));
            }
        }
        WriteBuiltinResource("LocalizationSetting.asset", R"({"$type": "KVN.Localization.LocalizationSetting"})");
        InitResources(files);
        KVN::Localization::LocalizationMgr::Init(KVN::Localization::LocalizationMgr::DefaultAssetPath, "en");
    }

    [[nodiscard]] Object At(std::string_view path) const { return KVN::Boot::ChildAt(m_Root, path); }
    [[nodiscard]] bool Shown(std::string_view path) const { return At(path) && At(path)->ActiveInHierarchy(); }
    [[nodiscard]] std::string TextAt(std::string_view path) const {
        return At(path)->GetComponent<Engine::Text>()->GetText();
    }

    Object m_Root = Engine::SceneObject::Create("Logo");
    std::shared_ptr<CountingGame> m_Game = std::make_shared<CountingGame>();
};

} // namespace Testing
