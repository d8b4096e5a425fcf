/*
 * Drives the entrance request from SDKHandler through Entrance, with the record coming from a
 * simulated gateway or from a local file. The fixture notes the announced events in order, so a
 * test can tell a record, exhausted retries and the final outcome apart. Time moves only when a
 * test steps it, while the server answers on its own. Tests about late answers therefore wait for
 * a request to arrive before they step past its time limit.
 */
#include "integrations/hub/Entrance.h"

#include "base/io/File.h"
#include "base/text/LenientJson.h"
#include "integrations/hub/EntranceSwitches.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Application.h"
#include "sdk/core/foundation/Foundation.h"
#include "support/integrations/HubTest.h"

#include <future>

namespace KVN {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using testing::ThrowsMessage;

// One pattern serves for injecting faults, waiting and counting, so that these concern the same
// requests.
constexpr const char* Route = "*/entrance";

class EntranceRequest : public Testing::HubTest {
protected:
    // The finishing event carries a flag: "done" stands for true and "none" for false.
    EntranceRequest() {
        Listen(Entrance::OnEntrance, [this](const Entrance::Record&) { m_Events.push_back("record"); });
        Listen(Entrance::RequestEntranceFailedAfterRetries, [this] { m_Events.push_back("retries"); });
        Listen(Entrance::RequestEntranceFinished,
               [this](bool fetched) { m_Events.push_back(fetched ? "done" : "none"); });
    }

    /// Leaves the request waiting on its second attempt, with the first held by `fault`.
    Base::Task<> OutwaitFirstAttempt(DevServer::Fault fault) {
        Server().Inject(Route, fault);
        auto request = SDKHandler::RequestEntrance();
        // The first request has to be at the server before time moves, or the fault could meet the
        // second one instead.
        EXPECT_TRUE(Server().WaitForRequests(Route));
        Step(1, 6.1);
        EXPECT_TRUE(Server().WaitForRequests(Route, 2));
        return request;
    }

    void AnswerAfter(std::promise<void>& go) {
        // The shared future lets several requests wait at one gate, and lets the handler be
        // copied. A promise gives out its future once, so a test needs a new promise for each call
        // of this method.
        Server().Route(Route, [gate = go.get_future().share()](const DevServer::Request&) {
            gate.wait();
            return DevServer::Response::Json(R"({"gate_addr": "a:1"})");
        });
    }

    // Loads the file directly, without a request, so a bad file throws here in the caller.
    static bool UseLocalFile(std::string_view text) {
        Base::File::WriteAtomic(Entrance::LocalEntranceFile(), text);
        return Entrance::GetLocalEntranceInfo();
    }

    static void UseSwitches(const std::string& json) {
        // The switches travel as a JSON string inside the record: [1] becomes {"sdk_config":
        // "[1]"}. Broken switches thus leave the record around them readable.
        UseLocalFile("{\"sdk_config\": " + Base::LenientJson::Write(json) + "}");
    }

