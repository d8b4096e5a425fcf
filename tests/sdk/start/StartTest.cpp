/*
 * Tests the start of the SDK, from choosing live name and CDN addresses to the callbacks, the
 * time-out and the gateway's entrance and client configuration. Begin starts without waiting and
 * notes each callback in m_Heard, so comparing the whole list shows a missing, repeated or
 * misplaced answer. Dead addresses, stalled replies and a clock that can be moved on put the start
 * into the state a test needs. The last test lets a logged run go through login and reporting and
 * then searches what it wrote for secrets.
 */
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/vendors/Push.h"
#include "platform/engine/Advertising.h"
#include "sdk/account/AntiAddictionManager.h"
#include "sdk/account/EntranceResult.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/core/ClientConfig.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/storage/SdkUserTable.h"
#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "support/sdk/SdkServicesTest.h"

namespace NYX {
namespace {

using DevServer::Response;
using Engine::LogType;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class SdkStart : public Testing::SdkServicesTest {
protected:
    /// With the first name address and the first CDN dead.
    SDKAppInfo PartlyDeadApp() {
        SDKAppInfo app = AppInfo();
        // The three name addresses fail or work in different ways: nothing answers at the first,
        // the second reaches a live server at a path that does not serve names, and the third
        // works. The start therefore has to settle on the third.
        app.NameAddress = DeadUrl();
        app.NameAddress2 = Server().Url("/nowhere");
        app.NameAddress3 = Server().Url();
        app.CDNUrls = {DeadUrl(), Server().Url()};
        return app;
    }

    /// Starts the SDK, and notes what its callback hears.
    void Begin(SDKAppInfo app) {
        // Returns at once, unlike StartSdk, so a test can hold back replies, move the clock or
        // begin another start while this one is running.
        Hub().Init(std::make_shared<SDKAppInfo>(std::move(app)),
                   [this](bool success, const std::string& message, const auto&) {
                       m_Heard.push_back(success ? "started" : message);
                   });
    }

    Answer FetchEntrance() {
        return Ask([this](Callback done) {
            Hub().GetPackagedEntrance(
                [this, done](bool success, const std::string& message, std::shared_ptr<EntranceResult> entrance) {
                    // The entrance is stored before the answer is passed on, since the answer ends
                    // the wait. A failed fetch overwrites an earlier entrance with null.
                    m_Entrance = std::move(entrance);
                    done(success, message, {});
                },
                "device-1");
        });
    }

    // Works like FetchEntrance, with the configuration kept in m_Config and null after a failure.
    Answer FetchClientConfig() {
        return Ask([this](Callback done) {
            Hub().GetClientConfig("device-1", [this, done](bool success, const std::string& message, auto config) {
                m_Config = std::move(config);
                done(success, message, {});
            });
        });
    }

    // The names are shared by the whole process and keep the addresses chosen by the start before,
    // so a test of a second start also shows whether it chooses afresh.
    Names& m_Names = Names::SharedInstance();
    std::vector<std::string> m_Heard;
    std::shared_ptr<EntranceResult> m_Entrance;
    std::shared_ptr<ClientConfig> m_Config;
};

TEST_F(SdkStart, PicksTheLiveAddressesEachTimeAndFetchesTheEntrance) {
    // The counter may already stand above zero, so the test compares the difference with the
    // number of starts.
    const int badgeResets = Simulated::BadgeResets();
    for (int start = 1; start <= 2; ++start) {
        const Answer answer = StartSdk(PartlyDeadApp());
        ASSERT_TRUE(answer.Success) << answer.Message;
        EXPECT_THAT(answer.Data.value(), HasSubstr("gateway2"));
        Settle();
        EXPECT_TRUE(Hub().isInit);
        EXPECT_EQ(m_Names.CurrentNameAddress, Server().Url());
        // The index counts from zero: two addresses were passed over, and the third is in use.
        EXPECT_EQ(m_Names.NameIndex, 2);
        EXPECT_EQ(m_Names.TheFastCdnUrl, Server().Url());
        EXPECT_EQ(Simulated::BadgeResets() - badgeResets, start) << "Each start clears the icon's badge.";
        // Each start also looks for the account in the player's saved game.
        EXPECT_NE(GamesServicesAccountSync::GetPgsFlowState(), GamesServicesAccountSync::PgsFlowState::Idle);
    }
    EXPECT_THAT(GlobalUtil::sDeviceInfo, testing::StartsWith("{"));

    // The gateway's values are changed after the start, so the fetch below has to bring them
    // fresh.
    Gateway().SetCdns({"http://a", "http://b"});
    Gateway().SetSource("Main", "7", 2);
    Gateway().SetClientSwitch("early_patch", true);
    // The value is larger than a 32-bit integer can hold (4,294,967,295 at most), so the field has
    // to be read with 64 bits.
    Gateway().SetEntrance("mt_end_at_ts", 5'000'000'000);
    // A JSON null has to arrive as an absent value, which is checked on IsoCode below.
    Gateway().SetEntrance("iso_code", nullptr);
    ASSERT_TRUE(FetchEntrance().Success);
    EXPECT_EQ(m_Entrance->CdnUrl, "http://a,http://b");
    EXPECT_THAT(m_Entrance->BundleSource.value(), ElementsAre(testing::FieldsAre("Main", 2, "7")));
    EXPECT_EQ(m_Entrance->SdkConfig, R"({"early_patch":true})");
    EXPECT_EQ(m_Entrance->MtEndAtTs, 5'000'000'000);
    EXPECT_EQ(m_Entrance->BundleId, GlobalUtil::sBundleId);
    EXPECT_FALSE(m_Entrance->IsoCode);
    const DevServer::Request request = Server().Requests("*/entrance").at(0);
    EXPECT_EQ(request.Field("client_id"), "q9:1.2.3");
    EXPECT_EQ(request.Header("udid"), "device-1");
}

// A name address of one space counts as missing. The three refusals come inside the calls, in the
// order of the calls, and before anything is sent or the parameters are kept. With no parameters
// and no main callback, the refusal goes to the device callback.
TEST_F(SdkStart, RefusesParametersWithoutANameAddressOrACdn) {
    SDKAppInfo nameless = AppInfo();
    nameless.NameAddress = " ";
    SDKAppInfo noCdn = AppInfo();
    noCdn.CDNUrls.clear();
    Begin(nameless);
    Begin(noCdn);
    Hub().Init(nullptr, nullptr, [&](bool success) { m_Heard.emplace_back(success ? "device" : "no device"); });
    EXPECT_THAT(m_Heard, ElementsAre(HasSubstr("nameAddressList"), HasSubstr("cdnUrls is must"), "no device"));
    EXPECT_FALSE(Hub().appInfo);
    EXPECT_THAT(Server().Requests(), IsEmpty());
}

TEST_F(SdkStart, RunsWithoutACallbackAndDoesNotProbeALoneCdn) {
    // Without a callback, isInit is what tells that the start has ended. With a single CDN there
    // is nothing to choose between, so it is taken without asking for its test file.
    Hub().Init(std::make_shared<SDKAppInfo>(AppInfo()), nullptr);
    EXPECT_TRUE(StepUntil([] { return Hub().isInit.load(); }));
    EXPECT_EQ(m_Names.TheFastCdnUrl, Server().Url());
    EXPECT_THAT(Server().Requests("*ok.txt"), IsEmpty());
}

TEST_F(SdkStart, IgnoresTheDevicesSecondReport) {
    Engine::Advertising::Callback late;
    // The source keeps the callback and gives no answer of its own, so the device is reported with
    // false.
    Engine::Advertising::SetSource([&](Engine::Advertising::Callback answer) {
        late = std::move(answer);
        return true;
    });
    std::vector<bool> deviceReports;
    const Answer answer = Ask([&](Callback done) {
        Hub().Init(std::make_shared<SDKAppInfo>(AppInfo()), done, [&](bool success) {
            deviceReports.push_back(success);
            // Answers from inside the first report, the earliest moment at which the answer is too
            // late. It must cause neither a second report nor a second run of the steps that
            // follow, which would show as another request for the switches.
            late({"late"});
        });
    });
    EXPECT_TRUE(answer.Success);
    EXPECT_THAT(deviceReports, ElementsAre(false));
    EXPECT_EQ(Server().Requests("/sdkswitch").size(), 1u);
}

TEST_F(SdkStart, ConnectsTheGameWithTheChannel) {
    using enum Simulated::ChannelNotice;
    ASSERT_TRUE(StartSdk().Success);
    // The common callback hears the result codes, while a requested logout has a callback of its
    // own. A logout sent to both would add a sixth entry to the list.
    Hub().SetCommonCallback([&](Login::ResultCode code, const std::string&) { m_Heard.push_back(Base::ToText(code)); });
    AntiAddictionManager::Instance().ExitCallBack(Login::ResultCode::ExitGame, "");
    Hub().SetOnLogoutRequestedCallback([&] { m_Heard.emplace_back("logout"); });
    for (const auto notice : {AntiAddiction, MustUpdate, RejectPrivacy, LogoutRequested}) {
        Simulated::RaiseChannelNotice(notice);
        // Lets each notice arrive before the next is raised, so the expected order is certain.
        Settle();
    }
    EXPECT_THAT(m_Heard, ElementsAre("ExitGame", "AntiAddiction", "MustUpdate", "RejectPrivacyProtocol", "logout"));

    // Recording starts here, so the calls looked at below come from the submission. The level,
    // given as the number 9, has to reach the channel as the text "9".
    Simulated::RecordCalls();
    SDKGateway::SubmitCharacterInfo(SubmitCharacterType::RoleLevel, {.ZoneName = "North", .CharacterLevel = 9});
    EXPECT_EQ(Simulated::Calls({}, "setServerName").at(0).Argument<std::string>(0), "North");
    EXPECT_EQ(Simulated::Calls({}, "setRoleLevel").at(0).Argument<std::string>(0), "9");
    EXPECT_EQ(Simulated::Calls({}, "submitRoleInfo").at(0).Argument<int>(2), 3);
}

TEST_F(SdkStart, ARetryAfterAnOutageLeavesTheDeadFallbacks) {
    // The fault stays until it is cleared, so each address tried fails. The start then falls back
    // to the first name address and the first CDN, both of them dead here.
    Server().Inject("*", {.Status = 503}, DevServer::Server::Always);
    const Answer failed = StartSdk(PartlyDeadApp());
    EXPECT_FALSE(failed.Success);
    EXPECT_EQ(failed.Data, "Name Init Failed!");
    EXPECT_FALSE(Hub().isInit);
    EXPECT_EQ(m_Names.CurrentNameAddress, DeadUrl());
    EXPECT_EQ(m_Names.TheFastCdnUrl, DeadUrl());

    Server().ClearFaults();
    // The second start has to probe again. If it kept the fallbacks of the failed one, it would
    // stay on the dead addresses although the server is back.
    EXPECT_TRUE(StartSdk(PartlyDeadApp()).Success);
    EXPECT_EQ(m_Names.CurrentNameAddress, Server().Url());
    EXPECT_EQ(m_Names.TheFastCdnUrl, Server().Url());
}

TEST_F(SdkStart, ASilentServerGivesTheTimeOutOnce) {
    Server().Inject("/sdkswitch", {.Stall = true});
    SDKAppInfo app = AppInfo();
    // The time-out is cut to whole seconds, so 5.9 becomes 5. Nothing is heard after 3.5 seconds,
    // and the message is there at 5.5, before the 5.9 have passed.
    app.InitTimeOut = Base::TimeSpan::FromSeconds(5.9);
    Begin(app);
    StepFor(3.5);
    EXPECT_THAT(m_Heard, IsEmpty());
    StepFor(2);
    EXPECT_THAT(m_Heard, ElementsAre("V3SDKManager Init timeout."));

    // The held reply arrives after the time-out. It must not bring a second callback, nor lead the
    // start on to its next request.
    Server().ClearFaults();
    Server().Release();
    Settle();
    StepFor(12);
    EXPECT_EQ(m_Heard.size(), 1u);
    EXPECT_THAT(Server().Requests("/batchlocate"), IsEmpty());
}

TEST_F(SdkStart, ATimeOutBeforeTheDeviceReportsEndsTheStart) {
    EnableLogs();
    // This source accepts the request and gives no answer, so the start is still waiting for the
    // device when its time runs out.
    Engine::Advertising::SetSource([](const Engine::Advertising::Callback&) { return true; });
    SDKAppInfo app = AppInfo();
    app.InitTimeOut = Base::TimeSpan::FromSeconds(1.5); // a one-second timer
    bool deviceHeard = false;
    Hub().Init(
        std::make_shared<SDKAppInfo>(app),
        [this](bool success, const std::string& message, const auto&) { m_Heard.push_back(success ? "" : message); },
        [&](bool) { deviceHeard = true; });
    StepFor(1.3);
    EXPECT_THAT(m_Heard, ElementsAre("V3SDKManager Init timeout."));

    // The log line marks the end of the abandoned step. Looking for requests before it appears
    // could miss one still to come.
    ASSERT_TRUE(StepUntil([] { return Logged("Finish init foundation.succeed=False"); }));
    Settle();
    EXPECT_FALSE(deviceHeard);
    EXPECT_THAT(Server().Requests("/sdkswitch"), IsEmpty());
    EXPECT_EQ(m_Heard.size(), 1u);
}

TEST_F(SdkStart, TheLateEndOfAnAbandonedStartLeavesTheNextOneItsTimeOut) {
    // The second start gets a silent server of its own. Releasing the main server then finishes
    // the first start and leaves the second one waiting.
    DevServer::Server silent;
    silent.Inject("*", {.Stall = true}, DevServer::Server::Always);
    Server().Inject("/batchlocate", {.Stall = true});
    Begin(AppInfo());
    ASSERT_TRUE(StepUntil([&] { return !Server().Requests("/batchlocate").empty(); }));

    SDKAppInfo app = AppInfo();
    app.NameAddress = silent.Url();
    app.InitTimeOut = Base::TimeSpan::FromSeconds(600);
    Begin(app);
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return !m_Heard.empty(); }));
    // The first start has ended by now, and the time of the second runs out. Its time-out must
    // still be heard; had the end of the first start cancelled whichever timer was running, the
    // list would stop at "started".
    AdvanceClock(600);
    StepFor(1);
    EXPECT_THAT(m_Heard, ElementsAre("started", "V3SDKManager Init timeout."));
}

TEST_F(SdkStart, AStartThatEndsAfterItsTimeOutIsHeardOnce) {
    Server().Inject("/batchlocate", {.Stall = true});
    SDKAppInfo app = AppInfo();
    app.InitTimeOut = Base::TimeSpan::FromSeconds(600);
    Begin(app);
    ASSERT_TRUE(StepUntil([&] { return !Server().Requests("/batchlocate").empty(); }));
    AdvanceClock(600);
    StepFor(1);
    EXPECT_THAT(m_Heard, ElementsAre("V3SDKManager Init timeout."));

    // The reply held here is a later one than /sdkswitch, and this start does run on to its end
    // after the time-out. The SDK becomes ready, but the caller has had its answer and gets no
    // second one.
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return Hub().isInit.load(); })) << "The start never ended.";
    Settle();
    EXPECT_THAT(m_Heard, ElementsAre("V3SDKManager Init timeout."));
}

