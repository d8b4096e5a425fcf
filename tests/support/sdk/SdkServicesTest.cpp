/*
 * Turns the SDK's callback calls into plain answers a test can read in order. Starting and logging
 * in both go through the same wait, and the login leaves its results in the hub, which the whole
 * process shares.
 */
#include "support/sdk/SdkServicesTest.h"

#include "base/codec/Json.h"
#include "sdk/account/SDKGateway.h"

namespace Testing {

SdkServicesTest::Answer SdkServicesTest::Ask(const std::function<void(Callback)>& call) {
    constexpr int MaxDrains = 200;
    // Shared with the callback, which may outlive this call: a late second answer still finds it
    // and fails the test.
    const auto answer = std::make_shared<std::optional<Answer>>();
    call([answer](bool success, const std::string& message, const std::optional<std::string>& data) {
        EXPECT_FALSE(*answer) << "Answered again: " << message;
        *answer = {success, message, data};
    });
    // An answer given within the call itself costs no drain.
    for (int drain = 0; drain < MaxDrains && !*answer; ++drain) {
        Settle();
    }
    EXPECT_TRUE(*answer) << "No answer.";
    return answer->value_or(Answer());
}

SdkServicesTest::Answer SdkServicesTest::StartSdk(NYX::SDKAppInfo app) {
    return Ask([&](Callback done) { Hub().Init(std::make_shared<NYX::SDKAppInfo>(std::move(app)), std::move(done)); });
}

void SdkServicesTest::LogIn(const std::string& accountId) {
    Hub().AuthResultInfo().SetAuth2Info(NYX::Login::Platform::Anonymous, m_Gateway.AccountReply(accountId));
    const Answer list = Ask([](Callback done) { NYX::SDKGateway::CharacterQueryOrCreate(done, {{"server_id", 1}}); });
    ASSERT_TRUE(list.Success) << list.Message;
    const std::string id = Base::Json::Parse(*list.Data)["characters"].AsList().at(0)["character_id"].AsText();

    const Answer authorised = Ask([&](Callback done) {
        NYX::SDKGateway::SwitchCharacter("", id, [done](bool success, const std::string& message, const auto& reply) {
            // Stored before `done`, so the hub has the gateway's reply by the time Ask returns.
            Hub().GateWayResultInfo().SetGateway2Info(reply.value_or(""));
            done(success, message, reply);
        });
    });
    ASSERT_TRUE(authorised.Success) << authorised.Message;
    Hub().CharacterInfo() = {.CharacterId = id, .ServerId = "1"};
}

} // namespace Testing
