#include "sdk/services/push/SDKPush.h"

#include "base/ScopeExit.h"
#include "base/codec/Json.h"
#include "base/time/DateTime.h"
#include "devserver/services/message/MessageService.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "host/simulated/vendors/Push.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/services/push/PushChannels.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace NYX {
namespace {

using namespace testing;
using Push::Mode;
using Push::ResultCode;
using Simulated::PushService;
using Registration = DevServer::MessageService::Registration;

std::atomic<int64_t> g_ClockMinutes = 0;
/// A further shift of the clock, in ticks, by which a test starts a minute afresh (see StartAMinute).
std::atomic<int64_t> g_ClockTicks = 0;

/// What callbacks heard, which Firebase calls on the device's threads.
template <class T>
class Heard {
public:
    void Add(T value) {
        const std::lock_guard lock(m_Mutex);
        m_Values.push_back(std::move(value));
    }
    [[nodiscard]] std::vector<T> All() const {
        const std::lock_guard lock(m_Mutex);
        return m_Values;
    }
    [[nodiscard]] size_t Size() const { return All().size(); }

private:
    mutable std::mutex m_Mutex;
    std::vector<T> m_Values;
};

Base::DateTime ShiftedClock() {
    return Base::DateTime::SystemUtcNow().AddMinutes(static_cast<double>(g_ClockMinutes.load())).AddTicks(g_ClockTicks);
}

/// Moves the clock on to just past the start of its next minute, so that a record a whole number of minutes old is
/// judged in the minute it was written in however long a slow machine takes to upload: a case at the period's edge
/// must not pass over it because a real minute ended in the middle of the case.
void StartAMinute() {
    const int64_t into = ShiftedClock().Ticks() % Base::TimeSpan::TicksPerMinute;
    g_ClockTicks += Base::TimeSpan::TicksPerMinute - into + Base::TimeSpan::TicksPerSecond / 10;
}

class PushRegistration : public Testing::SdkServicesTest {
protected:
    PushRegistration() {
        Push::BootstrapChannels();
        Base::DateTime::SetClock(&ShiftedClock);
    }
    ~PushRegistration() override {
        // The channels' registrations and the one-shot token listener outlive the test, and the listener captures its
        // stack.
        for (const Mode mode : {Mode::FCM, Mode::APNS, Mode::JPush, Mode::Android, Mode::HuaweiHms}) {
            SDKPush::AutoUploadToken(mode, nullptr);
        }
        (void)SDKPush::TakeReceivedTokenCallback();
        Base::DateTime::SetClock(nullptr);
        g_ClockMinutes = 0;
        g_ClockTicks = 0;
    }

    void Start(bool mainland = false) {
        NYX::SDKAppInfo app = AppInfo();
        app.IsPublishedOnMainland = mainland;
        ASSERT_TRUE(StartSdk(app).Success);
        LogIn();
    }
    [[nodiscard]] std::vector<Registration> Uploads() const { return m_Messages.Registrations(); }
    /// Steps until `count` uploads have arrived, then long enough for any further one to have come too, and until
    /// every answer has been taken: an upload's answer keeps its record, with the minute it was sent in, and one that
    /// a slow machine brought only after the next case had written its own record would replace that.
    void ExpectUploads(size_t count) {
        ASSERT_TRUE(StepUntil([&] { return Uploads().size() >= count; }, 60));
        StepFor(5);
        Settle();
        EXPECT_THAT(Uploads(), SizeIs(count));
    }
    /// Steps until the next Firebase token has passed the handlers, which decide at once whether to upload.
    void AwaitFirebaseToken(const std::function<void()>& cause) {
        std::atomic<bool> heard = false;
        SDKPush::OnReceivedDeviceToken([&](const std::optional<std::string>&) { heard = true; });
        cause();
        ASSERT_TRUE(StepUntil([&] { return heard.load(); }, 60));
    }
    static Base::Value Record() { return Base::Json::Parse(Engine::Preferences::GetString(SDKPush::UploadedTokenKey)); }
    [[nodiscard]] std::string Character() const { return Hub().CharacterInfo().CharacterId; }