TEST_F(SdkStart, BadAnswersOfTheGatewayFailOnce) {
    // Asked before the start, the entrance fails with a message and does not throw at the caller.
    EXPECT_THAT(FetchEntrance().Message, HasSubstr("Exception get Entrance.e="));
    ASSERT_TRUE(StartSdk().Success);
    // Each body is given to both fetches, which differ in what they report. For the error object
    // the entrance passes on its text, "closed", while the configuration hands over the raw body.
    // The number 5,000,000,000 is valid JSON but does not fit the field it is read into.
    const struct {
        Response Given;
        std::string EntranceMessage;
        std::string ConfigMessage;
    } cases[] = {
        {Response::Text("<html>Bad gateway</html>", 502), "", ""},
        {Response::Text("<html>Sign in to this network</html>"), "parse json error", "null dic"},
        {Response::Json(" "), "result is empty", "empty data"},
        {Response::Json(""), "result is empty", ""},
        {Response::Json("[1]"), "parse json error", "null dic"},
        {Response::Json("{}"), "parse json error", "incomplete"},
        {Response::Json(R"({"cdn_url":"http://a)"), "parse json error", "null dic"},
        {Response::Json(R"({"error_code":5000,"error_msg":"closed"})"), "closed", R"({"error_code":5000)"},
        {Response::Json(R"({"bundle_source":"x","s3_ak":[]})"), "get entrance cause exception", "incomplete"},
        {Response::Json(R"({"bundle_source":[null]})"), "get entrance cause exception", "incomplete"},
        {Response::Json(R"({"hotfix":5000000000})"), "get entrance cause exception", "incomplete"},
    };
    for (const auto& [given, entranceMessage, configMessage] : cases) {
        SCOPED_TRACE(given.Body);
        // One pattern covers the entrance and the configuration, so the same answer reaches both.
        Server().Serve("/gateway2/*", given);
        EXPECT_THAT(FetchEntrance(), testing::FieldsAre(false, HasSubstr(entranceMessage), testing::_));
        EXPECT_THAT(FetchClientConfig(), testing::FieldsAre(false, HasSubstr(configMessage), testing::_));
        // Both results were set anew by the fetches above, so this also rules out one left half
        // filled.
        EXPECT_FALSE(m_Entrance || m_Config);
    }
}

/// A login channel whose avatar address carries its access token.
struct TokenChannel : Login::Proxy {
    static constexpr const char* Token = "channel-access-secret";

    using Proxy::Proxy;
    // The token is given twice, in its own field and inside the avatar's address. Hiding the value
    // of a token field alone would still let the address carry it into a log.
    void GetUserInfoWithThirdChannel(NYX::Login::LoginCallBack callback, const Base::Value&) override {
        const auto user = std::make_shared<SDKAuthChannelUserInfo>();
        user->Token = Token;
        user->UserId = "someone";
        user->AvatarURL = std::string("http://pictures/me?access_token=") + Token;
        callback(NYX::Login::ResultCode::OK, "", user);
    }
};

TEST_F(SdkStart, ARunWithLoggingOnLeavesNoSecretInAnyFileLogOrReport) {
    EnableLogs();
    ASSERT_TRUE(StartSdk().Success);
    EnableLogs();
    UploadLogUtil& reports = UploadLogUtil::Instance();
    reports.IsEnableLog = reports.IsEnableBatchLog = true;
    LogIn();
    // The channel must be registered before SetAuth2Info, which leads to its user being asked for
    // and stored.
    Login::Proxy::Register(std::make_shared<TokenChannel>(Login::Platform::Anonymous));
    Hub().AuthResultInfo().SetAuth2Info(Login::Platform::Anonymous, Gateway().AccountReply("42"));
    // Makes sure the token really went through the SDK; otherwise the search for it below would
    // find nothing and prove nothing.
    ASSERT_EQ(SdkUserTable::Ins().GetLastInfo().value().Token, TokenChannel::Token);
    ASSERT_TRUE(FetchEntrance().Success);
    ASSERT_TRUE(FetchClientConfig().Success);
    EXPECT_EQ(m_Config->Config, R"({"region":"local"})");
    EXPECT_TRUE(Ask([](Callback done) { SDKGateway::BindCharacterList("42", Hub().AccountToken(), done); }).Success);
    for (size_t i = 0; i < UploadLogUtil::MaxUploadLOGCount; ++i) {
        AuthAccountInfo().SetAuthAccountInfo("[" + Gateway().AccountReply("43") + "]");
    }
    // The reports have to be at the service before they can be searched.
    ASSERT_TRUE(StepUntil([&] { return !Services().KeySteps().empty(); }));
    StepFor(31);
    Settle();

    // Joins the day's log, the received reports and the text forms of the results, since a secret
    // could slip out by way of each of them.
    const std::string written = DayLog() + Base::Json::Write(Services().KeySteps()) +
                                Base::Json::Write(Services().Reports()) + m_Config->ToString() +
                                Hub().AuthResultInfo().ToString() + Hub().GateWayResultInfo().ToString();
    // An empty log would pass the search, so the login must be found in it first.
    ASSERT_THAT(DayLog(), HasSubstr("CharacterAuthorize"));
    std::vector<std::string> secrets = Gateway().Secrets();
    // The token is also searched for in Base64, a form in which a plain search would miss it.
    secrets.insert(secrets.end(), {LogSecretKey, AppInfo().ClientKey, TokenChannel::Token,
                                   Base::ToBase64(Base::AsBytes(std::string_view(TokenChannel::Token)))});
    for (const std::string& secret : secrets) {
        EXPECT_THAT(written, testing::Not(HasSubstr(secret)));
        EXPECT_THAT(FilesContaining(secret), IsEmpty());
        for (const LogType type : {LogType::Log, LogType::Warning, LogType::Error, LogType::Exception}) {
            EXPECT_FALSE(Logged(type, secret));
        }
    }
}

} // namespace
} // namespace NYX
