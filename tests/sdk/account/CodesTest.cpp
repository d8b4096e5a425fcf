/*
 * Exercises the account calls for phone codes, real-name certification and bound accounts against
 * a development server and a simulated Java channel. The fixture signs in one account and
 * publishes its session before a test begins. Ask turns a callback call into a returned value and
 * checks that exactly one answer came. Tests use either the anti-addiction service's own replies
 * or a fixed reply served on the same path, and some also look at the requests sent, the Java
 * calls made or the log.
 */
#include "base/codec/Json.h"
#include "sdk/account/SDKAuthImplement.h"

#include "devserver/services/antiaddiction/AntiAddiction.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/InternalChannel.h"
#include "sdk/account/InternalSDK.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/login/AndroidLoginProxy.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/OnlineSdkTest.h"

namespace {

using namespace NYX;
using namespace Simulated;
using Code = AuthV3CallbackCode;
using DevServer::AntiAddiction;
using testing::ElementsAre;
using testing::SizeIs;

constexpr const char* Phone = "13800138000";
/// Born on 2000-01-01, and so an adult on the test's calendar.
constexpr const char* AdultId = "110101200001011234";
// Digits 7 to 14 hold the birth date, here 2015-01-01, which the server counts as under 14.
constexpr const char* ChildId = "110101201501011234";

// The default result is an error, so an Ask that heard nothing cannot pass for a success.
struct Heard {
    Code Result = Code::AUTH_UNKNOWN_ERROR;
    std::string Message;
    Base::Value Data;
};

class AccountCodes : public Testing::OnlineSdkTest {
protected:
    AccountCodes() {
        EnableLogs();
        Discover();
        SDKAuthResultInfo& auth = V3SDKManager::Instance().AuthResultInfo();
        auth.jwt = "account-token-1";
        auth.account_id = 42;
        auth.account_id_str = "42";
        // Comes after the account fields are filled in, so that the published snapshot can carry
        // them.
        SessionSnapshot::Publish();
    }

    static SDKAuthImplement& Engine() { return SDKAuthImplement::Instance(); }

    /// Runs `call` with a callback and steps until it has answered once.
    static Heard Ask(const std::function<void(AuthCallBack)>& call) {
        // The callback writes to this local list, so the answer has to arrive while Ask is still
        // stepping.
        std::vector<Heard> heard;
        call([&](Code code, const std::string& message, const Base::Value& data) {
            heard.push_back({code, message, data});
        });
        StepUntil([&] { return !heard.empty(); }, 30);
        // Goes on a little after the first answer, so that a second one would be caught by the
        // size check.
        StepFor(0.2);
        EXPECT_THAT(heard, SizeIs(1));
        // EXPECT does not leave the function, so the empty list has to be handled here.
        return heard.empty() ? Heard{} : heard.front();
    }

