/*
 * Follows statistics from the trace calls of SDKStatistics, through the hub's uploader, to the
 * records that a simulated analytics service receives. The fixture reads those records back as
 * text or as raw bytes, and the tests compare them with literals. Delivery takes ticks, so a test
 * starts the hub, traces, waits for a total number of records and then looks. The tests also cover
 * the limit on requests in flight, which back ends start, and the stored counter of the
 * application logs.
 */
#include "base/codec/Url.h"
#include "base/text/Format.h"
#include "host/simulated/vendors/Analytics.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Preferences.h"
#include "support/integrations/HubTest.h"

namespace KVN {
namespace {

using testing::MatchesRegex;

// Adds to the hub fixture two ways of looking at what arrived: Only for the decoded fields and
// BytesOf for the exact encoding.
class Statistics : public Testing::HubTest {
protected:
    /// The text form of a table's only record, unescaped, without the time and with the session as "S".
    template <class Kind>
    std::string Only(const std::string& table) {
        const auto records = Delivered<Kind>("pb_" + table);
        if (records.size() != 1) {
            // A wrong number of records comes back as text, so the caller's comparison fails with
            // the count in its message instead of indexing an empty list.
            return Base::Format("{0} records", records.size());
        }
        EXPECT_GE(records[0].CreatedAt, 1718452800000) << table;
        std::string text;
        // The text form begins with "&", which is cut off before parsing. Pairs keep the record's
        // field order, and each ends in a space, hence the trailing spaces in the expected
        // strings.
        for (const auto& [name, value] : Base::Url::ParseQuery(records[0].ToString().substr(1))) {
            if (name != "CreatedAt" && name != "SinceStartup") {
                // The session has to be set by now: with an empty SessionID, empty values would
                // print as "S" too.
                text += name + "=" + (value == SDKStatistics::SessionID() ? "S" : value) + " ";
            }
        }
        return text;
    }

    /// What the stream received for a table's first record.
    std::string BytesOf(std::string_view event) {
        for (const auto& record : Analytics().StreamRecords()) {
            if (record.Event == event) {
                return record.Data;
            }
        }
        // Stands in for the bytes when the table has no record, so that the comparison fails
        // readably.
        return "nothing";
    }

