#include "GmConsole.h"

#include "app/session/GameAppBase.h"
#include "base/Exception.h"
#include "base/text/Parse.h"
#include "devtools/gm/GMManager.h"
#include "devtools/gm/GMViaKelvo.h"
#include "sdk/manager/V3SDKManager.h"

namespace Sample {
namespace {

/// The character that logged in, read afresh at each command, so that it is right once the login has ended.
class Player final : public KVN::IPlayerInfoProvider {
public:
    [[nodiscard]] int64_t PlayerID() const override {
        return Base::TryParse<int64_t>(Character().CharacterId).value_or(0);
    }
    [[nodiscard]] int32_t ServerID() const override {
        return Base::TryParse<int32_t>(Character().ServerId).value_or(0);
    }
    [[nodiscard]] bool IsLogin() const override { return !Character().CharacterId.empty(); }
    [[nodiscard]] float PayTotal() const override { return 0; }

private:
    static const NYX::SDKCharacterInfo& Character() { return NYX::V3SDKManager::Instance().CharacterInfo(); }
};

} // namespace

void GM::Start() {
    KVN::GameAppBase::SetPlayerInfoProvider(std::make_shared<Player>());
    GMManager::RegisterService(std::make_shared<Q9::GMViaKelvo>());
}

void GM::Send(const std::string& command) {
    // Refused here, so that the evaluation that sent it answers why at once.
    if (command.empty() || command.front() == ' ') {
        throw Base::ArgumentException("A GM command starts with its name, as in \"additem 1001 5\".");
    }
    GMManager::RequestCommand(command);
}

std::string GM::Answer() {
    const auto& result = GMManager::Result();
    if (!result) {
        return {};
    }
    return result->Error.empty() ? result->Result : "error: " + result->Error;
}

} // namespace Sample
