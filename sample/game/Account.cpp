/*
 * Turns the SDK's callback login into a coroutine: LogInWithCharacter fills in an anonymous
 * account, starts the login and suspends until one of FirstCharacter's callbacks settles its
 * outcome. Success yields the nickname, while a cancel or a failure is thrown out of the co_await.
 * Character keeps no copy and asks the SDK manager on each call.
 */
#include "Account.h"

#include "base/Exception.h"
#include "core/log/D.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/manager/V3SDKManager.h"

namespace Sample {
namespace {

using NYX::AuthV3CallbackCode;

/// Takes the server's first character, and hears how the login ended.
class FirstCharacter final : public NYX::IAuthCallBack {
public:
    Base::CompletionSource<std::string> Outcome;

    Base::Task<std::optional<std::string>> FilterCharacter(std::vector<NYX::CharacterStruct>) override {
        co_return std::nullopt;
    }
    void OnSuccess(const std::string&) override {
        Outcome.TrySetResult(NYX::V3SDKManager::Instance().CharacterInfo().NickName);
    }
    void OnCancel() override { Outcome.TrySetException(Base::Exception("The login was cancelled.")); }
    void OnFail(AuthV3CallbackCode code, const std::string& message) override {
        Outcome.TrySetException(Base::Exception(NYX::CodeName(code) + ": " + message));
    }
};

} // namespace

Base::Task<std::string> LogInWithCharacter() {
    auto login = std::make_shared<NYX::SDKAuthInitparameter>();
    const auto& app = NYX::V3SDKManager::Instance().appInfo;
    login->Platform = NYX::Login::Platform::Anonymous;
    login->Udid = NYX::Foundation::GetUDID();
    // A UDID of "u7" and a GameId of "g1" give "u7@g1"; without app info the account ends at the
    // "@".
    login->Account = login->Udid + "@" + (app ? app->GameId : std::string());
    login->Password = NYX::SDKSettings::Current().DefaultAnonymousPassword;
    login->ClientInfo = Base::ValueMap{{"server_id", "1"}};
    // Held by this coroutine until it ends, so the outcome outlives the wait below.
    const auto player = std::make_shared<FirstCharacter>();
    NYX::SDKAuth::UnifiedLogin(login, player);
    const std::string name = co_await player->Outcome.GetTask();
    KVN::D::Log("[Sample] Playing as {0}", name);
    co_return name;
}

std::string Character::Name() {
    return NYX::V3SDKManager::Instance().CharacterInfo().NickName;
}

std::string Character::Id() {
    return NYX::V3SDKManager::Instance().CharacterInfo().CharacterId;
}

} // namespace Sample
