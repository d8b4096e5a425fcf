#pragma once

#include "boot/application/GameApp.h"
#include "boot/controller/GameBoot.h"
#include "support/content/ContentTest.h"
#include "support/integrations/HubTest.h"

namespace Testing {

/// Notes what the framework asks of it.
struct FakeGame : KVN::IGameApp {
    std::vector<std::string> Calls;

    bool Reconnecting() const override { return false; }
    void ResolveGameState(const KVN::GameState::StatePtr& current) override {
        Calls.push_back("After " + current->Name());
    }
    void Init() override { Calls.push_back("Init"); }
    void DeInit() override { Calls.push_back("DeInit"); }
    void Quit() override { Calls.push_back("Quit"); }
    void Restart() override { Calls.push_back("Restart"); }
    void LogoutAccount(bool restart) override { Calls.push_back(restart ? "Logout and restart" : "Logout"); }
};

/// The sample's installed application, without its boot scene and its game code, beside all services and a CDN.
/// Message boxes are only noted.
class BootTest : public HubTest {
protected:
    struct Box {
        /// "network", "update", "repair", or the text that the box was given.
        std::string Kind;
        std::function<void()> Press;
    };

    BootTest();

    /// A boot leaves the application, its states, scenes, code and screens set up for the life of the process, beside
    /// the content it loaded: each test starts them afresh, as at launch.
    static void ForgetEarlierBoots();

    [[nodiscard]] static std::string CdnFolder();
    /// Puts version 7 of a source on the CDN, and names it in the entrance.
    void Publish(const ContentTest::Bundles& bundles, const std::string& source = "hotfix", int updateType = 2);
    /// Makes the boot scene's root.
    Engine::Ref<KVN::GameBoot> Start();
    /// Starts, unless that has been done, and steps until the game is asked for its first state or a new box shows.
    /// Answers "entered" or the box's kind.
    std::string Outcome();
    /// Steps until analytics has received an application log with that text.
    [[nodiscard]] bool Traced(const std::string& text);

    DevServer::Server m_Cdn{{.Content = CdnFolder()}};
    std::shared_ptr<FakeGame> m_Game = std::make_shared<FakeGame>();
    std::vector<Box> m_Boxes;
};

} // namespace Testing
