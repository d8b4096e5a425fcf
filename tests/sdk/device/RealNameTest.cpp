/*
 * Drives the partner's real-name gate from start to finish against the development server and a
 * simulated page. The fixture turns the gate on and puts one account in force; a test then starts
 * a flow through SDKRealName, steps until a callback or a page shows up, and compares answers,
 * pages and recorded requests. Answers are collected in vectors, so a repeated one fails the
 * comparison. The account in force lives in the V3SDKManager singleton, where a test can change it
 * in the middle of a flow.
 */
#include "sdk/device/channel/QuolbaRealNameManager.h"

#include "devserver/services/partnerprofile/PartnerProfile.h"
#include "host/simulated/studio/RealNameWebView.h"
#include "platform/java/Peer.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/OnlineSdkTest.h"

namespace {

using namespace NYX;
using namespace Simulated;
using DevServer::PartnerProfile;
using Parameters = SDKAuthParameterTool;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr const char* Token = "partner-secret-7";
// The space makes escaping visible: requests must carry acc%207, in the path as well as in the
// query.
constexpr const char* Account = "acc 7";

class PartnerRealName : public Testing::OnlineSdkTest {
protected:
    PartnerRealName() {
        StartPump();
        EnableLogs();
        Parameters::SetValue(AuthParameterKey::CheckVietnamRealName, "TRUE");
        Parameters::SetValue(AuthParameterKey::VietnamRealNameToken, Token);
        // The domain ends in two slashes, yet the tests expect /api/v1/... and /v2/... directly
        // after the host, so surplus slashes have to go when an address is put together.
        Parameters::SetValue(QuolbaRealNameManager::ConfigDomain, Server().Url() + "//");
        V3SDKManager& hub = V3SDKManager::Instance();
        hub.AuthResultInfo().account_id_str = Account;
        hub.CharacterInfo() = {.CharacterId = "c9", .ServerId = "s1", .NickName = "Ann", .ZoneName = "North Zone"};
    }
    // Runs after each test of this fixture, with logs on since the constructor: no path a test
    // takes through the gate may write the token to the log.
    ~PartnerRealName() override { EXPECT_FALSE(Logged(Token)); }

    /// Every answer the gate gives, once it has settled.
    std::vector<bool> Enforce() {
        std::vector<bool> heard;
        SDKRealName::CheckAndEnforce([&](bool verified) { heard.push_back(verified); });
        // Stops at an open page too, because such a flow gives no answer until the page is closed;
        // the result is then empty.
        StepUntil([&] { return !heard.empty() || !PartnerRealNamePages().empty(); }, 30);
        StepFor(0.5);
        return heard;
    }