    DevServer::MessageService m_Messages{Server(), Gateway()};
};

TEST_F(PushRegistration, OneUploadNoneAfterARestartWithinThePeriodAndAnotherForANewCharacter) {
    Start();
    const int64_t minuteBefore = SDKPush::MinuteCount();
    SDKPush::PushAutoInit();
    ExpectUploads(1);
    const Registration first = Uploads().at(0);
    EXPECT_EQ(first.Character, Character());
    EXPECT_EQ(first.Fields.at("device_type"), "fcm");
    EXPECT_EQ(first.Fields.at("device_token"), "firebase-token-1");
    EXPECT_EQ(first.Fields.at("user_id"), Character());
    EXPECT_EQ(first.Fields.at("user_name"), Character()) << "Without a nickname the id is the name.";
    EXPECT_EQ(first.Fields.at("for_user"), "42");
    EXPECT_FALSE(first.Fields.at("language").empty());
    EXPECT_FALSE(first.Fields.contains("location")) << "Blank optional fields are left out.";
    ASSERT_TRUE(StepUntil([] { return !Engine::Preferences::GetString(SDKPush::UploadedTokenKey).empty(); }, 10));
    const Base::Value record = Record();
    EXPECT_EQ(record.AsMap().size(), 2U);
    EXPECT_EQ(record[SDKPush::RoleKey], Character());
    // The minute of the upload, which the steps since may have left behind.
    const int64_t uploadedAt = std::stoll(record["firebase-token-1"].AsText());
    EXPECT_GE(uploadedAt, minuteBefore);
    EXPECT_LE(uploadedAt, SDKPush::MinuteCount());

    g_ClockMinutes = 10;
    AwaitFirebaseToken([] { SDKPush::PushAutoInit(); });
    ExpectUploads(1);

    const std::string before = Character();
    LogIn("43");
    ASSERT_NE(Character(), before);
    SDKPush::PushAutoInit();
    ExpectUploads(2);
    EXPECT_EQ(Uploads().at(1).Character, Character());
    EXPECT_EQ(Uploads().at(1).Fields.at("user_id"), Character());
    // The record is kept once the upload's answer is back, which may come well after the service has the upload.
    EXPECT_TRUE(StepUntil([&] { return Record()[SDKPush::RoleKey] == Character(); }, 60))
        << "The record follows the last upload.";
}

TEST_F(PushRegistration, TheRecordSkipsOnlyTheSameTokenOfTheSameCharacterWithinThePeriod) {
    Start();
    SDKPush::PushAutoInit();
    ExpectUploads(1);
    struct Case {
        const char* Name;
        std::string Role;
        std::string Token;
        int64_t MinutesAgo;
        bool Uploads;
    };
    // The gateway's period is 3600 minutes.
    const Case cases[] = {
        {"uploaded this minute", Character(), "firebase-token-1", 0, true},
        {"a minute ago", Character(), "firebase-token-1", 1, false},
        {"within the period", Character(), "firebase-token-1", 3599, false},
        {"a period ago", Character(), "firebase-token-1", 3600, true},
        {"in the future", Character(), "firebase-token-1", -5, true},
        {"another character", "someone-else", "firebase-token-1", 5, true},
        {"another token", Character(), "old-token", 5, true},
    };
    size_t expected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StartAMinute();
        Base::ValueMap record;
        record.Set(SDKPush::RoleKey, c.Role);
        record.Set(c.Token, std::to_string(SDKPush::MinuteCount() - c.MinutesAgo));
        Engine::Preferences::SetString(SDKPush::UploadedTokenKey, Base::Json::Write(record));
        AwaitFirebaseToken([] { Simulated::RenewPushToken(PushService::Firebase); });
        expected += c.Uploads ? 1 : 0;
        ExpectUploads(expected);
    }
    // A damaged record may hold a minute too far back to subtract from this one.
    Engine::Preferences::SetString(
        SDKPush::UploadedTokenKey,
        SDKPush::UploadRecord(Character(), "firebase-token-1", std::numeric_limits<int64_t>::min()));
    AwaitFirebaseToken([] { Simulated::RenewPushToken(PushService::Firebase); });
    ExpectUploads(++expected);
    Engine::Preferences::SetString(SDKPush::UploadedTokenKey, "not json");
    AwaitFirebaseToken([] { Simulated::RenewPushToken(PushService::Firebase); });
    ExpectUploads(expected + 1);
}