    // The count is the total since the test began, including the record sent at the start, and has
    // to be met exactly. A failed ASSERT leaves this helper but not the calling test.
    void DeliverAll(size_t count) {
        ASSERT_TRUE(TickUntil([&] { return Analytics().StreamRecords().size() == count; }));
    }
};

// Eleven kinds are traced below; the twelfth, the network info, is sent by the start of the hub
// itself.
TEST_F(Statistics, AllTwelveKindsArriveWithAtMostThreeInFlight) {
    const char* route = DevServer::Analytics::StreamRoute;
    // Set up before Init, so that the first three requests are the ones held back, starting with
    // the network info.
    Server().Inject(route, {.Stall = true}, 3);
    Provider()->IsDebug = true;
    SDKHandler::Init(Provider());
    const auto statistics = SDKHandler::Statistics();
    // Fixes the clock before the trace calls, because the byte comparisons below contain the
    // encoded time.
    SetUtcNow(std::chrono::system_clock::time_point(std::chrono::milliseconds(1718452800000)));
    statistics->TraceUserClick("ok", "from", "to", "shop", {"x"});
    statistics->TraceInGameMail("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", {{"gold", "5"}});
    statistics->TraceUserEvent("won", "p", {"x"});
    statistics->TraceApplicationLog("boot", "p", {"x"});
    statistics->TraceUserFte("e", "t", "k");
    statistics->TraceUserSetting("off", "on");
    statistics->TraceFps("High", "City", {60, 59}, 2.5f);
    // The numbers differ so that a swapped argument shows. The total comes first here, 5 before 1
    // to 4, but last in the record; the heartbeat's maximum, 8, likewise comes before the
    // percentiles.
    SDKStatistics::TraceClientHttpRequest("2", "https", "h", 443, "/p", "GET", 200, "e", "r", 5, 1, 2, 3, 4);
    SDKStatistics::TraceClientTcpConnect("c", "connect", "tcp", "h", 9, "Success", "r", -1, 2, 3, 4);
    SDKStatistics::TraceClientTcpDisconnect("c", "disconnect", "Reset", 70);
    SDKStatistics::TraceClientHeartbeatLatency("c", 1, 2, 3, 8, 4, 5, 6, 7);
    ASSERT_TRUE(Server().WaitForRequests(route, 3));
    Tick();
    // With three answers held back, the tick gives the uploader a chance to send a fourth request,
    // and none may arrive. Release then lets the remaining records through.
    EXPECT_FALSE(Server().WaitForRequests(route, 4, std::chrono::milliseconds(200)));
    Server().Release();
    DeliverAll(12);

    for (const auto& record : Analytics().StreamRecords()) {
        EXPECT_EQ(record.Stream, "bi_client_pb");
        EXPECT_THAT(record.PartitionKey, MatchesRegex("[0-9]{4}-pb_[a-z_]+"));
    }
    EXPECT_THAT(SDKStatistics::SessionID(), MatchesRegex("[0-9a-f]{32}"));
    // Field 5 as a varint: 0x28 is the tag, and the six bytes after it hold 1718452800000, the
    // time set above, in groups of seven bits with the lowest first.
    const std::string createdAt = "\x28\x80\x94\x93\xDE\x81\x32";
    // Tag 0x32 is field 6, and 0x20 is the length, 32, of the session's hex digits.
    const std::string session = "\x32\x20" + SDKStatistics::SessionID();
    // Defaults take no bytes. This record has TestFlag 0 and no UserId, so it begins with GameCd,
    // and the time is followed directly by the session.
    EXPECT_EQ(BytesOf("pb_user_client_setting"), "\x18\x91\x08" + createdAt + session + "\x4A\x03off\x52\x02on");
    // The literal is split after some escapes because \x takes as many hex digits as follow:
    // "\x0277", or "\x01" run into "c", would be read as one character.
    EXPECT_EQ(BytesOf("pb_client_tcp_disconnect"), "\x08\x01\x18\x91\x08\x22\x02"
                                                   "77" +
                                                       createdAt + session +
                                                       "\x3A\x01"
                                                       "c\x42\x0A"
                                                       "disconnect\x4A\x05Reset\x50\x46");
    const std::string header = "TestFlag=1 Sid=0 GameCd=1041 UserId=77 SessionId=S ";
    EXPECT_EQ(Only<UserClick>("user_click"),
              header + R"(EventId=-1 ControlId=ok FromPageId=from ToPageId=to JsonAttrs={"attribute1":"x"} )"
                       "BusinessName=shop ");
    EXPECT_EQ(Only<InGameMail>("in_game_mail"),
              "TestFlag=1 Sid=0 GameCd=1041 SessionId= EventId= MailId=1 MailType=2 MailActionType=3 MailActionOwner=4 "
              "MailSubject=5 Sender=6 SenderType=7 Receiver=8 ReceiverType=9 ActivityId=10 ActivityType=11 "
              R"(RewardList={"gold":"5"} Content=12 Attachment=13 )");
    EXPECT_EQ(Only<UserEvent>("user_event"),
              header + R"(EventId= EventName=won JsonAttrs={"EventParamter":"p","attribute1":"x"} )");
    EXPECT_EQ(Only<ClientApplicationLog>("client_application_log"),
              header + R"(EventId= AppVersion=1.0.0 EventName=boot JsonAttrs={"EventParameter":"p","udid":"device-1",)"
                       R"("game_version":"1.2.3","game_cd":"1041","attribute1":"x"} )");
    EXPECT_EQ(Only<UserFte>("user_fte"),
              "TestFlag=1 Sid=0 GameCd=1041 UserId= SessionId=S EventId=e TaskId=t TaskType=k ");
    EXPECT_EQ(Only<UserClientSetting>("user_client_setting"),
              "TestFlag=0 Sid=0 GameCd=1041 UserId= SessionId=S EventId= Item= BeforeValue=off AfterValue=on ");
    EXPECT_EQ(Only<ClientFps>("client_fps"), header + "GameQuality=High Stage=City FPS=60,59 FpsArrDuration=2.5 ");
    EXPECT_EQ(Only<ClientHttpRequest>("client_http_request"),
              header +
                  "Version=2 Scheme=https Host=h Port=443 Path=/p Method=GET Code=200 ErrorMessage=e "
                  "RemoteAddress=r TimeNameLookup=1 TimeConnect=2 TimeAppConnect=3 TimeStartTransfer=4 TimeTotal=5 ");
    EXPECT_EQ(Only<ClientTCPConnect>("client_tcp_connect"),
              header + "ConnectionId=c Reason=connect Scheme=tcp Host=h Port=9 ErrorMessage=Success RemoteAddress=r "
                       "TimeNameLookup=-1 TimeConnect=2 TimeAppconnect=3 TimeStarttransfer=4 ");
    EXPECT_EQ(Only<ClientTCPDisconnect>("client_tcp_disconnect"),
              header + "ConnectionId=c Reason=disconnect ErrorMessage=Reset Duration=70 ");
    EXPECT_EQ(Only<ClientHeartbeatLatency>("client_heartbeat_latency"),
              header + "ConnectionId=c HeartBeatTimes=1 TimeSum=2 TimeMin=3 TimeP25=4 TimeP50=5 TimeP75=6 TimeP99=7 "
                       "TimeMax=8 ");
    // Just the two ends are compared, which leaves the rest of the system version and what follows
    // it open.
    EXPECT_THAT(Only<ClientNetworkInfo>("client_network_info"),
                testing::AllOf(testing::StartsWith(header + "Platform=Android OSVersion=Android OS"),
                               testing::EndsWith("NetworkType=ReachableViaLocalAreaNetwork ")));
}

TEST_F(Statistics, StartsOnlyTheBackEndsThatTheDeviceAllows) {
    // Implements the base context and nothing more, which Init turns down with an error.
    struct Bare final : ISDKContext {
        bool Debug() const override { return false; }
    };
    const auto& adjust = *Simulated::Adjust::Instance();
    const auto& facebook = *Simulated::Facebook::Instance();
    std::make_shared<SDKStatistics>()->Init(std::make_shared<Bare>());
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Invalid sdk context: "));
    // Checked before the hub starts, since SessionID belongs to the class and not to one instance:
    // the refused start must not have set it.
    EXPECT_THAT(SDKStatistics::SessionID(), testing::IsEmpty());
    EXPECT_THAT(adjust.Calls(), testing::IsEmpty());

    // On an x86 device Adjust is started and Facebook is not.
    Provider()->IsX86 = true;
    StartHub();
    DeliverAll(1);
    EXPECT_EQ(Analytics().StreamRecords()[0].Event, "pb_client_network_info");
    EXPECT_THAT(adjust.Calls(), testing::Contains(testing::StartsWith("Init production")));
    EXPECT_THAT(facebook.Calls(), testing::Not(testing::Contains(testing::StartsWith("Init"))));
}

TEST_F(Statistics, ApplicationLogsShareAStoredCounterAndFollowTheProvider) {
    const std::string key = "Kinesis_pb_client_application_log";
    // The counter is stored as text and holds the next number to use: the logs below take 41 and
    // 42 and leave 43.
    Engine::Preferences::SetString(key, "41");
    StartHub();
    const auto other = std::make_shared<Testing::FakeProvider>();
    other->Player = 5;
    SDKHandler::SetContext(other);
    // A null context does not replace the current one: the record below still carries player 5.
    SDKHandler::SetContext(nullptr);
    // The caller's "udid" takes precedence over the device's own, so "mine" is what arrives.
    SDKHandler::Statistics()->TraceApplicationLog("map", SDKStatistics::TextMap{{"size", "3"}, {"udid", "mine"}});
    // The network info and the first log make two. Waiting here, before the second log is traced,
    // also fixes the order in which the logs are read below.
    DeliverAll(2);
    // Six parameters are more than the call accepts without complaint: it logs an error, yet
    // attribute6 still arrives. The closing true adds deviceInfo, a JSON object.
    SDKHandler::Statistics()->TraceApplicationLog("many", "p", {"1", "2", "3", "4", "5", "6"}, true);
    DeliverAll(3);

    const auto logs = Delivered<ClientApplicationLog>("pb_client_application_log");
    EXPECT_EQ(logs.at(0).Sid, 41);
    EXPECT_EQ(logs.at(0).UserId, "5");
    EXPECT_EQ(logs.at(0).JsonAttrs, (AttributeMap{{"udid", "mine"}, {"game_version", "1.2.3"}, {"size", "3"}}));
    EXPECT_EQ(logs.at(1).Sid, 42);
    EXPECT_EQ(logs.at(1).JsonAttrs.At("attribute6"), "6");
    EXPECT_THAT(logs.at(1).JsonAttrs.At("deviceInfo"), testing::StartsWith("{"));
    EXPECT_TRUE(Logged(Engine::LogType::Error, "打点事件参数过多"));
    EXPECT_EQ(Engine::Preferences::GetString(key), "43");
}

} // namespace
} // namespace KVN