    std::vector<std::string> m_Events;
};

TEST_F(EntranceRequest, WaitsForTheSdkAndFetchesFromTheGateway) {
    Gateway().SetEntrance("gate_addr", "127.0.0.1:9");
    // An empty code is still a code: before the record the country comes from Foundation,
    // afterwards it is the empty text and not that fallback.
    Gateway().SetEntrance("iso_code", "");
    Gateway().SetClientSwitch("play_loading_video", false);
    Provider()->BackupAddress = Server().Url("/backup");
    EXPECT_EQ(Entrance::GatewayAddress(), std::nullopt);
    EXPECT_EQ(Entrance::LocaleCountryCode(), NYX::Foundation::LocaleCountryCode());

    SDKHandler::Init(Provider());
    // Called straight after Init with no settling between, so the request itself has to wait for
    // the SDK's start.
    Await(SDKHandler::RequestEntrance());

    EXPECT_THAT(m_Events, ElementsAre("record", "done"));
    EXPECT_EQ(Entrance::GatewayAddress(), "127.0.0.1:9");
    EXPECT_EQ(Entrance::ClientIP(), "127.0.0.1");
    EXPECT_EQ(Entrance::LocaleCountryCode(), "");
    EXPECT_FALSE(Entrance::PlayLoadingVideo());
    EXPECT_FALSE(Entrance::IsLocal());
    EXPECT_EQ(Hub().appInfo->GameVersion, Engine::Application::Version());
    EXPECT_EQ(Hub().appInfo->NameAddress2, Server().Url("/backup"));
    EXPECT_EQ(Hub().appInfo->Env, NYX::Env::beta);
}

TEST_F(EntranceRequest, AFailedSdkStartIsRepeatedAndAwaitedSoThatOneRetryCompletes) {
    // Without an address the SDK cannot start, and the first request fails with it. Once the
    // address is back, a second request is enough, with no new start of the hub.
    Provider()->Address.clear();
    StartHub();
    EXPECT_THAT([] { Await(SDKHandler::RequestEntrance()); },
                ThrowsMessage<SDK::EntranceTimeOutException>("Failed to request entrance"));
    Provider()->Address = Server().Url();
    Await(SDKHandler::RequestEntrance());
    EXPECT_TRUE(Entrance::EntranceResult());
}

TEST_F(EntranceRequest, ASilentGatewayTimesOutAfterFourAttempts) {
    StartHub();
    Server().Inject(Route, {.Stall = true}, DevServer::Server::Always);
    const auto request = SDKHandler::RequestEntrance();
    // The steps add up: nothing is announced by 17.5, both retry events are there by 27.5, and the
    // request has ended by 28.5.
    StepFor(17.5);
    EXPECT_TRUE(m_Events.empty());
    StepFor(10);
    EXPECT_THAT(m_Events, ElementsAre("retries", "retries"));
    StepFor(1);
    EXPECT_THAT(m_Events, ElementsAre("retries", "retries", "none"));
    EXPECT_THAT([&] { request.Result(); }, ThrowsMessage<SDK::EntranceTimeOutException>("Network Timeout"));

    EXPECT_TRUE(Server().WaitForRequests(Route, 4));
    // Lets the stalled attempts go after the request has ended. Four attempts give four log lines,
    // and the count below shows that no fifth request followed.
    Server().Release();
    EXPECT_TRUE(TickUntil([this] { return ApplicationLogs().size() == 4; }));
    EXPECT_THAT(ApplicationLogs(), testing::Each(StartsWith("EntranceReq: SDKEntranceReq failed.")));
    EXPECT_EQ(Server().Requests(Route).size(), 4u);
}

TEST_F(EntranceRequest, AnErrorAnswerEndsItWithoutARetry) {
    StartHub();
    Gateway().Refuse(7, "closed");
    Await(SDKHandler::RequestEntrance());
    // A refusal is an answer too, so the request finishes with true although no record was
    // announced.
    EXPECT_THAT(m_Events, ElementsAre("done"));
    EXPECT_EQ(Entrance::ErrorMsg(), "closed");
    EXPECT_EQ(Server().Requests(Route).size(), 1u);

    Gateway().Admit();
    Await(SDKHandler::RequestEntrance());
    EXPECT_EQ(Entrance::ErrorMsg(), "");

    // An earlier request's record hides no error of a later one.
    Gateway().Refuse(7, "");
    Await(SDKHandler::RequestEntrance());
    // A refusal with an empty message still counts as an error and gets this fixed text; the log
    // tells that the message was missing.
    EXPECT_EQ(Entrance::ErrorMsg(), "Get PackagedEntrance failed.");
    EXPECT_TRUE(TickUntil([this] { return !ApplicationLogs().empty(); }));
    EXPECT_THAT(ApplicationLogs(), ElementsAre("SDKEntranceReq: ErrorMsg is null"));
}

TEST_F(EntranceRequest, ARecordWithBrokenSwitchesStillAnswersAndKeepsTheLastOnes) {
    StartHub();
    Gateway().SetClientSwitch("play_loading_video", false);
    Await(SDKHandler::RequestEntrance());
    // The text breaks off after the colon, so the switches cannot be parsed while the rest of the
    // record can.
    Gateway().SetEntrance("sdk_config", R"({"play_loading_video": )");
    Await(SDKHandler::RequestEntrance());

    EXPECT_THAT(m_Events, ElementsAre("record", "done", "record", "done"));
    EXPECT_EQ(Server().Requests(Route).size(), 2u);
    // Still the value from the first record, as the broken switches replaced nothing.
    EXPECT_FALSE(Entrance::PlayLoadingVideo());
    EXPECT_TRUE(TickUntil([this] { return !ApplicationLogs().empty(); }));
    EXPECT_THAT(ApplicationLogs(), ElementsAre(StartsWith("OnEntranceAck: PlainJSON.Deserialize error")));
}

TEST_F(EntranceRequest, ALateRecordEndsItWhenTheNextAttemptTimesOut) {
    StartHub();
    std::promise<void> go;
    AnswerAfter(go);
    const auto request = SDKHandler::RequestEntrance();
    ASSERT_TRUE(Server().WaitForRequests(Route));
    // Injected once the first request is held at the gate, so that the stall falls on the second
    // attempt.
    Server().Inject(Route, {.Stall = true});
    Step(1, 6.1);
    go.set_value();
    ASSERT_TRUE(StepUntil([] { return Entrance::EntranceResult() != nullptr; }));
    // Takes the second attempt past its limit. The record of the first is there by then, so the
    // request ends with it and makes no further attempt.
    StepFor(6.1);
    // Throws if the request failed or is unfinished, which makes this line a check as well.
    request.Result();
    EXPECT_THAT(m_Events, ElementsAre("record", "done"));
}

TEST_F(EntranceRequest, ALateErrorDoesNotSpoilARecord) {
    StartHub();
    // The second attempt brings the record while the first is still stalled with its 400.
    Await(OutwaitFirstAttempt({.Status = 400, .Stall = true}));
    // Emptied so that the wait below ends on the late error and not on an earlier line.
    ClearLog();
    Server().Release();
    ASSERT_TRUE(StepUntil([] { return !Errors().empty(); }));
    Settle();
    EXPECT_TRUE(Entrance::EntranceResult());
    EXPECT_EQ(Entrance::ErrorMsg(), "");
}

TEST_F(EntranceRequest, ARecordClearsALateError) {
    StartHub();
    std::promise<void> go;
    AnswerAfter(go);
    // The reverse order of the test above: the fault takes the first attempt and the gate holds
    // the second, so the error is stored before the record arrives.
    const auto request = OutwaitFirstAttempt({.Status = 400, .Stall = true});
    Server().Release();
    EXPECT_TRUE(StepUntil([] { return !Entrance::ErrorMsg().empty(); }));
    go.set_value();
    ASSERT_TRUE(StepUntil([] { return Entrance::EntranceResult() != nullptr; }));
    Await(request);
    EXPECT_EQ(Entrance::ErrorMsg(), "");
}

TEST_F(EntranceRequest, TheLocalFileReplacesTheGateway) {
    // Has to exist before the request, which then takes its record from here and sends nothing to
    // the server.
    Base::File::WriteAtomic(Entrance::LocalEntranceFile(), R"({"gate_addr": "local:1"})");
    StartHub();
    Await(SDKHandler::RequestEntrance());
    EXPECT_THAT(m_Events, ElementsAre("record", "done"));
    EXPECT_TRUE(Entrance::IsLocal());
    EXPECT_EQ(Entrance::GatewayAddress(), "local:1");
    EXPECT_TRUE(Server().Requests(Route).empty());
}

TEST_F(EntranceRequest, ABadLocalFileIsAnError) {
    // The texts fail at different stages: nothing to read, JSON that gives no usable record, a
    // record that reports an error, and text that is no JSON.
    const std::pair<const char*, const char*> cases[] = {
        {"", "failed, the file is empty."},
        {"{}", "failed, parse json error."},
        {"null", "failed, parse json error."},
        {R"({"error_code": 1, "error_msg": "no"})", "failed, error: no"},
        {"{oops", "line"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { UseLocalFile(text); }, ThrowsMessage<Base::Exception>(HasSubstr(message))) << text;
    }
    EXPECT_TRUE(m_Events.empty());
}

TEST_F(EntranceRequest, SwitchesAreConvertedAndOutlastARecordWithoutAny) {
    EXPECT_TRUE(Entrance::InitCacheData());
    EXPECT_EQ(Entrance::PreDownloadingConfig(), std::nullopt);
    // The getters convert what they read: "2" becomes the integer 2, and the number 3 becomes the
    // text "3".
    UseSwitches(R"({"cdn_delay_threshold": 1, "gpm_enabled_servers": [1, "2"], "bundle_source": {"Main": 3},
                    "cache_watcher_collect": false, "early_patch": [], "back_up_gate_addr": "b:2"})");
    // Neither an empty text nor an array holds switches; both pass without a throw and leave the
    // earlier ones in force.
    UseSwitches("");
    UseSwitches("[1]");
    // Before the hub's start, the report of this one has nowhere to go.
    EXPECT_THROW(UseSwitches("{\"a\": "), Base::FormatException);