TEST_F(PushRegistration, MainlandStartsJPushAndThePluginEachWithItsOwnCopyOfTheGamesArguments) {
    Start(true);
    const auto shared = std::make_shared<Push::DeviceRegisterSNSArgs>(Push::DeviceRegisterSNSArgs{.Location = "CN"});
    SDKPush::SetPushArgs(shared);
    SDKPush::PushAutoInit();
    ExpectUploads(2);
    std::map<std::string, std::string> tokenOfType;
    for (const Registration& upload : Uploads()) {
        tokenOfType[upload.Fields.at("device_type")] = upload.Fields.at("device_token");
        EXPECT_EQ(upload.Fields.at("location"), "CN");
    }
    EXPECT_EQ(tokenOfType,
              (std::map<std::string, std::string>{{"jpush", "jpush-token-1"}, {"xiaomi", "plugin-token-1"}}));
    EXPECT_EQ(shared->UserID, "") << "The game's arguments stay as the game set them.";
    EXPECT_EQ(shared->DeviceToken, "");

    EXPECT_TRUE(JPushPushProxy::AndroidMainActivity());
    EXPECT_EQ(JPushPushProxy::AndroidMainActivity(), HuaweiHmsPush::AndroidMainActivity());
    EXPECT_TRUE(JPushPushProxy::AndroidJPushChannelJavaObject());

    LogIn("43");
    SDKPush::PushAutoInit();
    ExpectUploads(4);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(Uploads().at(i).Fields.at("user_id"), Character()) << "A later character uploads under his own id.";
    }
}

TEST_F(PushRegistration, HuaweiUploadsItsTokenAndAMessageReachesTheHandlersWithoutBlankingIt) {
    Simulated::SetGlobalCustomParam("support_platform", "facebook,HuaweiHMS");
    Simulated::SetGlobalCustomParam("hms_app_id", "hms-app");
    Start();
    std::vector<Base::Value> messages;
    const Push::OnMessageReceived handler =
        Push::MakeMessageHandler([&](Push::Proxy*, const auto& event) { messages.push_back(event.Message); });
    SDKPush::AddMessageReceived(Mode::HuaweiHms, handler);
    // The channel outlives the test, and the handler captures its stack.
    const Base::ScopeExit removed([&] { SDKPush::RemoveMessageReceived(Mode::HuaweiHms, handler); });
    SDKPush::PushAutoInit();
    ASSERT_TRUE(StepUntil([] { return SDKPush::Packet(Mode::HuaweiHms) != nullptr; }, 10));
    const auto packet = SDKPush::Packet(Mode::HuaweiHms);
    ASSERT_TRUE(StepUntil([&] { return !packet->RegisterSnsArgs()->DeviceToken.empty(); }, 10));
    Simulated::DeliverHuaweiMessage(R"({"title":"attack"})");
    ASSERT_TRUE(StepUntil([&] { return !messages.empty(); }, 10));
    EXPECT_EQ(messages.at(0)["title"], "attack");
    EXPECT_EQ(packet->RegisterSnsArgs()->DeviceToken, "huawei-token-1");
    ExpectUploads(1);
    EXPECT_EQ(Uploads().at(0).Fields.at("device_type"), "huaweihms");
    EXPECT_EQ(Uploads().at(0).Fields.at("device_token"), "huawei-token-1");
    EXPECT_EQ(Simulated::HuaweiPushAppId(), "hms-app");
}

TEST_F(PushRegistration, HuaweiIsChosenOnlyWhenAnUntrimmedItemNamesIt) {
    Start();
    const std::pair<const char*, bool> cases[] = {
        {"facebook,HuaweiHMS", true}, {"facebook, HuaweiHMS", false}, {"", false}, {",huaweihms,", true}};
    for (const auto& [platforms, expected] : cases) {
        Simulated::SetGlobalCustomParam("support_platform", platforms);
        EXPECT_EQ(SDKPush::IsContainHmsLogin(), expected) << platforms;
    }
}