    PartnerProfile m_Partner{Server(), Token};
};

TEST_F(PartnerRealName, LetsACompleteProfileIn) {
    m_Partner.SetComplete(Account, true);
    EXPECT_THAT(Enforce(), ElementsAre(true));
    const auto asked = Server().Requests(PartnerProfile::CheckRoute);
    ASSERT_THAT(asked, SizeIs(1));
    EXPECT_TRUE(asked[0].Target.starts_with("/api/v1/user/profile/acc%207/check?userId=acc%207"));
    EXPECT_EQ(asked[0].Header("Authorization"), std::string("Bearer ") + Token);
    EXPECT_EQ(asked[0].Header("Accept"), "application/json");
    EXPECT_THAT(PartnerRealNamePages(), IsEmpty());
}

TEST_F(PartnerRealName, OpensTheUpdatePageAndAsksAgainWhenItCloses) {
    std::vector<bool> heard;
    SDKRealName::CheckAndEnforce([&](bool verified) { heard.push_back(verified); });
    StepUntil([] { return !PartnerRealNamePages().empty(); }, 30);
    EXPECT_THAT(heard, IsEmpty());
    ASSERT_THAT(PartnerRealNamePages(), SizeIs(1));
    const RealNamePage page = PartnerRealNamePages()[0];
    EXPECT_EQ(page.Url,
              Server().Url("/v2/user/profile/acc%207/update?accountId=acc%207&token=partner-secret-7&os=android"
                           "&server_id=s1&server_name=North%20Zone&character_id=c9&character_name=Ann"));
    EXPECT_FALSE(page.Cancelable);

    // A second page is refused while this one is open.
    std::vector<bool> second;
    SDKRealName::OpenRealNameVerify([&](bool verified) { second.push_back(verified); });
    EXPECT_THAT(second, ElementsAre(false));

    // The player fills in the page, and closes it.
    m_Partner.SetComplete(Account, true);
    // The profile has to be complete before this line, because closing the page sets off the
    // second check.
    ASSERT_TRUE(ClosePartnerRealNamePage());
    StepUntil([&] { return !heard.empty(); }, 30);
    StepFor(0.5);
    EXPECT_THAT(heard, ElementsAre(true));
    // One check before the page and one after it. A closed page stays in the list, so a size of 1
    // below means that no second page was opened.
    EXPECT_THAT(Server().Requests(PartnerProfile::CheckRoute), SizeIs(2));
    EXPECT_THAT(PartnerRealNamePages(), SizeIs(1));
}

TEST_F(PartnerRealName, CountsOnlyAnAnswerOfOneAsComplete) {
    // The text "1" is accepted as a verdict; 2, a data field that is no object, broken JSON and an
    // empty body all mean not complete, and still give exactly one answer.
    const std::pair<const char*, bool> replies[] = {
        {R"({"data":{"is_complete":"1"}})", true},
        {R"({"data":{"is_complete":2}})", false},
        {R"({"data":"1"})", false},
        {"not json", false},
        {"", false},
    };
    for (const auto& [body, complete] : replies) {
        SCOPED_TRACE(body);
        Server().Serve(PartnerProfile::CheckRoute, DevServer::Response::Json(body));
        std::vector<bool> heard;
        SDKRealName::CheckUserInfo([&](bool verified, const std::string&) { heard.push_back(verified); });
        StepUntil([&] { return !heard.empty(); }, 30);
        EXPECT_THAT(heard, ElementsAre(complete));
    }
    // The body says 1, and the status 500 still makes it a refusal.
    Server().Serve(PartnerProfile::CheckRoute, DevServer::Response::Json(R"({"data":{"is_complete":1}})", 500));
    std::vector<bool> heard;
    SDKRealName::CheckUserInfo([&](bool verified, const std::string&) { heard.push_back(verified); });
    StepUntil([&] { return !heard.empty(); }, 30);
    EXPECT_THAT(heard, ElementsAre(false));
}

TEST_F(PartnerRealName, StaysOutOfTheWayWhenOff) {
    for (const char* value : {"", "false"}) {
        Parameters::SetValue(AuthParameterKey::CheckVietnamRealName, value);
        EXPECT_FALSE(SDKRealName::IsEnabled());
        // With the gate off the two entry points differ: CheckAndEnforce lets the player in with
        // true, while OpenRealNameVerify answers false within the call.
        EXPECT_THAT(Enforce(), ElementsAre(true));
        std::vector<bool> opened;
        SDKRealName::OpenRealNameVerify([&](bool verified) { opened.push_back(verified); });
        EXPECT_THAT(opened, ElementsAre(false));
    }
    EXPECT_THAT(Server().Requests(PartnerProfile::CheckRoute), IsEmpty());
}

TEST_F(PartnerRealName, AsksAgainAtOnceWhenThePageCannotBeShown) {
    // Without this class no page can be shown, so the flow goes from the first check straight to
    // the second. The profile is still incomplete, hence false after two requests.
    Java::Registry::Remove(RealNameWebViewClass);
    std::vector<bool> enforced;
    SDKRealName::CheckAndEnforce([&](bool verified) { enforced.push_back(verified); });
    StepUntil([&] { return !enforced.empty(); }, 30);
    StepFor(0.5);
    EXPECT_THAT(enforced, ElementsAre(false));
    EXPECT_THAT(Server().Requests(PartnerProfile::CheckRoute), SizeIs(2));
    // The flow has ended, so another may start.
    m_Partner.SetComplete(Account, true);
    std::vector<bool> heard;
    // The page class is still gone, so this flow too ends with a check instead of a page, and
    // hears true because the profile is now complete.
    SDKRealName::OpenRealNameVerify([&](bool verified) { heard.push_back(verified); });
    StepUntil([&] { return !heard.empty(); }, 30);
    EXPECT_THAT(heard, ElementsAre(true));
}

// The answer is for the account asked about: after a logout or another account's login, it opens no page for
// whoever is in force then, and its caller hears "not verified".
TEST_F(PartnerRealName, AnAnswerForAnAccountGoneMeanwhileOpensNoPage) {
    V3SDKManager& hub = V3SDKManager::Instance();
    const std::pair<const char*, std::function<void()>> meanwhile[] = {
        {"a logout",
         [&hub] {
             SessionTicket::EndSessions();
             hub.AuthResultInfo().account_id_str.clear();
         }},
        {"another account's login", [&hub] { hub.AuthResultInfo().account_id_str = "acc 8"; }},
    };
    for (const auto& [name, event] : meanwhile) {
        SCOPED_TRACE(name);
        hub.AuthResultInfo().account_id_str = Account;
        // The check before the page: held, the event, then let go.
        Server().Inject(PartnerProfile::CheckRoute, {.Stall = true});
        const size_t asked = Server().Requests(PartnerProfile::CheckRoute).size();
        std::vector<bool> heard;
        SDKRealName::CheckAndEnforce([&](bool verified) { heard.push_back(verified); });
        // The event must fall between question and answer: here the request has reached the
        // server, which holds the reply until Release().
        ASSERT_TRUE(StepUntil([&] { return Server().Requests(PartnerProfile::CheckRoute).size() > asked; }, 30));
        event();
        Server().Release();
        ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }, 30));
        StepFor(0.5);
        EXPECT_THAT(heard, ElementsAre(false));
        EXPECT_THAT(PartnerRealNamePages(), IsEmpty());
    }
    // The recheck when the page closes, for a page opened before another account's login.
    hub.AuthResultInfo().account_id_str = Account;
    std::vector<bool> heard;
    SDKRealName::CheckAndEnforce([&](bool verified) { heard.push_back(verified); });
    ASSERT_TRUE(StepUntil([] { return !PartnerRealNamePages().empty(); }, 30));
    hub.AuthResultInfo().account_id_str = "acc 8";
    // The new account is complete, so a recheck that went by the account now in force would
    // wrongly answer true.
    m_Partner.SetComplete("acc 8", true);
    ASSERT_TRUE(ClosePartnerRealNamePage());
    ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }, 30));
    StepFor(0.5);
    EXPECT_THAT(heard, ElementsAre(false));
    // The flow has ended, so another may start.
    std::vector<bool> again;
    SDKRealName::OpenRealNameVerify([&](bool verified) { again.push_back(verified); });
    ASSERT_TRUE(StepUntil([&] { return !again.empty() || PartnerRealNamePages().size() > 1; }, 30));
    // The closed page counts as the first. The second opens although acc 8 is already complete, so
    // a finished profile does not keep OpenRealNameVerify from showing its page; the true below is
    // heard after that page closes.
    EXPECT_EQ(PartnerRealNamePages().size(), 2u);
    ASSERT_TRUE(ClosePartnerRealNamePage());
    ASSERT_TRUE(StepUntil([&] { return !again.empty(); }, 30));
    EXPECT_THAT(again, ElementsAre(true));
}

} // namespace
