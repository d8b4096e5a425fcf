/*
 * Runs the SDK's gateway calls against a development server and checks both what the caller is
 * told and what was sent. Tests set replies with Serve, make a call through Ask or let the
 * heartbeat run with Beat, and read the recorded requests back with Last. Where a test logs in,
 * StartSdk comes first, and the character's authorisation starts the heartbeat.
 */
#include "base/codec/Json.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/NyxGameTime.h"
#include "support/sdk/SdkServicesTest.h"

namespace NYX {
namespace {

using DevServer::Response;
using testing::HasSubstr;

class GatewayClient : public Testing::SdkServicesTest {
protected:
    // The newest request whose path ends in the given one. With none recorded, size() - 1 wraps
    // round to an index that at() refuses, so a call that sent nothing fails the test here.
    DevServer::Request Last(const std::string& path) {
        const auto requests = Server().Requests("*" + path);
        return requests.at(requests.size() - 1);
    }
    static void Beat() {
        StepFor(30);
        Settle();
        Settle();
    }
};

TEST_F(GatewayClient, ACharacterLoginReportsTheDeviceAndBeatsUntilLogout) {
    // Set before StartSdk; the udid "U" given here is what the device report later carries as
    // open_udid.
    SDKAuthImplement::Instance().mInitializeed.emplace();
    SDKAuthImplement::Instance().mInitializeed->Set(
        Login::Platform::Default, std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Udid = "U"}));
    ASSERT_TRUE(StartSdk().Success);
    LogIn();
    const DevServer::Request authorize = Last("/authorize/character");
    EXPECT_EQ(authorize.Header("Authorization"), "Bearer " + Hub().AccountToken());
    EXPECT_EQ(authorize.Field("need_character_ids"), "false");
    EXPECT_EQ(authorize.Field("scope"), "auth,pay,message");
    EXPECT_EQ(authorize.Field("device_id"), GlobalUtil::sDeviceId);

