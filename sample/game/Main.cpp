// The module's entry point, and the object through which the framework knows the game.
#include "Account.h"
#include "DevWindow.h"
#include "GSHome.h"
#include "GmConsole.h"
#include "Greeting.h"
#include "app/states/GameStateManager.h"
#include "base/reflect/Class.h"
#include "boot/application/GameApp.h"
#include "net/proto/RegisterMessage.h"
#include "platform/code/CodeLoader.h"
#include "ui/messages/UIMsgBox.h"

namespace Sample {

using namespace KVN::GameState;

class Game final : public KVN::IGameApp {
public:
    void Init() override {
        KVN::UI::UIMsgBox::Init();
        // GM commands are for testers and developers alone.
        if (IsDebugRun()) {
            GM::Start();
        }
    }
    void DeInit() override { KVN::UI::UIMsgBox::DeInit(); }
    void Quit() override {}

    void ResolveGameState(const StatePtr& /*current*/) override { Restart(); }
    void Restart() override { GameStateManager::AddState(GSBase::Create<GSHome>()); }

    // The sample neither logs out nor reconnects by itself.
    void LogoutAccount(bool /*restart*/) override {}
    [[nodiscard]] bool Reconnecting() const override { return false; }
};

struct EntryPoint {
    void Main() { KVN::GameApp::I().Register(std::make_shared<Game>()); }
};

} // namespace Sample

KVN_CODE_MODULE() {
    KVN::Proto::RegisterMessage<Sample::Greeting>();
    Reflect::Class<Sample::EntryPoint>("HotFix.HotFixLogicMain").Method("Main", &Sample::EntryPoint::Main);
    // What the developer tools' expressions can read of the game.
    Reflect::Class<Sample::Character>("Sample.Character")
        .Property("Name", &Sample::Character::Name)
        .Property("Id", &Sample::Character::Id);
    Reflect::Class<Sample::GM>("Sample.GM").Method("Send", &Sample::GM::Send).Property("Answer", &Sample::GM::Answer);
}