    EXPECT_EQ(Entrance::CDNDelayThreshold(), 1.0f);
    EXPECT_EQ(Entrance::GPMEnabledServers(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Entrance::PreDownloadingConfig(), (Entrance::TextMap{{"Main", "3"}}));
    EXPECT_FALSE(Entrance::InitCacheData());
    EXPECT_EQ(Entrance::BackupGatewayAddress(), "b:2");
    EXPECT_EQ(Entrance::GetValueFromSDKConfig("absent", 5), 5);
    // The wrong type of early_patch did not disturb loading; it shows when the value is read.
    EXPECT_THROW((void)Entrance::EarlyIFixPatch(), Base::InvalidCastException);
}

TEST_F(EntranceRequest, AnInvalidLogConstraintGivesTheDefault) {
    const auto read = [](const std::string& value) {
        // Cleared for each value, so that an error found afterwards belongs to that value.
        ClearLog();
        UseSwitches(R"({"logfile_upload_constraint": )" + value + "}");
        return Entrance::GetLogFileUploadConstraint();
    };
    // The fraction of 5.9 is cut off, and the third number is ignored.
    EXPECT_EQ(read("[7, 5.9, 3]"), (Entrance::LogFileUploadConstraint{7, 5}));
    // One bad number discards the pair: the valid 2 is not kept. A value of -0.5 is refused
    // although cutting it would give 0, and 5000000000 does not fit 32 bits.
    for (const char* invalid : {"[3]", "null", "[2, -0.5]", "[2, 5000000000]", R"([2, "NaN"])"}) {
        EXPECT_EQ(read(invalid), (Entrance::LogFileUploadConstraint{1, 1})) << invalid;
        EXPECT_THAT(Errors(), Contains(HasSubstr("constraint is invalid"))) << invalid;
    }
}

} // namespace
} // namespace KVN