    // Set up before the constructor's body runs, so the service is already there when Discover is
    // called.
    AntiAddiction m_Service{Server()};
};

TEST_F(AccountCodes, SendsAPhoneCodeThatTheServerChecks) {
    EXPECT_EQ(Ask([](AuthCallBack cb) { Engine().RequestPhoneCode(Phone, cb); }).Result, Code::AUTH_SUCCESS);
    const auto code = m_Service.LastCode(Phone);
    ASSERT_TRUE(code);
    EXPECT_THAT(m_Service.Log(), ElementsAre(testing::HasSubstr(*code)));

    // A refusal by the server reaches the caller as the reply's JSON text in the data.
    EXPECT_EQ(Ask([](AuthCallBack cb) { Engine().VerifyPhoneCode(Phone, "000000x", cb); }).Data.AsText(),
              R"({"success":false,"error_code":5021,"message":"the code does not match"})");
    const std::string verified =
        Ask([&](AuthCallBack cb) { Engine().VerifyPhoneCode(Phone, *code, cb); }).Data.AsText();
    EXPECT_EQ(Base::Json::Parse(verified)["phone_number_hash"].AsText(), AntiAddiction::PhoneHash(Phone));
    EXPECT_THAT(verified, testing::HasSubstr(R"("verification_token":")"));
    // The code must stay out of the log in both spellings, as a JSON field and as a form field.
    EXPECT_FALSE(Logged(std::string(R"("verification_code":")") + *code));
    EXPECT_FALSE(Logged("verification_code=" + *code));

    // The sixth code in a row is refused.
    for (int more = 1; more < AntiAddiction::CodesPerPhone; ++more) {
        // One code was sent at the top, so counting from 1 brings the total to CodesPerPhone: with
        // a limit of five, four more are sent here and the next request is the sixth.
        Ask([](AuthCallBack cb) { Engine().RequestPhoneCode(Phone, cb); });
    }
    const Heard refused = Ask([](AuthCallBack cb) { Engine().RequestPhoneCode(Phone, cb); });
    EXPECT_EQ(refused.Result, Code::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT);
    EXPECT_EQ(refused.Message, "get phone code exceed limit");
}

TEST_F(AccountCodes, ReadsEveryKindOfPhoneCodeReply) {
    // The body decides, not the HTTP status: success with status 500 is a success. An error code
    // may be a number or digits in text, so "5020" is the limit error, while "many", HTML and an
    // empty body all count as an invalid reply.
    const std::tuple<DevServer::Response, Code, const char*> replies[] = {
        {DevServer::Response::Json(R"({"success":true})", 500), Code::AUTH_SUCCESS, ""},
        {DevServer::Response::Json(R"({"error_code":"5020"})"), Code::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT,
         "get phone code exceed limit"},
        {DevServer::Response::Json(R"({"error_code":7})"), Code::AUTH_UNKNOWN_ERROR, ""},
        {DevServer::Response::Json(R"({"success":false})"), Code::AUTH_UNKNOWN_ERROR, ""},
        {DevServer::Response::Json(R"({"error_code":"many"})"), Code::AUTH_UNKNOWN_ERROR, "response dict invalid"},
        {DevServer::Response::Text("<html>busy</html>", 503), Code::AUTH_UNKNOWN_ERROR, "response dict invalid"},
        {DevServer::Response::Text(""), Code::AUTH_UNKNOWN_ERROR, "response dict invalid"},
    };
    for (const auto& [reply, result, message] : replies) {
        SCOPED_TRACE(reply.Body);
        Server().Serve("/antiaddiction/sms/verification/code", reply);
        const Heard heard = Ask([](AuthCallBack cb) { Engine().RequestPhoneCode(Phone, cb); });
        EXPECT_EQ(heard.Result, result);
        // Only the start is compared. For rows with an empty text this holds for any message, so
        // those rows test the code alone.
        EXPECT_THAT(heard.Message, testing::StartsWith(message));
    }
}

TEST_F(AccountCodes, CertifiesTheAccountAndKeepsItsMinorState) {
    const Heard certified = Ask([](AuthCallBack cb) { Engine().MakeCertification("Li Lei", AdultId, cb); });
    EXPECT_EQ(certified.Result, Code::AUTH_SUCCESS);
    const auto* info = certified.Data.ObjectAs<AntiAddictionInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Status, CertifiedStatus::Certified);
    EXPECT_TRUE(info->IsAdult);
    // The result is also kept by the engine, where it can be read later without asking the server.
    EXPECT_TRUE(SDKAuthImplement::GetCertificationInfo().IsAdult);
    const auto asked = Server().Requests("/antiaddiction/account/idcard/authentication");
    ASSERT_THAT(asked, SizeIs(1));
    EXPECT_EQ(asked[0].Field("account_id"), "42");
    EXPECT_EQ(asked[0].Header("Authorization"), "Bearer account-token-1");
    // The identity number is sent to the server but must not appear in the log.
    EXPECT_FALSE(Logged(AdultId));

    // An age under 14 has a code of its own, so a caller can tell it from a malformed number such
    // as "123" below, which gives the general error.
    const Heard child = Ask([](AuthCallBack cb) { Engine().MakeCertification("Han Meimei", ChildId, cb); });
    EXPECT_EQ(child.Result, Code::AUTH_AGE_UNDER_14);
    const Heard wrong = Ask([](AuthCallBack cb) { Engine().MakeCertification("Nobody", "123", cb); });
    EXPECT_EQ(wrong.Result, Code::AUTH_UNKNOWN_ERROR);
    EXPECT_EQ(wrong.Message, "ErrorCode invalid. message=OK");

    std::optional<std::string> state;
    // This callback starts with a bool instead of a code, so Ask cannot be used. Two refused
    // attempts lie between the certification and this question, so the reply shows the state left
    // after all three.
    Engine().GetRealNameInfo([&](bool, const std::string&, const Base::Value& data) { state = data.AsText(); });
    StepUntil([&] { return state.has_value(); }, 30);
    EXPECT_THAT(*state, testing::HasSubstr(R"("status":0)"));
}

TEST_F(AccountCodes, TheChannelsRealNameDialogCertifiesThePlayer) {
    std::vector<Code> heard;
    InternalSDK::RealName([&](Code code, const std::string&, const Base::Value&) { heard.push_back(code); });
    RecordCalls();
    ASSERT_TRUE(EnterRealName("Han Meimei", ChildId));
    // The child's result goes back to the channel's dialog and not to the login, so the dialog can
    // take a second entry while the login keeps waiting.
    StepUntil([] { return !Calls(InternalChannelClass, "notifyRealNameResultAgeUnder14").empty(); }, 30);
    ASSERT_TRUE(EnterRealName("Li Lei", AdultId));
    StepUntil([&] { return !heard.empty(); }, 30);
    // One entry for two attempts: the refused one was never reported to the login.
    EXPECT_THAT(heard, ElementsAre(Code::AUTH_SUCCESS));
    ASSERT_THAT(Calls(InternalChannelClass, "notifyRealNameResult"), SizeIs(1));
    EXPECT_TRUE(Calls(InternalChannelClass, "notifyRealNameResult")[0].Argument<bool>(1));

    // The dialog may go on to report a switch of account; the login that waited on it has had its one answer.
    ASSERT_TRUE(LeaveRealName());
    StepFor(1);
    EXPECT_THAT(heard, ElementsAre(Code::AUTH_SUCCESS));
}

TEST_F(AccountCodes, AsksForTheRealNameOnlyOnTheMainlandChannel) {
    Engine().CurrentPlatform = Login::Platform::Android;
    AndroidLoginProxy::BootstrapInit();
    SDKAuthParameterTool::SetValue(AuthParameterKey::CheckRealName, "true");
    std::vector<bool> allowed;
    // The return value says whether a real-name check was begun. None is needed here, so the
    // callback has already run with true when the call returns, without any stepping.
    EXPECT_FALSE(Engine().CheckCertificationStatus(Login::Platform::Android, [&](bool ok) { allowed.push_back(ok); }));
    EXPECT_THAT(allowed, ElementsAre(true));

    // The Android channel decides, from what the configuration said at its last Init.
    ScriptResult(ChannelSdkClass, "getCcn", "internal");
    // The channel now reports "internal", but the login proxy still holds what it read before, so
    // the outcome does not change.
    EXPECT_FALSE(Engine().CheckCertificationStatus(Login::Platform::Android, [&](bool ok) { allowed.push_back(ok); }));
    EXPECT_THAT(allowed, ElementsAre(true, true));
    // Reads the configuration again. The cast is needed because the call is made on the Android
    // proxy's own type, not on what P returns.
    std::dynamic_pointer_cast<AndroidLoginProxy>(Login::Proxy::P(Login::Platform::Android))
        ->ConfigAuthParameterFormCode();
    EXPECT_TRUE(Engine().CheckCertificationStatus(Login::Platform::Android, [&](bool ok) { allowed.push_back(ok); }));
    ASSERT_TRUE(LeaveRealName());
    // Leaving the dialog without certifying answers false, so the login is held back.
    StepUntil([&] { return allowed.size() == 3; }, 30);
    StepFor(0.2);
    EXPECT_THAT(allowed, ElementsAre(true, true, false));

    // Without the channel the check still answers, and lets nobody through.
    Java::Registry::Remove(InternalChannelClass);
    // True again, since the check is still required. Its answer follows on a later step and is
    // false because there is no dialog to pass.
    EXPECT_TRUE(Engine().CheckCertificationStatus(Login::Platform::Android, [&](bool ok) { allowed.push_back(ok); }));
    StepUntil([&] { return allowed.size() == 4; }, 30);
    StepFor(0.2);
    EXPECT_THAT(allowed, ElementsAre(true, true, false, false));
}

TEST_F(AccountCodes, FindsTheAccountsBoundToThisOne) {
    // The second entry is the bare number 7 and not an object. It still counts as an account, with
    // an unknown type, and does not spoil the entry before it.
    Server().Serve("/auth2/account/find",
                   DevServer::Response::Json(R"({"accounts":[{"user_type":"google","user_name":"g@x"},7],)"
                                             R"("ext_info":{"idcard":"hidden","region":"CN"}})"));
    const Heard list = Ask([](AuthCallBack cb) { Engine().AccountFind(cb); });
    EXPECT_EQ(list.Result, Code::AUTH_SUCCESS);
    const auto* accounts = list.Data.ObjectAs<std::vector<ChannelAccount>>();
    ASSERT_NE(accounts, nullptr);
    ASSERT_THAT(*accounts, SizeIs(2));
    EXPECT_EQ((*accounts)[0].UserName, "g@x");
    EXPECT_EQ((*accounts)[1].UserType, Login::Platform::Unknown);

    // The same reply read the other way: FindAccount gives one AccountInfo, whose region comes
    // from ext_info, where AccountFind gives the plain list.
    const Heard found = Ask([](AuthCallBack cb) { Engine().FindAccount(cb); });
    EXPECT_EQ(found.Data.ObjectAs<AccountInfo>()->Region, "CN");

    // A one-character error code is none, so the reply is read for its accounts; a longer one is an error.
    Server().Serve("/auth2/account/find", DevServer::Response::Json(R"({"error_code":"10"})"));
    EXPECT_EQ(Ask([](AuthCallBack cb) { Engine().AccountFind(cb); }).Result, Code::AUTH_UNKNOWN_ERROR);
    Server().Serve("/auth2/account/find", DevServer::Response::Json(R"({"error_code":"9"})"));
    // "9" is not taken as an error, but the reply has no accounts, so AccountFind fails all the
    // same. FindAccount accepts the same reply.
    EXPECT_EQ(Ask([](AuthCallBack cb) { Engine().AccountFind(cb); }).Result, Code::AUTH_UNKNOWN_ERROR);
    EXPECT_EQ(Ask([](AuthCallBack cb) { Engine().FindAccount(cb); }).Result, Code::AUTH_SUCCESS);

    // A lookup that never reached the server found nothing, and says so.
    Server().Serve("/auth2/account/find", DevServer::Response::Text("down", 503));
    const Heard failed = Ask([](AuthCallBack cb) { Engine().FindAccount(cb); });
    EXPECT_EQ(failed.Result, Code::AUTH_UNKNOWN_ERROR);
    // Even on failure the data holds an AccountInfo, with an empty list, so a caller can read it
    // without checking the code first.
    EXPECT_TRUE(failed.Data.ObjectAs<AccountInfo>()->Accounts.empty());
}

} // namespace