TEST_F(PushRegistration, ChannelFailuresReachTheInitCallback) {
    Start();
    Heard<std::pair<ResultCode, std::string>> heard;
    const auto record = [&](ResultCode code, const std::string& msg, const Base::Value&) { heard.Add({code, msg}); };
    Simulated::SetFirebaseDependencyCode(2001);
    SDKPush::Init(Mode::FCM, nullptr, record, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([&] { return heard.Size() == 1; }, 10));
    auto answers = heard.All();
    EXPECT_EQ(answers.at(0).first, ResultCode::Error);
    EXPECT_THAT(answers.at(0).second, HasSubstr("code=2001"));
    EXPECT_EQ(FirebaseAndroidObject::Instance().PendingCount(), 0U) << "No token was requested.";

    SDKPush::Init(Mode::HuaweiHms, nullptr, record, std::nullopt, std::nullopt, false);
    answers = heard.All();
    EXPECT_EQ(answers.at(1), std::pair(ResultCode::Error, std::string("Initial huaweihms failed,app id is null")));

    Simulated::SetPushPlugins(std::vector<std::string>());
    SDKPush::Init(Mode::Android, nullptr, record, std::nullopt, std::nullopt, false);
    answers = heard.All();
    EXPECT_EQ(answers.at(2).first, ResultCode::Error);
    EXPECT_EQ(SDKPush::Packet(Mode::Android), nullptr) << "Without a plug-in the upload cannot be set up.";

    Hub().CharacterInfo() = {};
    SDKPush::Init(Mode::JPush, nullptr, record, std::nullopt, std::nullopt, false);
    answers = heard.All();
    EXPECT_EQ(answers.at(3), std::pair(ResultCode::Error, std::string("userID is null or empty error")));
}

TEST_F(PushRegistration, AFailedStartLeavesTheLaterFieldsAloneAndItsAnswerMayStartAgain) {
    Start();
    const auto character = Hub().CharacterInfo();
    Hub().CharacterInfo() = {};
    const auto args = std::make_shared<Push::DeviceRegisterSNSArgs>();
    std::vector<std::pair<ResultCode, std::string>> answers;
    Push::InitCallBack retry = [&](ResultCode code, const std::string& msg, const Base::Value&) {
        answers.emplace_back(code, msg);
        if (answers.size() == 1) {
            EXPECT_EQ(args->UserAccount, "") << "The fields after the failing one stay as the caller left them.";
            Hub().CharacterInfo() = character;
            SDKPush::Init(Mode::JPush, args, retry, std::nullopt, std::nullopt, false);
        }
    };
    SDKPush::Init(Mode::JPush, args, retry, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([&] { return answers.size() >= 2; }, 10));
    EXPECT_EQ(answers.at(0), std::pair(ResultCode::Error, std::string("userID is null or empty error")));
    EXPECT_EQ(answers.at(1).first, ResultCode::OK) << answers.at(1).second;
    EXPECT_EQ(args->UserID, Character());
    EXPECT_EQ(args->UserAccount, "42");
    ExpectUploads(1);
}

TEST_F(PushRegistration, AutoUploadTokenSwitchesOffAndRefusesWhatIsNoMode) {
    Start();
    const auto args = [this] {
        return std::make_shared<Push::DeviceRegisterSNSArgs>(Push::DeviceRegisterSNSArgs{.UserID = Character()});
    };
    EXPECT_FALSE(SDKPush::AutoUploadToken(Mode::FCM, nullptr)) << "Nothing to switch off.";
    EXPECT_TRUE(SDKPush::AutoUploadToken(Mode::FCM, args()));
    EXPECT_EQ(SDKPush::Packet(Mode::FCM)->RegisterSnsArgs()->DeviceType, "fcm");
    EXPECT_TRUE(SDKPush::AutoUploadToken(Mode::FCM, nullptr));
    EXPECT_EQ(SDKPush::Packet(Mode::FCM), nullptr);
    EXPECT_FALSE(SDKPush::AutoUploadToken(Mode::APNS, args())) << "No channel serves APNS.";
    EXPECT_FALSE(SDKPush::AutoUploadToken(Base::Value(), args()));
    EXPECT_FALSE(SDKPush::AutoUploadToken(Base::Value("FCM"), args()));
    EXPECT_FALSE(SDKPush::AutoUploadToken(Base::Value(Base::ValueList()), args()));
    EXPECT_TRUE(SDKPush::AutoUploadToken(
        Base::Value(Base::ValueList{static_cast<int64_t>(Mode::APNS), static_cast<int64_t>(Mode::JPush)}), args()));
    EXPECT_NE(SDKPush::Packet(Mode::JPush), nullptr);
    EXPECT_FALSE(SDKPush::AutoUploadToken(Mode::HuaweiHms, std::make_shared<Push::DeviceRegisterSNSArgs>()))
        << "A registration needs a character.";
}

