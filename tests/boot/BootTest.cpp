/*
 * Sets up an installed application in the test process and plays its boot until the game is
 * reached or a message box stops it. The constructor resets what earlier boots left, installs the
 * sample, points the gateway at the test's CDN and replaces the message boxes with recorders. A
 * test then calls Publish() before the boot starts, and Outcome() to start it and learn where it
 * ended up. Pressing a recorded box and calling Outcome() again follows the same boot further.
 */
#include "boot/BootTest.h"

#include "app/code/HotFixMgr.h"
#include "app/code/HotUpdateConfig.h"
#include "app/code/ILPatchMgr.h"
#include "app/quality/GameQuality.h"
#include "app/scenes/GameSceneMgr.h"
#include "app/states/GameStateManager.h"
#include "base/io/File.h"
#include "boot/Afresh.h"
#include "boot/RegisterTypes.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "core/routines/CoroutineMgr.h"
#include "resources/bundles/BundleUtility.h"

namespace Testing {

using namespace KVN;
namespace fs = std::filesystem;

BootTest::BootTest() {
    ForgetEarlierBoots();
    Boot::RegisterTypes();
    WriteSettings<HotUpdateConfig>();
    const auto install = [](const char* folder, const std::string& to) {
        fs::copy(BuildDir() / "app" / folder, to, fs::copy_options::recursive | fs::copy_options::skip_existing);
    };
    install("data", Engine::Application::DataPath());
    install("package", Engine::Application::PackagePath());
    Gateway().SetCdns({m_Cdn.Url()});
    Publish({}, "dynamic");
    GameApp::I().Register(m_Game);

    using Messages = ::UI::CommonMsgUIProxy;
    // Keeps the callback instead of running it, so a box is answered only when a test presses it.
    const auto show = [this](std::function<void()> press, std::string kind) { m_Boxes.push_back({kind, press}); };
    Messages::ShowInternalErrorMessage = show;
    Messages::ShowCommonRetryMessage = show;
    Messages::ShowNetworkError = [show](auto press) { show(press, "network"); };
    Messages::ShowFixAssetConfirm = [show](auto press) { show(press, "repair"); };
    Messages::ShowForceUpdateMessage = [show] { show({}, "update"); };
}

void BootTest::ForgetEarlierBoots() {
    ContentTest::ForgetEarlierContent();
    StartBootAfresh();
    GameState::GameStateManager::StartAfresh();
    GameSceneMgr::StartAfresh();
    HotFix::HotFixMgr::StartAfresh();
    ILFixSettings::Clear();
    GameQuality::StartAfresh();
}

std::string BootTest::CdnFolder() {
    const std::string folder = ScratchDir() / "cdn";
    Base::Directory::Create(folder);
    return folder;
}

void BootTest::Publish(const ContentTest::Bundles& bundles, const std::string& source, int updateType) {
    Pack::Publish({ContentTest::BuildSource(bundles, {.Name = source, .Version = 7})}, CdnFolder(),
                  ResourceManagement::BundleUtility::GetPlatformName());
    // The entrance has to name the version just packed, 7, or the boot would ask the CDN for
    // content it does not hold.
    Gateway().SetSource(source, "7", updateType);
}

Engine::Ref<GameBoot> BootTest::Start() {
    Spawn<CoroutineMgr>();
    const auto root = InstantiateLayout(R"({"name": "Boot",
        "components": [{"$type": "KVN.GameBoot", "m_FixAssetButton": "./Repair"}],
        "children": [{"name": "Dev", "active": false},
                     {"name": "Repair", "active": false, "children": [{"name": "Button1", "children": [
                         {"name": "Button1", "components": [{"$type": "KVN.EventTriggerListener"}]}]}]}]})");
    return root->GetComponent<GameBoot>();
}

std::string BootTest::Outcome() {
    if (!GameBoot::Instance()) {
        Start();
    }
    // Counted after Start(), so that earlier boxes and calls, such as the Init that Register()
    // brings, are not taken for an answer.
    const size_t boxes = m_Boxes.size(), calls = m_Game->Calls.size();
    if (!StepUntil([&] { return m_Boxes.size() > boxes || m_Game->Calls.size() > calls; })) {
        return "nothing";
    }
    // When a box and a call come in the same step, the box is the answer.
    return m_Boxes.size() > boxes ? m_Boxes.back().Kind : "entered";
}

bool BootTest::Traced(const std::string& text) {
    return TickUntil(
        [&] {
            // The text may stand anywhere in a log, so callers pass just the part that matters.
            return std::ranges::any_of(ApplicationLogs(),
                                       [&](const std::string& log) { return log.find(text) != std::string::npos; });
        },
        300);
}

} // namespace Testing