    Server().Serve("*/heartbeat", Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    Beat();
    const Base::Value report = Base::Json::Parse(Last("/extrainfo").Field("extra_info"));
    EXPECT_EQ(report["open_udid"].AsText(), "U");
    EXPECT_EQ(report["device_state"].AsText(), "");
    EXPECT_TRUE(std::ranges::all_of(report.AsMap(), [](const auto& fact) { return fact.second.IsText(); }));
    EXPECT_EQ(Last("/heartbeat").Header("Authorization"), "Bearer " + Hub().GateWayResultInfo().character_jwt_token);
    EXPECT_EQ(Last("/heartbeat").Field("locale_country"), GlobalUtil::sLocaleCountryCode);
    // The game clock takes the server time from the heartbeat's answer; the margin of 2 covers the
    // time that passes before the check.
    EXPECT_NEAR(NyxGameTime::Time(), 5000, 2);

    // Counted before the logout, so an equal count at the end shows that the logout, the refused
    // list and another beat's time sent nothing to the gateway.
    const size_t sent = Server().Requests("/gateway2/*").size();
    Hub().Logout();
    EXPECT_THAT(Ask([](Callback done) { SDKGateway::CharacterList("42", done); }).Message, HasSubstr("is null"));
    Beat();
    EXPECT_EQ(Server().Requests("/gateway2/*").size(), sent);
}

TEST_F(GatewayClient, NamesTheAccountByIdOrElseByName) {
    ASSERT_TRUE(StartSdk().Success);
    Hub().AuthResultInfo().SetAuth2Info(Login::Platform::Anonymous, Gateway().AccountReply("42"));
    EXPECT_FALSE(Ask([](Callback done) { SDKGateway::CharacterList("", done); }).Success);
    EXPECT_FALSE(Ask([](Callback done) { SDKGateway::BindCharacterList("", "token", done); }).Success);
    EXPECT_FALSE(Ask([](Callback done) { SDKGateway::SwitchCharacter("", "", done); }).Success);
    Settle();
    EXPECT_TRUE(Server().Requests("/gateway2/*").empty());

    // No account id is given, so the 42 of the stored account record goes out.
    EXPECT_TRUE(Ask([](Callback done) { SDKGateway::SwitchCharacter("7", "", done); }).Success);
    EXPECT_EQ(Last("/character/create").Field("account_id"), "42");
    const Base::ValueMap clientInfo{{"client_id", "forged"}, {"server_id", "7"}};
    EXPECT_TRUE(Ask([&](Callback done) { SDKGateway::CharacterQueryOrCreate(done, clientInfo); }).Success);
    const DevServer::Request query = Last("/characters/query/or/create");
    // The caller's "forged" client_id must neither replace the app's own nor go out beside it,
    // while server_id passes through.
    EXPECT_EQ(query.Parameters.count("client_id"), 1u);
    EXPECT_EQ(query.Field("client_id"), Hub().appInfo->ClientId());
    EXPECT_EQ(query.Field("server_id"), "7");
    const Answer list = Ask([](Callback done) { SDKGateway::CharacterList("", done, "ann"); });
    EXPECT_EQ(Last("/characters").Field("account_name"), "ann");
    CharacterStruct character;
    EXPECT_TRUE(character.SaveData(Base::Json::Parse(list.Data.value())["characters"].AsList().at(0)));
    EXPECT_EQ(character.ServerId, "7");

    EXPECT_FALSE(Ask([](Callback done) { SDKGateway::BindCharacterList("9", "forged", done, "ann"); }).Success);
    // The list request before carried "ann", so an empty name also shows that a new request went
    // out: with an id given, the name is left off.
    EXPECT_EQ(Last("/characters").Field("account_name") + Last("/characters").Header("Authorization"), "");
}

TEST_F(GatewayClient, TheHeartbeatStartsOnceWithTheCountryOfTheFirstAuthorisation) {
    ASSERT_TRUE(StartSdk().Success);
    const std::string country = GlobalUtil::sLocaleCountryCode;
    LogIn();
    // Changed between two authorisations: a heartbeat started again by the second would send the
    // country with the X, which the loop below would catch.
    GlobalUtil::sLocaleCountryCode = country + "X";
    const std::string id = Hub().CharacterInfo().CharacterId;
    EXPECT_TRUE(Ask([&](Callback done) { SDKGateway::CharacterAuthorize(id, "auth", done); }).Success);
    Server().Serve("*/heartbeat", Response::Json(R"({"success":true})"));
    Beat();
    const auto beats = Server().Requests("*/heartbeat");
    ASSERT_FALSE(beats.empty());
    for (const DevServer::Request& beat : beats) {
        EXPECT_EQ(beat.Field("locale_country"), country);
    }
}

TEST_F(GatewayClient, ReportsARefusedHeartbeatOncePerRun) {
    Services().SetSwitch("enable_upload_character_heartbeat_error", true);
    SDKAppInfo app = AppInfo();
    app.GameId = "R5M8";
    ASSERT_TRUE(StartSdk(app).Success);
    LogIn();
    // The number is the running total of reports, not those of one reply. A 500, a success that is
    // no boolean and an empty body add none; the first plain false brings the total to 1 and the
    // second leaves it there.
    const std::pair<Response, size_t> replies[] = {
        {Response::Json(R"({"success":false})", 500), 0},
        {Response::Json(R"({"success":"no"})"), 0},
        {Response::Json(""), 0},
        {Response::Json(R"({"success":false})"), 1},
        {Response::Json(R"({"success":false})"), 1},
    };
    for (const auto& [reply, reports] : replies) {
        Server().Serve("*/heartbeat", reply);
        SDKGateway::SendHeartBeatLog("US");
        Settle();
        Settle();
        Settle();
        EXPECT_EQ(Services().Reports().size(), reports) << reply.Body;
    }
}

TEST_F(GatewayClient, ABatchSucceedsOnlyWhenTheCollectorSaysSo) {
    Discover();
    const auto upload = [](Callback done) { SDKGateway::UploadBatchLog({{{"a", "b"}}}, done); };
    EXPECT_TRUE(Ask(upload).Success);
    EXPECT_EQ(Last("/batchupload").Body, R"([{"a":"b"}])");
    EXPECT_FALSE(Ask([](Callback done) { SDKGateway::UploadBatchLog({}, done); }).Success);
    // No body, no JSON, no success field, a list in its place and a plain false are all failures
    // to the caller.
    for (const char* body : {"", "<html>", "{}", R"({"success":[]})", R"({"success":false})"}) {
        Server().Serve("*/batchupload", Response::Json(body));
        EXPECT_FALSE(Ask(upload).Success) << body;
    }
}

} // namespace
} // namespace NYX