TEST_F(PushRegistration, RegisterAnswersTheServiceStatusAndItsError) {
    Start();
    const auto args = std::make_shared<Push::DeviceRegisterSNSArgs>(
        Push::DeviceRegisterSNSArgs{.DeviceType = "fcm", .DeviceToken = "t", .UserID = Character()});
    std::vector<std::pair<ResultCode, std::string>> answers;
    const auto record = [&](ResultCode code, const std::string& msg, const Base::Value&) {
        answers.emplace_back(code, msg);
    };
    SDKPush::RegisterPushTokenToSNS(args, record);
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 1; }, 30));
    EXPECT_EQ(answers.at(0), std::pair(ResultCode::OK, std::string("success")));
    m_Messages.SetRegisterStatus(false, "device refused");
    StepFor(0.2);
    SDKPush::RegisterPushTokenToSNS(args, record);
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 2; }, 30));
    // The service's own error is shown only when the transport says "success"; here it names the HTTP status.
    EXPECT_EQ(answers.at(1).first, ResultCode::Error);
    EXPECT_NE(answers.at(1).second, "success");

    SDKPush::RegisterPushTokenToSNS(nullptr, record);
    EXPECT_EQ(answers.at(2), std::pair(ResultCode::Error, std::string("DeviceRegisterSNSArgs is null.")));
    StepFor(0.2);
    SDKPush::RegisterPushTokenToSNS(args, nullptr);
    EXPECT_THAT(answers, SizeIs(3));
}

TEST_F(PushRegistration, AnUploadAnsweredAfterItsSessionEndedTellsNoSuccessAndRecordsNothing) {
    EnableLogs();
    Start();
    constexpr const char* Route = "*/device/register/aws";
    // The game's own upload, answered after a logout: its caller hears that the session went.
    Server().Inject(Route, {.HoldAnswer = true});
    std::vector<std::pair<ResultCode, std::string>> answers;
    SDKPush::RegisterPushTokenToSNS(
        std::make_shared<Push::DeviceRegisterSNSArgs>(
            Push::DeviceRegisterSNSArgs{.DeviceType = "fcm", .DeviceToken = "t", .UserID = Character()}),
        [&](ResultCode code, const std::string& msg, const Base::Value&) { answers.emplace_back(code, msg); });
    ASSERT_TRUE(StepUntil([&] { return Server().Holding(Route) == 1; }, 60));
    SDKContext::Instance().Logout();
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }, 60));
    EXPECT_EQ(answers.at(0), std::pair(ResultCode::Error, std::string(SessionTicket::GoneMessage)));

    // The upload at a character's login, answered after the logout that follows it: nothing is kept of it, so that
    // the next login of that character uploads its token again.
    LogIn();
    Server().Inject(Route, {.HoldAnswer = true});
    SDKPush::PushAutoInit();
    ASSERT_TRUE(StepUntil([&] { return Server().Holding(Route) == 1; }, 60));
    SDKContext::Instance().Logout();
    Server().Release();
    ASSERT_TRUE(StepUntil([] { return Logged("the upload of the push token answered after the session"); }, 60));
    Settle();
    EXPECT_EQ(Engine::Preferences::GetString(SDKPush::UploadedTokenKey), "");
    EXPECT_THAT(answers, SizeIs(1));
}

TEST_F(PushRegistration, TheBlockListOfMessageTagsRoundTrips) {
    Start();
    std::vector<std::tuple<bool, std::string, std::string>> answers;
    const auto record = [&](bool success, const std::string& msg, const std::string& data) {
        answers.emplace_back(success, msg, data);
    };
    SDKPush::SetBlockListMessageTags("war,trade", record);
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 1; }, 30));
    EXPECT_TRUE(std::get<0>(answers.at(0))) << std::get<1>(answers.at(0));
    EXPECT_EQ(m_Messages.MessageTags(Character()), "war,trade");
    SDKPush::GetBlockListMessageTags(record);
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 2; }, 30));
    EXPECT_TRUE(std::get<0>(answers.at(1)));
    EXPECT_EQ(Base::Json::Parse(std::get<2>(answers.at(1)))["message_tags"], "war,trade");
}

TEST_F(PushRegistration, FirebaseTellsTheOneShotListenerOnceAndFreesItsPendingAnswers) {
    Start();
    Heard<std::optional<std::string>> heard;
    SDKPush::OnReceivedDeviceToken([&](const std::optional<std::string>& token) { heard.Add(token); });
    std::atomic<int> tokens = 0;
    const Push::OnTokenReceived counter =
        Push::MakeTokenHandler([&](Push::Proxy*, const Push::PushTokenReceivedEventArgs&) { ++tokens; });
    FirebasePushProxy::Instance()->AddTokenReceived(counter);
    // The channel outlives the test, and the counter captures its stack.
    const Base::ScopeExit removed([&] { FirebasePushProxy::Instance()->RemoveTokenReceived(counter); });
    SDKPush::Init(Mode::FCM, {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([&] { return tokens >= 1 && FirebaseAndroidObject::Instance().PendingCount() == 0; }, 30));
    Simulated::RenewPushToken(PushService::Firebase);
    ASSERT_TRUE(StepUntil([&] { return tokens >= 2; }, 30));
    EXPECT_EQ(heard.All(), (std::vector<std::optional<std::string>>{"firebase-token-1"}));

    Heard<Base::Value> heardMessages;
    const Push::OnMessageReceived handler =
        Push::MakeMessageHandler([&](Push::Proxy*, const auto& event) { heardMessages.Add(event.Message); });
    SDKPush::AddMessageReceived(Mode::FCM, handler);
    const Base::ScopeExit removedHandler([&] { SDKPush::RemoveMessageReceived(Mode::FCM, handler); });
    Simulated::DeliverFirebaseMessage(R"({"k":1})");
    Simulated::DeliverFirebaseMessage("  ");
    ASSERT_TRUE(StepUntil([&] { return heardMessages.Size() == 2; }, 30));
    const std::vector<Base::Value> messages = heardMessages.All();
    EXPECT_EQ(messages.at(0)["k"], 1);
    EXPECT_TRUE(messages.at(1).IsNull());
}

// Firebase keeps the listeners it was given past the quit of the process that gave them: a token or message that
// reaches one later reaches neither the channel the quit freed nor the next process's.
TEST_F(PushRegistration, FirebaseListenersOfAQuitProcessReachNoChannel) {
    Start();
    SDKPush::Init(Mode::FCM, {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([] { return FirebaseAndroidObject::Instance().PendingCount() == 0; }, 30));
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    QuitAndEndTheProcess();

    Push::BootstrapChannels();
    std::atomic<int> heard = 0;
    const Push::OnTokenReceived tokens =
        Push::MakeTokenHandler([&](Push::Proxy*, const Push::PushTokenReceivedEventArgs&) { ++heard; });
    const Push::OnMessageReceived messages = Push::MakeMessageHandler([&](Push::Proxy*, const auto&) { ++heard; });
    FirebasePushProxy::Instance()->AddTokenReceived(tokens);
    FirebasePushProxy::Instance()->AddMessageReceived(messages);
    const Base::ScopeExit removed([&] {
        FirebasePushProxy::Instance()->RemoveTokenReceived(tokens);
        FirebasePushProxy::Instance()->RemoveMessageReceived(messages);
    });
    std::atomic<bool> once = false;
    SDKPush::OnReceivedDeviceToken([&](const std::optional<std::string>&) { once = true; });
    Simulated::RenewPushToken(PushService::Firebase);
    Simulated::DeliverFirebaseMessage(R"({"k":1})");
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    Settle();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(once);
}

// Firebase keeps a token request's proxy until it answers, also past the quit of the process that asked: that answer
// reaches nothing of the ended run, neither its freed table of awaited answers nor the next run's, whose keys start
// again at the same numbers.
TEST_F(PushRegistration, AFirebaseTokenAnswerAfterAQuitLeavesTheNextRunAwaitingItsOwn) {
    Simulated::HoldFirebaseTokenRequests(true);
    const Base::ScopeExit released([] {
        Simulated::HoldFirebaseTokenRequests(false);
        while (Simulated::AnswerOldestFirebaseTokenRequest()) {
        }
    });
    Start();
    SDKPush::Init(Mode::FCM, {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([] { return Simulated::HeldFirebaseTokenRequests() == 1; }, 30));
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    const std::vector<int32_t> firstRun = FirebaseAndroidObject::Instance().PendingKeys();
    ASSERT_EQ(firstRun.size(), 1U);
    QuitAndEndTheProcess();

    Push::BootstrapChannels();
    Start();
    SDKPush::Init(Mode::FCM, {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([] { return Simulated::HeldFirebaseTokenRequests() == 2; }, 30));
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    ASSERT_EQ(FirebaseAndroidObject::Instance().PendingKeys(), firstRun) << "The next run counts its keys afresh.";

    ASSERT_TRUE(Simulated::AnswerOldestFirebaseTokenRequest());
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    Settle();
    EXPECT_EQ(FirebaseAndroidObject::Instance().PendingKeys(), firstRun) << "The ended run's answer took this one's.";

    ASSERT_TRUE(Simulated::AnswerOldestFirebaseTokenRequest());
    EXPECT_TRUE(StepUntil([] { return FirebaseAndroidObject::Instance().PendingCount() == 0; }, 30));
}

/// True on the thread that gives the wrapper's late answer.
bool& OnTheLateAnswersThread() {
    thread_local bool late = false;
    return late;
}

// The wrapper may answer the start's dependency check as the run quits, on its own thread and while the channel is
// still there, and go on with it after the next run has started: that answer calls nothing of the ended run back, and
// gives the next run's wrapper no listener of the ended channel, so the next run's tokens reach its own handlers.
TEST_F(PushRegistration, AFirebaseStartAnsweredAsTheRunQuitsLeavesTheNextRunsListenersAlone) {
    Simulated::StandIn& firebase = Simulated::Define("com.nyx.sdk.push.firebase.FirebasePush");
    std::mutex mutex;
    std::condition_variable changed;
    Java::Object held;
    bool waiting = false;
    bool answered = false;
    bool released = false;
    firebase.Override("checkDependencyAvailable", [&](const Java::Object&, const Java::Object& finish) {
        {
            const std::lock_guard lock(mutex);
            if (!held) {
                held = finish;
                return;
            }
        }
        Simulated::Notify(finish, "onSdkFinish", 2000, std::string(), std::string());
    });
    // The late answer's thread waits here, within its answer, until the next run has started.
    firebase.Override("authInitEnabled", [&](bool) {
        if (OnTheLateAnswersThread()) {
            std::unique_lock lock(mutex);
            waiting = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::minutes(1), [&] { return released; });
        }
        return true;
    });
    std::thread late;
    const auto release = [&] {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        if (late.joinable()) {
            late.join();
        }
    };
    const Base::ScopeExit cleared([&] {
        release();
        firebase.RemoveOverrides("checkDependencyAvailable");
        firebase.RemoveOverrides("authInitEnabled");
    });

    Start();
    std::atomic<int> endedRunHeard = 0;
    SDKPush::Init(
        Mode::FCM, [&](ResultCode, const std::string&, const Base::Value&) { ++endedRunHeard; }, std::nullopt,
        std::nullopt, false);
    ASSERT_TRUE(StepUntil(
        [&] {
            const std::lock_guard lock(mutex);
            return static_cast<bool>(held);
        },
        30));
    QuitAndEndTheProcess([&] {
        late = std::thread([&] {
            OnTheLateAnswersThread() = true;
            held.Call("onSdkFinish", 2000, std::string(), std::string());
            const std::lock_guard lock(mutex);
            answered = true;
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return waiting || answered; }));
    });

    Push::BootstrapChannels();
    Start();
    std::atomic<int> tokens = 0;
    const Push::OnTokenReceived handler =
        Push::MakeTokenHandler([&](Push::Proxy*, const Push::PushTokenReceivedEventArgs&) { ++tokens; });
    FirebasePushProxy::Instance()->AddTokenReceived(handler);
    const Base::ScopeExit removed([&] { FirebasePushProxy::Instance()->RemoveTokenReceived(handler); });
    SDKPush::Init(Mode::FCM, {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([&] { return tokens.load() > 0; }, 30)) << "The next run's start asks for its token.";
    release();
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    Settle();

    tokens = 0;
    Simulated::RenewPushToken(PushService::Firebase);
    EXPECT_TRUE(StepUntil([&] { return tokens.load() == 1; }, 30));
    EXPECT_EQ(endedRunHeard, 0);
}

// The wrapper may raise a token or a message on its own thread as the run quits, while the channel is still there:
// neither reaches the ended run's handlers nor its one-shot token listener, nor the next run's channel.
TEST_F(PushRegistration, AFirebaseTokenOrMessageAsTheRunQuitsReachesNoRun) {
    Start();
    std::atomic<int> endedRunHeard = 0;
    const Push::OnTokenReceived tokens =
        Push::MakeTokenHandler([&](Push::Proxy*, const Push::PushTokenReceivedEventArgs&) { ++endedRunHeard; });
    const Push::OnMessageReceived messages =
        Push::MakeMessageHandler([&](Push::Proxy*, const auto&) { ++endedRunHeard; });
    SDKPush::Init(Mode::FCM, {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(StepUntil([] { return FirebaseAndroidObject::Instance().PendingCount() == 0; }, 30));
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    Settle();
    // Added once the start's token is through, and freed with the ended run's channel.
    FirebasePushProxy::Instance()->AddTokenReceived(tokens);
    FirebasePushProxy::Instance()->AddMessageReceived(messages);
    SDKPush::OnReceivedDeviceToken([&](const std::optional<std::string>&) { ++endedRunHeard; });
    QuitAndEndTheProcess([] {
        Simulated::RenewPushToken(PushService::Firebase);
        Simulated::DeliverFirebaseMessage(R"({"k":1})");
        ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    });

    Push::BootstrapChannels();
    std::atomic<int> nextRunHeard = 0;
    const Push::OnTokenReceived nextTokens =
        Push::MakeTokenHandler([&](Push::Proxy*, const Push::PushTokenReceivedEventArgs&) { ++nextRunHeard; });
    const Push::OnMessageReceived nextMessages =
        Push::MakeMessageHandler([&](Push::Proxy*, const auto&) { ++nextRunHeard; });
    FirebasePushProxy::Instance()->AddTokenReceived(nextTokens);
    FirebasePushProxy::Instance()->AddMessageReceived(nextMessages);
    const Base::ScopeExit removed([&] {
        FirebasePushProxy::Instance()->RemoveTokenReceived(nextTokens);
        FirebasePushProxy::Instance()->RemoveMessageReceived(nextMessages);
    });
    Settle();
    EXPECT_EQ(endedRunHeard, 0);
    EXPECT_EQ(nextRunHeard, 0);
}

TEST(PushMessage, ANumberThatDidNotReadReachesTheGameAsNoNumber) {
    // Neither channel hands the game a 0 or a 1 for a number that it could not read.
    const std::string text = R"({"id":12x,"code":00,"flag":01,"big":1e999})";
    for (const Base::Value& message :
         {Push::ReadFirebaseMessage(text).Message, Push::ReadHuaweiMessage(text).Message}) {
        ASSERT_TRUE(message.IsMap());
        ASSERT_EQ(message.AsMap().size(), 4U);
        for (const auto& [key, number] : message.AsMap()) {
            EXPECT_TRUE(number.IsDouble() && std::isnan(number.AsDouble())) << key;
        }
    }
    EXPECT_EQ(Push::ReadFirebaseMessage(R"({"id":0,"n":-1.5})").Message,
              Base::Value(Base::ValueMap{{"id", 0}, {"n", -1.5}}));
}

} // namespace
} // namespace NYX
