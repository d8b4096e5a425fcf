/*
 * Runs the account login code against an account service and a gateway that the test itself
 * serves, then checks the session in the hub, the remembered login, the stored refresh token and
 * the recorded requests. Scripted channels registered with Login::Proxy answer at once, twice or
 * when a test lets them, and injected faults hold, fail or replace a server reply, so that a
 * logout or another login can be placed exactly between a request and its answer. An operation
 * usually goes through AskAuth, which settles the frame loop until the callback has run. While a
 * request is held, tests step with StepUntil and StepFor instead, because settling would wait for
 * it. The fixture's destructor clears the state that outlives a test in the process.
 */
#include "base/ScopeExit.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/account/AccountService.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/PlayGames.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/account/AccountSteps.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/collector/NetStats.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/storage/SdkUserTable.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "sdk/device/gamesservices/NyxGamesServices.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/StoredLogin.h"
#include "sdk/manager/Lifecycle.h"
#include "support/main/Folders.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"
#include "support/sdk/SdkServicesTest.h"

#include <csignal>
#include <map>

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using DevServer::Response;
using Login::Platform;
using testing::HasSubstr;
using testing::SizeIs;

// Holds the three arguments of one callback as plain data, so that they can be compared after the
// callback has returned; Data is the text that DataText makes of the value. A default one carries
// AUTH_UNKNOWN_ERROR, which is what AskAuth returns when no answer came, so a comparison with a
// success code then fails as well.
struct AuthAnswer {
    Code Code = AuthV3CallbackCode::AUTH_UNKNOWN_ERROR;
    std::string Message;
    std::string Data;
};

/// Game code that picks the first character.
class Player final : public IAuthCallBack {
public:
    // LogInWithCharacter leaves this empty, so FilterCharacter hands back no choice whatever list
    // it was given, and the unified login then obtains a character by itself.
    std::optional<std::string> Wanted;
    // The loop that waits for the login polls this for its first change. It is a count and not a
    // flag so that a test can also check that the game was told exactly once.
    int Answers = 0;
    std::string Outcome;

    Base::Task<std::optional<std::string>> FilterCharacter(std::vector<CharacterStruct>) override { co_return Wanted; }
    void OnSuccess(const std::string& data) override { Note("success " + data); }
    void OnCancel() override { Note("cancel"); }
    void OnFail(Code code, const std::string& message) override { Note(CodeName(code) + " " + message); }

private:
    // Outcome keeps the last answer while Answers counts them, so a second call shows in the count
    // even if it brings the same text. The text begins with the kind of answer: a success with
    // data "x" becomes "success x", and a failure begins with the name of its code.
    void Note(std::string outcome) {
        ++Answers;
        Outcome = std::move(outcome);
    }
};

/// A social channel whose login always succeeds as user 123.
template <Platform Which>
class SocialChannel final : public Login::Proxy {
public:
    // The platform is a template parameter so that the channel needs no constructor arguments,
    // which lets UseChannel build it with a bare make_shared.
    SocialChannel() : Proxy(Which) {}
    // Answers before it returns, so a login goes straight on to Login within the same call.
    // SlowStartChannel is the one to use when a test needs something to happen in between.
    void Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) override {
        cb(Login::ResultCode::OK, "", {});
    }
    // The callback carries no data, so the user id and the token must be in the proxy's members
    // before it runs: the login reads them from there. As the Facebook channel, user 123 reaches
    // the account service as "facebook:123".
    void Login(Login::LoginCallBack cb, bool, const std::string&) override {
        mUserId = "123";
        mToken = "fb-channel-token";
        cb(Login::ResultCode::OK, "", {});
        // The failure follows in the same call, directly after the success, so the caller may
        // already have begun its authorisation when it arrives.
        if (AnswersTwice) {
            cb(Login::ResultCode::Error, "again", {});
        }
    }
    // Reports an error, as this channel has no login of its own to renew; an account can therefore
    // come from it through Login alone.
    void RefreshAccessToken(Login::LoginCallBack cb, bool) override { cb(Login::ResultCode::Error, "no login", {}); }
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) override {
        // The callback is parked and the call returns unanswered. The test later takes it out with
        // std::exchange, which leaves the member empty, so that a filled member in the next round
        // proves that the profile was asked for again.
        if (HoldProfile) {
            HeldProfile = std::move(cb);
            return;
        }
        // Text and data are the same whatever ProfileAnswer says, so a test that varies the result
        // sees which part of the final answer depends on it.
        cb(ProfileAnswer, "profile", R"({"name":"Ann"})");
    }

    Login::ResultCode ProfileAnswer = Login::ResultCode::OK;
    /// The user's profile answers only when the test lets it, as a request of the channel's own would.
    bool HoldProfile = false;
    Login::LoginCallBack HeldProfile;
    /// Its login answers a second time, failing, as a careless channel's app may.
    bool AnswersTwice = false;
};
using FacebookChannel = SocialChannel<Platform::Facebook>;
/// A channel whose refused login also logs the session out.
using VkChannel = SocialChannel<Platform::VK>;

/// A channel whose start answers only when the test lets it, and whose login then succeeds as user 456.
class SlowStartChannel final : public Login::Proxy {
public:
    SlowStartChannel() : Proxy(Platform::Line) {}
    // Keeps the callback and returns, so a login stops before Login has been called at all. That
    // is one stage earlier than HeldLoginChannel, which starts at once and stops inside its login.
    void Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) override { Started = cb; }
    void Login(Login::LoginCallBack cb, bool, const std::string&) override {
        mUserId = "456";
        mToken = "line-channel-token";
        cb(Login::ResultCode::OK, "", {});
    }
    void RefreshAccessToken(Login::LoginCallBack cb, bool) override { cb(Login::ResultCode::Error, "no login", {}); }
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) override {
        cb(Login::ResultCode::OK, "", {});
    }

    // Set by Init. The test empties it before each round, so a filled one afterwards shows that
    // this round's login did start the channel.
    Login::LoginCallBack Started;
};

/// A channel whose own login (its app, its web page) answers only when the test lets it, as user 777.
class HeldLoginChannel final : public Login::Proxy {
public:
    // Takes its platform at run time, unlike SocialChannel, so that one test can create it in a
    // loop over a list of platforms.
    explicit HeldLoginChannel(Platform which) : Proxy(which) {}
    void Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) override {
        cb(Login::ResultCode::OK, "", {});
    }
    // There is room for one waiting login: a second Login overwrites the first one's callback. A
    // test that needs both takes the first out of Held before it asks for the second.
    void Login(Login::LoginCallBack cb, bool, const std::string&) override { Held = std::move(cb); }
    void RefreshAccessToken(Login::LoginCallBack cb, bool) override { cb(Login::ResultCode::Error, "no login", {}); }
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) override {
        cb(Login::ResultCode::OK, "", {});
    }

    /// The player has signed in on the channel's side.
    void LetGo() {
        // Held must be filled when this is called. The id and token are written first, since the
        // login reads them from the proxy as soon as the callback runs.
        mUserId = "777";
        mToken = "held-channel-token";
        // Held is emptied before the callback runs, not after it. A login that the callback itself
        // starts on this channel can then park its own callback here without having it wiped
        // afterwards.
        std::exchange(Held, nullptr)(Login::ResultCode::OK, "", {});
    }

    Login::LoginCallBack Held;
};

/// The mainland channel, whose login stands for the platform that its own sheet offered.
class MainlandChannel final : public Login::Proxy {
public:
    MainlandChannel() : Proxy(Platform::Android) {}
    void Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) override {
        cb(Login::ResultCode::OK, "", {});
    }
    void Login(Login::LoginCallBack cb, bool, const std::string&) override { SignIn(cb); }
    // A refresh signs in just as a login does, where the other channels here refuse it. Both the
    // login and the refresh of the mainland channel can therefore go on to the account service.
    void RefreshAccessToken(Login::LoginCallBack cb, bool) override { SignIn(cb); }
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) override {
        cb(Login::ResultCode::OK, "", {});
    }

private:
    // The user id looks like a phone number because the login may stand for another platform than
    // Android: with a scripted login type of Phone, the account service is asked for
    // "phone:13800138000".
    void SignIn(const Login::LoginCallBack& cb) {
        mUserId = "13800138000";
        mToken = "mainland-channel-token";
        cb(Login::ResultCode::OK, "", {});
    }
};

/// Game code that hears of the account login as a record.
class AccountListener final : public IAuthLoginCallback {
public:
    int Answers = 0;
    // Filled by a success alone. If it is empty while Answers is 1, the login failed, and Failure
    // says with which code and message.
    std::optional<Model::AccountLoginModel> Model;
    std::string Failure;

    void OnSuccess(const Model::AccountLoginModel& model) override {
        ++Answers;
        Model = model;
    }
    void OnFail(Code code, const std::string& message) override {
        ++Answers;
        Failure = CodeName(code) + " " + message;
    }
};

// Adds the account service to the SDK services and offers helpers that turn callback-style calls
// into values. Much of what a login touches belongs to the process and not to the fixture: the
// login steps, the preferences, the saved game and the mark of a running switch. Whatever a test
// changes there has to be put back by the destructor or by the test itself, or the next test
// starts from it.
class AccountLogin : public Testing::SdkServicesTest {
protected:
    AccountLogin() { AMLoginProxy::BootstrapInit(); }
    ~AccountLogin() override {
        // Undone from the newest to the oldest because one step may have been replaced several
        // times, as in a loop over cases. With handlers A, then B put over the original, the
        // second entry keeps A and the first keeps the original; run backwards, the step ends as
        // the original, while run forwards it would end as A, whose captured locals are gone.
        for (auto restore = m_Restore.rbegin(); restore != m_Restore.rend(); ++restore) {
            (*restore)();
        }
        // The device's preferences outlive the test, and with them the stored session and the name service's answer,
        // which names this test's server: a later test of the process starts on a fresh device.
        Engine::Preferences::DeleteAll();
        // Written out at once, so that the emptied state is also what a later start reads.
        Engine::Preferences::Save();
        // So do the saved game that the logins kept their account in, and the sync flow that read it.
        std::filesystem::remove_all(Simulated::PlayGamesCloudFolder());
        // Must come after the folder is removed: reloaded earlier, the flow would read the saved
        // game once more and carry its account into the next test.
        GamesServicesAccountSync::ReloadPgsFlow();
        // And a switch's mark, which the next login through a channel would read as a switch too.
        SDKAuth::EndSwitch();
    }

    /// The test's channel, in the registry for the rest of the test.
    template <class Channel>
    static std::shared_ptr<Channel> UseChannel() {
        // The registry and the caller share one object, so a test can still change a member such
        // as ProfileAnswer or HoldProfile while the SDK is using the channel.
        auto made = std::make_shared<Channel>();
        Login::Proxy::Register(made);
        return made;
    }

    /// Puts a login step in for this test alone. The step outlives the test; what it was is put back as the test
    /// ends, so that no later test of the process reaches this one's locals through it.
    template <class Step, class Handler>
    void Replace(Step& step, Handler handler) {
        // std::exchange installs the new handler and yields the old one, which the closure keeps
        // until the destructor runs it. The closure holds a reference to the step, so the step
        // must outlive the fixture. It is mutable because it moves the kept handler back out,
        // which also means that it can restore the step once only.
        m_Restore.emplace_back(
            [&step, kept = std::exchange(step, Step(std::move(handler)))]() mutable { step = std::move(kept); });
    }

    DevServer::AccountService& Accounts() { return m_Accounts; }

    // Builds a new object on each call, so that a change to one, such as RememberChannelGuest
    // moving it to another platform, does not show up in another login's parameters. The account
    // service knows this guest as "anonymous:device-1@q9".
    static std::shared_ptr<SDKAuthInitparameter> Device() {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::Anonymous, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "udid-1"});
    }
    /// Makes the device's guest the channel's own entry, as the channel's initialisation does: the SDK's own guest
    /// logins log it in.
    static void RememberChannelGuest(const std::string& account = "device-1@q9") {
        // The guest's account and password stay the same and only the platform changes, so the
        // SDK's own guest login meets the same account as Device() does. A test that needs a guest
        // without a character passes a name of its own instead.
        auto param = Device();
        param->Platform = Platform::AndroidGlobal;
        param->Account = account;
        auto& table = SDKAuthImplement::Instance().mInitializeed;
        // The table is optional and is still empty when no channel has been initialised. It is
        // created here in that case and otherwise kept, so that entries of other platforms are not
        // lost.
        if (!table) {
            table.emplace();
        }
        table->Set(Platform::AndroidGlobal, param);
    }

    /// Runs `call` and steps until it has answered; a second answer fails the test.
    static AuthAnswer AskAuth(const std::function<void(AuthCallBack)>& call) {
        // Shared with the callback because this function gives up after a bounded wait. An
        // operation that answers later than that then writes into memory that is still alive.
        const auto answer = std::make_shared<std::optional<AuthAnswer>>();
        call([answer](Code code, const std::string& message, const Base::Value& data) {
            EXPECT_FALSE(*answer) << "Answered again: " << message;
            *answer = AuthAnswer{code, message, DataText(data)};
        });
        // The bound makes a lost callback fail the test instead of hanging it. Settling waits for
        // requests that are held at the server, so an operation whose request the test holds
        // cannot be run through this helper.
        for (int drain = 0; drain < 200 && !*answer; ++drain) {
            Settle();
        }
        EXPECT_TRUE(*answer) << "No answer.";
        // Runs the loop once more after the answer, so that a second answer already on its way
        // arrives now and trips the check inside the callback, rather than going unnoticed.
        Settle();
        return answer->value_or(AuthAnswer());
    }

    // The flag decides which code means success for a guest that has no character yet: with the
    // character query the login ends in AUTH_EMPTY_CHARACTER, and without it in AUTH_SUCCESS.
    static AuthAnswer LogInAnonymously(bool queryCharacter = true) {
        return AskAuth([&](AuthCallBack done) { SDKAuth::InitAndLoginV3(Device(), done, queryCharacter); });
    }

    // Leaves the hub with an account and an authorised character, together with both of their
    // tokens. It goes through the unified login and its callback object, so it polls the player's
    // answer count rather than using AskAuth.
    std::shared_ptr<Player> LogInWithCharacter() {
        auto player = std::make_shared<Player>();
        auto param = Device();
        param->ClientInfo = Base::ValueMap{{"server_id", "1"}};
        SDKAuth::UnifiedLogin(param, player);
        for (int drain = 0; drain < 300 && player->Answers == 0; ++drain) {
            Settle();
        }
        EXPECT_THAT(player->Outcome, HasSubstr("success"));
        return player;
    }

    /// The last code that the account service's log shows as mailed to `mail`; empty when none was.
    size_t Count(const std::string& pattern) { return Server().Requests(pattern).size(); }
    // Takes the last element without a check, so at least one matching request must have been
    // made. Callers count first or have just completed a step that sends one.
    DevServer::Request Last(const std::string& pattern) { return Server().Requests(pattern).back(); }

    static void PassTime(double seconds) {
        // Timers that fire near the end of the stretch send requests whose answers are still on
        // the way. The few settlings let them arrive, so that counts taken afterwards are stable.
        // As it settles, this must not be called while a request is held.
        StepFor(seconds);
        for (int drain = 0; drain < 5; ++drain) {
            Settle();
        }
    }

    /// A character's login, then a refresh that the account service answers with another player's session: by the
    /// refresh itself, or, when the refresh fails, by the channel's login again. The refresh is a new login: the game
    /// hears once, as on a switch of account, of the new account's characters; the last character and its tokens are
    /// let go, and no request carries them any more.
    void ExpectANewLoginOfAnotherAccount(bool byChannel) {
        // Must differ from the id that the service gave the guest, or the refresh would look like
        // a renewal of the same account; the check after the login makes sure of it.
        const std::string otherAccount = "8123";
        const std::string otherSession =
            R"({"jwt":"other-account-token","refresh_token":"other-refresh-token","account_id_str":"8123",)"
            R"("account_id":8123,"account_name":"anonymous:device-2@q9"})";
        (void)LogInWithCharacter();
        // The three secrets of the old session are copied now because the hub will have dropped
        // them by the time the later requests are searched for them.
        const std::string accountToken = Hub().AccountToken();
        const std::string characterToken = Hub().GateWayResultInfo().character_jwt_token;
        const std::string characterIdToken = Hub().CharacterIdToken();
        ASSERT_NE(Hub().AccountId(), otherAccount);
        // An empty token would spoil the search at the end: every text contains the empty string,
        // so each request would seem to carry it.
        ASSERT_FALSE(characterToken.empty());
        // Shared, as the listener outlives the test when an assertion ends it early.
        const auto characterLogins = std::make_shared<int>(0);
        // Registered after the first character has logged in, so the count starts at zero and a
        // later event can come only from the refresh or what follows it.
        Hub().RegisterEvent(
            SDKEventBus::V3EventType::OnCharacterLogin,
            [characterLogins](const Base::ValueList&) { ++*characterLogins; }, this);
        // What the character's login sent on its way has arrived.
        ASSERT_TRUE(Server().WaitForRequests("*/authorize/character/extrainfo"));
        // An index into the recorded requests: those from here on belong to the refresh and the
        // time after it. Taken before the first login's stragglers had arrived, it would put their
        // rightful old tokens into the searched part.
        const size_t before = Server().Requests().size();
        const size_t renewals = Count("*/character/heartbeat") + Count("*/refresh/token*");
        if (byChannel) {
            // Injected faults are used up one request at a time, in order. Here the refresh meets
            // the 503 and the channel's login that follows it meets the reply naming account 8123;
            // without the 503, the refresh itself receives that reply.
            Server().Inject("/auth2/authorize", {.Status = 503});
        }
        Server().Inject("/auth2/authorize", {.Reply = otherSession});
        Server().Inject("*/characters", {.Reply = R"({"characters":[]})"});

        const AuthAnswer answer =
            AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
        EXPECT_EQ(answer.Code, Code::AUTH_EMPTY_CHARACTER) << answer.Message;
        // The request for the list must carry the new token, which shows that the new session was
        // stored before its characters were asked for.
        const std::vector<DevServer::Request> lists = Server().Requests("*/characters");
        ASSERT_FALSE(lists.empty()) << "The new account's characters were not asked for.";
        EXPECT_EQ(lists.back().Header("Authorization"), "Bearer other-account-token");
        EXPECT_EQ(Hub().AccountId(), otherAccount);
        EXPECT_EQ(Hub().AccountToken(), "other-account-token");
        EXPECT_EQ(Hub().CharacterInfo().CharacterId, "");
        EXPECT_EQ(Hub().GateWayResultInfo().character_jwt_token, "");
        EXPECT_EQ(Hub().CharacterIdToken(), "");
        EXPECT_EQ(SessionSnapshot::Current()->CharacterToken, "");

        Server().Serve("*/heartbeat", Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
        // Longer than the half hour after which both tokens are rotated, and many heartbeats long.
        // A timer left over from the old character would therefore have sent something by now.
        PassTime(1830);
        const std::vector<DevServer::Request> sent = Server().Requests();
        ASSERT_GT(sent.size(), before);
        for (size_t at = before; at < sent.size(); ++at) {
            // Target, body, headers and parameters are joined into one text, so that an old token
            // is found wherever a request may carry it and not just in its Authorization header.
            std::string carried = sent[at].Target + sent[at].Body;
            for (const auto& [header, value] : sent[at].Headers) {
                carried += header + ":" + value;
            }
            for (const auto& [key, value] : sent[at].Parameters) {
                carried += key + "=" + value;
            }
            for (const std::string& old : {accountToken, characterToken, characterIdToken}) {
                EXPECT_THAT(carried, testing::Not(HasSubstr(old))) << sent[at].Path;
            }
        }
        // Nothing renews the last character, and it never logged in again.
        EXPECT_EQ(Count("*/character/heartbeat") + Count("*/refresh/token*"), renewals);
        EXPECT_EQ(*characterLogins, 0);
        Hub().UnregisterEvent(SDKEventBus::V3EventType::OnCharacterLogin, this);
    }

private:
    // The key is the one that the login form is expected to send as client_key, and the second
    // processes started by some tests are configured with the same one.
    DevServer::AccountService m_Accounts{Server(), Gateway(), {.ClientKey = "test-client-key"}};
    std::vector<std::function<void()>> m_Restore;
};

TEST_F(AccountLogin, AnAnonymousLoginSendsBothFormsAndKeepsTheSession) {
    ASSERT_TRUE(StartSdk().Success);
    const AuthAnswer answer = LogInAnonymously();
    EXPECT_EQ(answer.Code, Code::AUTH_EMPTY_CHARACTER) << answer.Message;

    const DevServer::Request anonymous = Last("/auth2/authorize/anonymous");
    EXPECT_THAT(anonymous.Target, HasSubstr("?client_id=q9:1.2.3"));
    const std::vector<std::pair<std::string, std::string>> anonymousForm{
        {"client_id", "q9:1.2.3"}, {"client_key", "test-client-key"}, {"device_id", GlobalUtil::sDeviceId},
        {"user", "device-1@q9"},   {"password", "pw-device-1"},       {"scope", "auth,pay,message"},
        {"udid", "udid-1"}};
    for (const auto& [field, value] : anonymousForm) {
        EXPECT_EQ(anonymous.Field(field), value) << field;
    }
    EXPECT_EQ(anonymous.Field("bundle_id"), CommonUtil::GetBundleId());

    // The pattern has no wildcard, so it does not match the anonymous request checked above. A
    // guest login makes both: first the channel's form with the bare name "device-1@q9", then the
    // authorisation, in which the name carries its platform as "anonymous:device-1@q9".
    const DevServer::Request authorize = Last("/auth2/authorize");
    const std::vector<std::pair<std::string, std::string>> authorizeForm{
        {"user", "anonymous:device-1@q9"}, {"password", "pw-device-1"},
        {"scope", "auth,pay,message"},     {"udid", "udid-1"},
        {"iso_country_code", ""},          {"revoke_old_refresh_tokens", "false"}};
    for (const auto& [field, value] : authorizeForm) {
        EXPECT_EQ(authorize.Field(field), value) << field;
    }
    EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf("anonymous:device-1@q9"));
    EXPECT_FALSE(Hub().AccountToken().empty());
    EXPECT_FALSE(Hub().RefreshToken().empty());
    EXPECT_EQ(Hub().LastLoginPalform(), "Anonymous");
    // The character list is asked for with the token that this very login obtained, so the token
    // was in place before the query went out.
    EXPECT_EQ(Last("/gateway2/characters").Header("Authorization"), "Bearer " + Hub().AccountToken());
}

TEST_F(AccountLogin, AUnifiedLoginCreatesAndAuthorisesACharacterWhoseTokenBeats) {
    ASSERT_TRUE(StartSdk().Success);
    const auto player = LogInWithCharacter();
    EXPECT_EQ(player->Answers, 1);
    // Either of two routes may create the character. Their sum must be one: zero would mean that
    // none was made, and two that both were used.
    EXPECT_EQ(Count("*/character/create") + Count("*/characters/query/or/create"), 1u);
    EXPECT_FALSE(Hub().CharacterInfo().CharacterId.empty());
    EXPECT_EQ(Last("*/authorize/character").Field("current_character_id"), Hub().CharacterInfo().CharacterId);

    // Served before time passes, so that the first beat already finds its answer. Half a minute is
    // then enough for at least one beat.
    Server().Serve("*/heartbeat", Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    PassTime(30);
    ASSERT_GE(Count("*/character/heartbeat"), 1u);
    EXPECT_EQ(Last("*/character/heartbeat").Header("Authorization"),
              "Bearer " + Hub().GateWayResultInfo().character_jwt_token);
}

TEST_F(AccountLogin, AnAuthorisedCharacterStartsThePushRegistrationOnlyWhileTheMessageServiceIsOpen) {
    ASSERT_TRUE(StartSdk().Success);
    (void)LogInWithCharacter();
    // Looked at before it is replaced: once the counter is in place, the test could no longer tell
    // whether the start had filled the hook.
    ASSERT_TRUE(Hooks::StartPushRegistration) << "the push fills the hook at start";
    int starts = 0;
    Hooks::StartPushRegistration = [&starts] { ++starts; };
    const std::string id = Hub().CharacterInfo().CharacterId;
    // The order carries the check. With the service open the count goes from 0 to 1, and with it
    // closed it has to stay at 1, so the same expected number covers both rounds.
    for (const bool open : {true, false}) {
        Hub().ServiceStatus().MessageServiceOpened = open;
        const AuthAnswer answer = AskAuth([id](AuthCallBack done) {
            SDKAuth::SetCharacterInfo(std::make_shared<SDKCharacterInfo>(SDKCharacterInfo{.CharacterId = id}), done);
        });
        EXPECT_EQ(answer.Code, Code::AUTH_SET_CHARACTER_SUCCESS) << open;
        EXPECT_EQ(starts, 1) << open;
    }
    // The replacement refers to a local counter, so it must not stay in the global hook once the
    // test has returned.
    Hooks::StartPushRegistration = nullptr;
}

TEST_F(AccountLogin, ASecondLaunchLogsInWithOneRefreshRequest) {
    // The second process has no server of its own. It reads the address of this one from the file,
    // so its requests are recorded here and can be counted after it has ended.
    const std::string addressFile = (Testing::ScratchDir() / "server-address").string();
    // The same test body runs in both processes, and the role tells them apart. This branch is the
    // second launch; the code below it is the first, which logs in, starts the second and judges
    // what it sent.
    if (Testing::ProcessRole() == "second launch") {
        Testing::SdkServicesTest::Answer started = StartSdk({.GameId = "q9",
                                                             .GameVersion = "1.2.3",
                                                             .ClientKey = "test-client-key",
                                                             .NameAddress = Base::File::ReadText(addressFile),
                                                             .CDNUrls = {Base::File::ReadText(addressFile)}});
        ASSERT_TRUE(started.Success);
        const AuthAnswer answer = AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Device(), done, true); });
        // The first launch ended in AUTH_EMPTY_CHARACTER with the same arguments. Plain success
        // shows that the stored session was renewed instead of a new login being made with its
        // character query.
        EXPECT_EQ(answer.Code, Code::AUTH_SUCCESS) << answer.Message;
        EXPECT_FALSE(Hub().AccountToken().empty());
        return;
    }
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously().Code, Code::AUTH_EMPTY_CHARACTER);
    // Read before the second process runs, to prove that it was the stored token of this launch
    // that came back to the service.
    const std::string firstRefreshToken = Hub().RefreshToken();
    Base::File::WriteAtomic(addressFile, Server().Url());
    const size_t channelLogins = Count("/auth2/authorize/anonymous");
    const size_t authorisations = Count("/auth2/authorize");

    ASSERT_EQ(Testing::RunInNewProcess("second launch"), 0);
    EXPECT_EQ(Count("/auth2/authorize/anonymous"), channelLogins);
    ASSERT_EQ(Count("/auth2/authorize"), authorisations + 1);
    EXPECT_EQ(Last("/auth2/authorize").Field("refresh_token"), firstRefreshToken);
    // A renewal identifies itself by the refresh token alone. An empty user field tells it from
    // the authorisation after a channel login, which names the platform and the account.
    EXPECT_EQ(Last("/auth2/authorize").Field("user"), "");
}

// A logout on a full disk: the save of the logged-out state is held and tried again, so that a kill once there is space
// again leaves no refresh token for the next launch to log in with.
TEST_F(AccountLogin, ALogoutOnAFullDiskLeavesNoTokenForTheNextLaunchOnceThereIsSpace) {
    const std::string addressFile = (Testing::ScratchDir() / "server-address").string();
    const std::string role = Testing::ProcessRole();
    // Three processes run this body. The one without a role logs in and starts the other two in
    // turn: "logging out" kills itself after its logout, and "next launch" then looks at what was
    // left on the disk.
    if (!role.empty()) {
        const std::string address = Base::File::ReadText(addressFile);
        ASSERT_TRUE(StartSdk({.GameId = "q9",
                              .GameVersion = "1.2.3",
                              .ClientKey = "test-client-key",
                              .NameAddress = address,
                              .CDNUrls = {address}})
                        .Success);
        if (role == "next launch") {
            EXPECT_FALSE(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY));
            return;
        }
        // The token must be there before the logout, or its absence afterwards would prove
        // nothing.
        ASSERT_TRUE(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY));
        {
            const Testing::NoSpace full;
            (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
            EXPECT_FALSE(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY));
            // Passes several retry periods while the disk is still full, so the pending save fails
            // again more than once and has to remain pending.
            AdvanceClock(3 * Engine::KeptWrites::RetrySeconds);
        }
        // The guard has gone out of scope and there is space again, so one more retry period is
        // enough for the held save to go through.
        AdvanceClock(Engine::KeptWrites::RetrySeconds);
        // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to save
        // anything. What the next launch finds was written by the retry above.
        std::raise(SIGKILL);
    }
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously().Code, Code::AUTH_EMPTY_CHARACTER);
    Base::File::WriteAtomic(addressFile, Server().Url());
    // A process ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
    // Any other result means that an assertion failed before the kill was reached.
    ASSERT_EQ(Testing::RunInNewProcess("logging out"), 128 + SIGKILL);
    EXPECT_EQ(Testing::RunInNewProcess("next launch"), 0);
}

TEST_F(AccountLogin, ARevokedRefreshTokenEndsTheSessionBeforeAnyCharacterRequest) {
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously().Code, Code::AUTH_EMPTY_CHARACTER);
    // Revoked at the service alone: the client still holds its tokens, so it does send the refresh
    // and learns of the revocation from the reply.
    Accounts().RevokeRefreshTokens(Hub().AccountId());
    const size_t characterRequests = Count("/gateway2/*");

    const AuthAnswer answer =
        AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
    EXPECT_EQ(answer.Code, Code::AUTH_REFRESH_TOKEN_REVOKED);
    EXPECT_EQ(Hub().AccountToken(), "");
    EXPECT_EQ(Hub().RefreshToken(), "");
    EXPECT_EQ(SDKAuth::AuthResultInfo, nullptr);
    EXPECT_FALSE(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY));
    // The refusal is final. An unchanged count shows that the character's requests were not tried
    // with the session that had just ended.
    EXPECT_EQ(Count("/gateway2/*"), characterRequests);
}

TEST_F(AccountLogin, ARefusedRefreshLeavesTheSessionAsItWas) {
    ASSERT_TRUE(StartSdk().Success);
    const AuthAnswer login = LogInAnonymously();
    ASSERT_EQ(login.Code, Code::AUTH_EMPTY_CHARACTER) << login.Message;
    const std::string token = Hub().AccountToken();
    const std::string refreshToken = Hub().RefreshToken();
    Server().Serve("/auth2/authorize", Response::Json(R"({"error_code":5020,"error_msg":"slow down"})"));
    // Cleared so that a record found afterwards can have come only from the refused refresh and
    // not from the login before it.
    SDKAuth::AuthResultInfo.reset();

    bool answered = false;
    // Calls the inner refresh directly, because RefreshTokenV3 goes on to the channel's login when
    // a refresh fails, which would replace the tokens that have to stay as they were.
    SDKAuthImplement::Instance().NyxRefreshToken(Platform::Anonymous,
                                                 [&](bool success, const std::string&, const Base::Value&) {
                                                     EXPECT_FALSE(success);
                                                     answered = true;
                                                 });
    for (int drain = 0; drain < 100 && !answered; ++drain) {
        Settle();
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(Hub().AccountToken(), token);
    EXPECT_EQ(Hub().RefreshToken(), refreshToken);
    ASSERT_TRUE(SDKAuth::AuthResultInfo);
    // The refusal is recorded although it changes no token, so its error code can still be read
    // after the callback has returned.
    EXPECT_EQ(SDKAuth::AuthResultInfo->error_code, 5020);
}

TEST_F(AccountLogin, ARefreshThatAnswersAnotherAccountIsANewLoginThatLetsTheLastCharacterGo) {
    ASSERT_TRUE(StartSdk().Success);
    ExpectANewLoginOfAnotherAccount(false);
}

TEST_F(AccountLogin, AChannelLoginAgainThatAnswersAnotherAccountLetsTheLastCharacterGo) {
    ASSERT_TRUE(StartSdk().Success);
    ExpectANewLoginOfAnotherAccount(true);
}

TEST_F(AccountLogin, ARefreshOfTheSameAccountKeepsTheCharacterAndItsToken) {
    ASSERT_TRUE(StartSdk().Success);
    (void)LogInWithCharacter();
    const std::string account = Hub().AccountId();
    const std::string character = Hub().CharacterInfo().CharacterId;
    ASSERT_FALSE(account.empty());
    ASSERT_FALSE(character.empty());
    struct Case {
        const char* Name;
        std::vector<DevServer::Fault> Faults;
        Code Expected;
    };
    // Last, a reply that names no account renews nothing, and the channel logs in again.
    const Case cases[] = {
        {"the account service renews the session", {}, Code::AUTH_SUCCESS},
        {"the refresh fails and the channel logs in again", {{.Status = 503}}, Code::AUTH_SUCCESS},
        {"the reply names the account with spaces around it",
         {{.Reply =
               R"({"jwt":"spaced-token","refresh_token":"spaced-refresh","account_id_str":" )" + account + R"( "})"}},
         Code::AUTH_SUCCESS},
        {"the reply names no account",
         {{.Reply = R"({"jwt":"partial-token","refresh_token":"partial-refresh"})"}},
         Code::AUTH_SUCCESS},
    };
    // The cases run one after another on a single session. Each one thus also shows that the case
    // before it left a refresh token with which the session can be renewed again.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        for (const DevServer::Fault& fault : test.Faults) {
            Server().Inject("/auth2/authorize", fault);
        }
        // Read again in each round rather than once before the loop, so that every case is
        // compared with the token that was valid just before its own refresh.
        const std::string characterToken = Hub().GateWayResultInfo().character_jwt_token;
        ASSERT_FALSE(characterToken.empty());
        const AuthAnswer answer =
            AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
        EXPECT_EQ(answer.Code, test.Expected) << answer.Message;
        EXPECT_EQ(Hub().CharacterInfo().CharacterId, character);
        EXPECT_EQ(Hub().GateWayResultInfo().character_jwt_token, characterToken);
        EXPECT_EQ(SessionSnapshot::Current()->CharacterToken, characterToken);
    }
    // The character's token is still renewed, and signs its heartbeats.
    Server().Serve("*/heartbeat", Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    const size_t heartbeats = Count("*/character/heartbeat");
    // Long enough for a beat. The token is compared with the hub's current one at that time, so
    // the check holds even if the character's token has been replaced in between.
    PassTime(60);
    ASSERT_GT(Count("*/character/heartbeat"), heartbeats);
    EXPECT_EQ(Last("*/character/heartbeat").Header("Authorization"),
              "Bearer " + Hub().GateWayResultInfo().character_jwt_token);
}

TEST_F(AccountLogin, ARefreshAnsweredAfterALogoutOrAnotherAccountsLoginBringsTheOldSessionNotBack) {
    ASSERT_TRUE(StartSdk().Success);
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another account logged in meanwhile" : "the game logged out meanwhile");
        (void)LogInWithCharacter();
        const std::string account = Hub().AccountId();
        ASSERT_FALSE(account.empty());
        ASSERT_FALSE(Hub().RefreshToken().empty());
        // Taken before the call, so that the wait below can tell when the refresh has really
        // reached the server. A logout before that point would test another case: a request that
        // had not yet been sent.
        const size_t refreshes = Count("/auth2/authorize");
        // The held reply names the same account that asked for it. It can therefore not be turned
        // away for naming another account, but only because its session has ended in the meantime.
        Server().Inject(
            "/auth2/authorize",
            {.Stall = true,
             .Reply = R"({"jwt":"late-token","refresh_token":"late-refresh","account_id_str":")" + account + R"("})"});
        const auto answer = std::make_shared<std::optional<Code>>();
        SDKAuth::RefreshTokenV3(Platform::Anonymous,
                                [answer](Code code, const std::string& message, const Base::Value&) {
                                    EXPECT_FALSE(*answer) << "Answered again: " << message;
                                    *answer = code;
                                },
                                {});
        ASSERT_TRUE(StepUntil([&] { return Count("/auth2/authorize") > refreshes; }, 30));
        // Logged out at once: a settling of the frame loop would wait for the held request.
        SDKAuth::LogOutV3(nullptr);
        ASSERT_EQ(Hub().AccountId(), "");
        if (another) {
            // The channel's login, and then the account's authorisation, which names another account.
            Server().Inject("/auth2/authorize",
                            {.Reply = R"({"jwt":"other-account-token","refresh_token":"other-refresh-token",)"
                                      R"("account_id_str":"8123","account_id":8123})"});
            Server().Inject("*/characters", {.Reply = R"({"characters":[]})"});
            // Stepped, not settled: a settling would wait for the held request, which would then end on its own.
            const auto login = std::make_shared<std::optional<Code>>();
            SDKAuth::InitAndLoginV3(
                Device(), [login](Code code, const std::string&, const Base::Value&) { *login = code; }, true);
            ASSERT_TRUE(StepUntil([&] { return login->has_value(); }, 60));
            ASSERT_EQ(Hub().AccountId(), "8123");
            // Confirms the intended order: the other account is fully logged in while the old
            // refresh is still waiting, so its reply really is a late one.
            ASSERT_FALSE(answer->has_value());
        }
        // Counted just before the release. A refused refresh normally leads to a login through the
        // channel, which would show up here as one more authorisation.
        const size_t authorisations = Count("/auth2/authorize");
        Server().Release();
        ASSERT_TRUE(StepUntil([&] { return answer->has_value(); }, 60));
        Settle();
        // Any failure will do here. What matters is that the caller is answered once, is not told
        // of a success, and that the tokens checked below are those of the session in place.
        EXPECT_NE(**answer, Code::AUTH_SUCCESS);
        EXPECT_EQ(Hub().AccountId(), another ? "8123" : "");
        EXPECT_EQ(Hub().AccountToken(), another ? "other-account-token" : "");
        EXPECT_EQ(Hub().RefreshToken(), another ? "other-refresh-token" : "");
        // Nor does the channel log in again behind the game's back.
        EXPECT_EQ(Count("/auth2/authorize"), authorisations);
        (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
    }
}

TEST_F(AccountLogin, ARefreshReplyIsComparedByWhicheverIdItNamesAndOneThatNamesNoneRenewsNothing) {
    ASSERT_TRUE(StartSdk().Success);
    struct Case {
        const char* Name;
        std::function<std::string(const std::string& account)> Reply;
        // Two separate flags, because a renewal can go either way with the character. A reply
        // naming 8123 renews the session and drops the character, one naming this account renews
        // it and keeps the character, and one naming nobody renews nothing and keeps the
        // character.
        bool KeepsTheCharacter;
        bool Renews;
    };
    const Case cases[] = {
        {"another account, named only by its number",
         [](const std::string&) { return R"({"jwt":"late-token","refresh_token":"late-refresh","account_id":8123})"; },
         false, true},
        {"this account, named only by its number",
         [](const std::string& account) {
             // The id is spliced in without quotes, so the reply carries it as a number, while the
             // hub keeps it as text. The two have to compare as equal.
             return R"({"jwt":"late-token","refresh_token":"late-refresh","account_id":)" + account + "}";
         },
         true, true},
        {"no account at all",
         [](const std::string&) { return R"({"jwt":"late-token","refresh_token":"late-refresh"})"; }, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
        (void)LogInWithCharacter();
        const std::string account = Hub().AccountId();
        const std::string character = Hub().CharacterInfo().CharacterId;
        ASSERT_FALSE(character.empty());
        Server().Inject("/auth2/authorize", {.Reply = test.Reply(account)});
        (void)AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
        EXPECT_EQ(Hub().CharacterInfo().CharacterId, test.KeepsTheCharacter ? character : "");
        EXPECT_EQ(Hub().GateWayResultInfo().character_jwt_token.empty(), !test.KeepsTheCharacter);
        // A reply that names nobody is no renewal: the channel logs in again instead.
        EXPECT_EQ(Hub().AccountToken() == "late-token", test.Renews);
        EXPECT_EQ(Hub().RefreshToken() == "late-refresh", test.Renews);
        // The session's account is the one the reply named, by whichever id: a later refresh into yet another
        // account is told apart from it.
        EXPECT_EQ(Hub().AccountId(), test.KeepsTheCharacter ? account : "8123");
        // Follows in every case, whichever way the first reply named the account. Had the session
        // not taken over that id, this refresh to 9001 would have nothing to be compared with and
        // the character could stay.
        Server().Inject("/auth2/authorize", {.Reply = R"({"jwt":"third-token","refresh_token":"third-refresh",)"
                                                      R"("account_id_str":"9001"})"});
        (void)AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
        EXPECT_EQ(Hub().AccountId(), "9001");
        EXPECT_EQ(Hub().CharacterInfo().CharacterId, "");
        EXPECT_EQ(Hub().GateWayResultInfo().character_jwt_token, "");
    }
}

TEST_F(AccountLogin, OnTheMainlandAnotherAccountsSessionLetsTheLastCharacterGoThoughTheRealNameLookupRefuses) {
    ASSERT_TRUE(StartSdk().Success);
    for (const bool byChannel : {false, true}) {
        SCOPED_TRACE(byChannel ? "stored by the channel's login again" : "stored by the refresh");
        (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
        (void)LogInWithCharacter();
        ASSERT_FALSE(Hub().CharacterInfo().CharacterId.empty());
        // Switched on just for the refresh and off again directly after it, so that the login
        // before it and the checks after it run as outside the mainland. The refresh then includes
        // the real-name lookup, which is made to fail.
        Hub().appInfo->IsPublishedOnMainland = true;
        if (byChannel) {
            Server().Inject("/auth2/authorize", {.Status = 503});
        }
        Server().Inject("/auth2/authorize", {.Reply = R"({"jwt":"other-account-token","refresh_token":"other-refresh",)"
                                                      R"("account_id_str":"8123","account_id":8123})"});
        // The lookup comes after the new session has been stored. Its failure may end the login,
        // but the character of the old account must be gone by then, which is why the answer's own
        // code is not looked at.
        Server().Inject("/antiaddiction/account/idcard/authentication", {.Status = 500});
        (void)AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
        Hub().appInfo->IsPublishedOnMainland = false;
        EXPECT_EQ(Hub().CharacterInfo().CharacterId, "");
        EXPECT_EQ(Hub().GateWayResultInfo().character_jwt_token, "");
        // Checked besides the hub, since the character's token can also be read through GlobalUtil
        // and the two must agree.
        EXPECT_EQ(GlobalUtil::CharacterJwtToken(), "");
    }
}

/// What happens while an account operation's answer is held.
enum class Meanwhile { Nothing, Logout, AnotherAccount, AnotherAccountAndBack };

TEST_F(AccountLogin, AnAnswerForASessionGoneMeanwhileIsDroppedAndItsCallerHearsAFailure) {
    (void)UseChannel<FacebookChannel>();
    (void)UseChannel<VkChannel>();
    (void)UseChannel<MainlandChannel>();
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    Server().Serve("*/heartbeat", Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    // Goes up by one with every round. Names built from it are new each time, so that an identity
    // linked in an earlier round cannot make a later one pass or fail.
    int run = 0;
    const auto identity = [&run] { return "device-bind-" + std::to_string(run) + "@q9"; };
    const auto loggedOut = [] { (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }); };
    size_t links = 0;
    // The parameter belongs to the process. The guard clears it on every way out of the test,
    // including an assertion that ends it early.
    const Base::ScopeExit noAutoBinding(
        [] { SDKAuthParameterTool::SetValue(std::string("AutoBinding"), std::nullopt); });
    struct Case {
        const char* Name;
        std::function<void()> Session;
        /// Injected in order into the one pattern; the last one holds its answer.
        std::vector<DevServer::Fault> Faults;
        // The route that receives the faults and whose requests are counted to find out when the
        // operation has come to its waiting point.
        std::string Held;
        std::function<void(AuthCallBack)> Ask;
        // The code that the operation gives when nothing intervenes. This control round proves
        // that the held answer would have been accepted; without it, an operation that fails for
        // some other reason would look like one that was rightly dropped.
        Code Control;
        /// What else the answer must or must not have done.
        std::function<void(Meanwhile)> Check;
    };
    // Builds the two bind cases, which differ in the request that is held and so in whether the
    // link has already left the client. The expectation follows from that: after a logout, a bind
    // held at its link is still linked to the account that asked, and one held earlier is not.
    const auto Bind = [&](const char* name, const char* held, bool linkSent) {
        return Case{name,
                    [this] { (void)LogInWithCharacter(); },
                    {{.Stall = true}},
                    held,
                    [&identity](AuthCallBack done) {
                        SDKAuth::BindAccountV3(
                            std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                                                                        .Account = identity(),
                                                                                        .Password = "pw-bind",
                                                                                        .Udid = "udid-bind"}),
                            done);
                    },
                    Code::AUTH_SUCCESS,
                    [&, linkSent, this](Meanwhile meanwhile) {
                        // Linked to the account that asked, or to none: never to the account that logged in meanwhile.
                        const std::string linked = Accounts().AccountOf("anonymous:" + identity());
                        // Both sides are truth values, so this demands the link in some rounds and
                        // forbids it in the others. Held before its link, the identity may be
                        // linked only with nothing meanwhile; held at its link, it is linked in
                        // every round.
                        EXPECT_EQ(linked == Accounts().AccountOf("anonymous:device-1@q9"),
                                  linkSent || meanwhile == Meanwhile::Nothing);
                        EXPECT_NE(linked, Accounts().AccountOf("anonymous:device-2@q9"));
                    }};
    };
    const Case cases[] = {
        {"the channel's login again after a failed refresh",
         [this] { (void)LogInWithCharacter(); },
         {{.Status = 503}, {.Stall = true}},
         "/auth2/authorize",
         [](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); },
         Code::AUTH_SUCCESS,
         [](Meanwhile meanwhile) {
             if (meanwhile == Meanwhile::Logout) {
                 EXPECT_FALSE(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY));
             }
         }},
        {"the mainland channel's login again",
         [] { (void)LogInAnonymously(); },
         {{.Stall = true}},
         "/auth2/authorize",
         [](AuthCallBack done) { SDKAuthImplement::Instance().RefreshTokenV3Domestic(Platform::Android, done, {}); },
         Code::AUTH_EMPTY_CHARACTER,
         [](Meanwhile) {}},
        {"an ordinary channel login",
         loggedOut,
         {{.Stall = true}},
         "/auth2/authorize",
         [](AuthCallBack done) { SDKAuthImplement::Instance().LoginV3(Platform::Facebook, done, {}, false); },
         Code::AUTH_SUCCESS,
         [this](Meanwhile meanwhile) {
             // An equivalence: the account is in the hub exactly when nothing came between. A
             // plain check of the control round would not notice a dropped login that wrote its
             // session all the same.
             EXPECT_EQ(Hub().AccountId() == Accounts().AccountOf("facebook:123"), meanwhile == Meanwhile::Nothing);
         }},
        // The channel remembers its own login for the next start.
        {"the anonymous channel's own login",
         loggedOut,
         {{.Stall = true}},
         "/auth2/authorize/anonymous",
         [](AuthCallBack done) { SDKAuth::InitAndLoginV3(Device(), done, false); },
         Code::AUTH_SUCCESS,
         [](Meanwhile meanwhile) {
             // Going to another account and back expects the same name as an undisturbed login,
             // since the way back was itself a login of device-1. Only the logout leaves no name
             // behind.
             EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER),
                       meanwhile == Meanwhile::Logout           ? ""
                       : meanwhile == Meanwhile::AnotherAccount ? "device-2@q9"
                                                                : "device-1@q9");
         }},
        // Its refusal logs out: a dropped answer, told as a failure, must not log out the session that came meanwhile.
        {"a channel login whose refusal logs out",
         loggedOut,
         {{.Stall = true}},
         "/auth2/authorize",
         [](AuthCallBack done) { SDKAuthImplement::Instance().LoginV3(Platform::VK, done, {}, false); },
         Code::AUTH_SUCCESS,
         [](Meanwhile) {}},
        {"a character's login",
         [this] { (void)LogInWithCharacter(); },
         {{.Stall = true, .Reply = R"({"jwt":"late-character-token","id_token":"late-id-token"})"}},
         "*/authorize/character",
         [](AuthCallBack done) {
             SDKAuth::SetCharacterInfo(std::make_shared<SDKCharacterInfo>(Hub().CharacterInfo()), done);
         },
         Code::AUTH_SET_CHARACTER_SUCCESS,
         [this](Meanwhile meanwhile) {
             // The reply's token is one that the server does not issue by itself, so finding it
             // here means that this held answer was written and not some later one.
             EXPECT_EQ(GlobalUtil::CharacterJwtToken() == "late-character-token", meanwhile == Meanwhile::Nothing);
             if (meanwhile == Meanwhile::Logout) {
                 // Nor does the character beat for nobody.
                 const size_t beats = Count("*/character/heartbeat");
                 PassTime(120);
                 EXPECT_EQ(Count("*/character/heartbeat"), beats);
             }
         }},
        // Held before its link, the bind sends none; held at it, the server links the account that asked, and the
        // client writes nothing of its answer.
        Bind("a bind, held before its link", "/gateway2/characters", false),
        Bind("a bind, held at its link", "/auth2/account_link", true),
        {"a real-name certification",
         [] { (void)LogInAnonymously(); },
         {{.Stall = true,
           .Reply = R"({"fail_count":0,"status":0,"is_adult":true,"play_left_seconds":0,"play_end_at":0,)"
                    R"("is_holiday":false,"status_latest":0,"is_play_allow_time":true})"}},
         "/antiaddiction/account/idcard/authentication",
         [](AuthCallBack done) {
             SDKAuthImplement::Instance().MakeCertification("Li Lei", "110101200001011234", done);
         },
         Code::AUTH_SUCCESS,
         [](Meanwhile meanwhile) {
             EXPECT_EQ(SDKAuthImplement::GetCertificationInfo().IsAdult, meanwhile == Meanwhile::Nothing);
         }},
        {"the revocation of the refresh tokens",
         [this] { (void)LogInWithCharacter(); },
         {{.Stall = true}},
         "*/account/refresh/token/all/revoke",
         [](AuthCallBack done) { SDKAuth::RevokeAccountRefreshToken(done); },
         Code::AUTH_SUCCESS,
         [](Meanwhile) {}},
        // A channel account with no character is bound to a guest that logs in first, whatever that login answers;
        // once its session has gone, the link would be asked with the account that came meanwhile.
        {"a channel login bound to a guest first",
         [&] {
             // This case changes the parameter for good, and the guard clears it only when the
             // test ends. It is the last case for that reason: any case after it would run with
             // automatic binding switched on.
             SDKAuthParameterTool::SetValue(std::string("AutoBinding"), "true");
             // A guest of its own each time, with no character.
             RememberChannelGuest(identity());
             loggedOut();
             links = Count("/auth2/account_link");
         },
         {{.Stall = true}},
         "/auth2/authorize/anonymous",
         [](AuthCallBack done) { SDKAuthImplement::Instance().LoginV3(Platform::Facebook, done, {}, true); },
         Code::AUTH_SUCCESS,
         [&, this](Meanwhile meanwhile) {
             EXPECT_EQ(Count("/auth2/account_link"), links + (meanwhile == Meanwhile::Nothing ? 1 : 0));
         }},
    };
    for (const Case& test : cases) {
        for (const auto& [meanwhile, told] : std::initializer_list<std::pair<Meanwhile, const char*>>{
                 {Meanwhile::Nothing, ", nothing meanwhile"},
                 {Meanwhile::Logout, ", a logout meanwhile"},
                 {Meanwhile::AnotherAccount, ", another account meanwhile"},
                 {Meanwhile::AnotherAccountAndBack, ", another account and back meanwhile"}}) {
            SCOPED_TRACE(std::string(test.Name) + told);
            // Raised before the session is set up, because that already uses the guest name built
            // from it.
            ++run;
            loggedOut();
            test.Session();
            // Lets the session's own traffic finish and puts a distance between its login and the
            // operation asked next, which may be a login too.
            PassTime(1);
            const size_t asked = Count(test.Held);
            for (const DevServer::Fault& fault : test.Faults) {
                Server().Inject(test.Held, fault);
            }
            const auto answer = std::make_shared<std::optional<AuthAnswer>>();
            test.Ask([answer](Code code, const std::string& message, const Base::Value& data) {
                EXPECT_FALSE(*answer) << "Answered again: " << message;
                *answer = AuthAnswer{code, message, DataText(data)};
            });
            // Waits for as many requests as there are faults. A case with a 503 and a stall waits
            // for two, so the operation is then held in its second attempt and not in the first,
            // which failed.
            ASSERT_TRUE(StepUntil([&] { return Count(test.Held) >= asked + test.Faults.size(); }, 60));
            if (meanwhile == Meanwhile::Logout) {
                // At once: a settling of the frame loop would wait for the held request.
                SDKAuth::LogOutV3(nullptr);
            } else if (meanwhile != Meanwhile::Nothing) {
                // Stepped, not settled: a settling would wait for the held request. Past the throttle of quick logins
                // first, as the held one may be a login too.
                for (const int device : meanwhile == Meanwhile::AnotherAccount ? std::vector{2} : std::vector{2, 1}) {
                    StepFor(1);
                    std::optional<Code> switched;
                    const std::string name = "device-" + std::to_string(device);
                    SDKAuth::SwitchAccountV3(
                        std::make_shared<SDKAuthInitparameter>(
                            SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                                 .Account = name + "@q9",
                                                 .Password = "pw-" + name,
                                                 .Udid = "udid-" + std::to_string(device)}),
                        [&switched](Code code, const std::string&, const Base::Value&) { switched = code; }, true);
                    ASSERT_TRUE(StepUntil([&] { return switched.has_value(); }, 60));
                    // Either code means that the switch went through; which one it is depends on
                    // whether the account already has a character.
                    ASSERT_TRUE(*switched == Code::AUTH_EMPTY_CHARACTER || *switched == Code::AUTH_SUCCESS) << name;
                }
            }
            // Taken after the event and before the release, so it is the state that the event
            // alone produced. The late answer must leave exactly this.
            const std::string session = Hub().AccountId();
            Server().Release();
            ASSERT_TRUE(StepUntil([&] { return answer->has_value(); }, 60));
            Settle();
            if (meanwhile == Meanwhile::Nothing) {
                EXPECT_EQ((*answer)->Code, test.Control) << (*answer)->Message;
            } else {
                EXPECT_EQ((*answer)->Message, SessionTicket::GoneMessage);
                // Told as no refusal of the server's, whatever the operation.
                EXPECT_EQ((*answer)->Code, Code::AUTH_UNKNOWN_ERROR);
                // The session in place is the one that came meanwhile, untouched.
                EXPECT_EQ(Hub().AccountId(), session);
                // After another account and back, the account is the same one that asked for the
                // held operation. Comparing account ids would not tell the two apart, so an answer
                // has to be matched with the session it was asked in.
                EXPECT_EQ(session, meanwhile == Meanwhile::Logout ? ""
                                   : meanwhile == Meanwhile::AnotherAccount
                                       ? Accounts().AccountOf("anonymous:device-2@q9")
                                       : Accounts().AccountOf("anonymous:device-1@q9"));
            }
            if (meanwhile == Meanwhile::Logout) {
                EXPECT_EQ(Hub().AccountToken(), "");
                EXPECT_EQ(Hub().RefreshToken(), "");
                EXPECT_EQ(GlobalUtil::CharacterJwtToken(), "");
            }
            test.Check(meanwhile);
        }
    }
}

// With Play Games on, the guest's login waits first for the player's choice of save and then for the account service.
// A logout or another account's login while it waits, at either point, leaves the session, the kept guest and the
// refresh token as that event alone would: the login sends nothing more for its gone session, and its caller hears
// that the session went.
TEST_F(AccountLogin, AGuestLoginWithPlayGamesWhoseSessionWentWhileItWaitedLeavesTheSessionAsTheEventLeftIt) {
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_TRUE(NyxGamesServices::IsAvailable());
    const auto flowReady = [] {
        return GamesServicesAccountSync::GetPgsFlowState() == GamesServicesAccountSync::PgsFlowState::Ready;
    };
    const std::string guests = "/auth2/authorize/anonymous";
    // Two waiting points times three events give six rounds. The round without an event is the
    // control, in which the held login must succeed and be remembered.
    for (const bool atTheChoice : {true, false}) {
        for (const auto& [meanwhile, told] : std::initializer_list<std::pair<Meanwhile, const char*>>{
                 {Meanwhile::Nothing, "nothing"},
                 {Meanwhile::Logout, "a logout"},
                 {Meanwhile::AnotherAccount, "another account's login"}}) {
            SCOPED_TRACE(std::string(told) + (atTheChoice ? " while the player chose" : " while the service answered"));
            (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
            // The logout reads the saved game again; a reload asked while it reads would be skipped.
            ASSERT_TRUE(StepUntil(flowReady, 30));
            // Another phone's guest is in the player's saved game, so that this phone's login asks which to keep.
            std::filesystem::create_directories(Simulated::PlayGamesCloudFolder());
            // Written after the logout's own reload has finished, and followed by another reload.
            // In any other order the flow could still hold the earlier content, and the dialog
            // that the test waits for would not be raised.
            Base::File::WriteAtomic((Simulated::PlayGamesCloudFolder() / "nyx_account.bin").string(),
                                    GamesServicesAccountSync::Pack("device-2@q9"));
            GamesServicesAccountSync::ReloadPgsFlow();
            ASSERT_TRUE(StepUntil(flowReady, 30));
            PassTime(1);
            // Dialogs of earlier rounds stay in the list, so the new one is recognised by the
            // growing count.
            const size_t dialogs = Simulated::ConflictDialogs().size();
            if (!atTheChoice) {
                Server().Inject(guests, {.HoldAnswer = true});
            }
            const auto answer = std::make_shared<std::optional<AuthAnswer>>();
            SDKAuth::InitAndLoginV3(
                Device(),
                [answer](Code code, const std::string& message, const Base::Value& data) {
                    EXPECT_FALSE(*answer) << "Answered again: " << message;
                    *answer = AuthAnswer{code, message, DataText(data)};
                },
                false);
            ASSERT_TRUE(StepUntil([&] { return Simulated::ConflictDialogs().size() > dialogs; }, 30));
            if (!atTheChoice) {
                // This phone's guest is kept, and its login is held at the account service.
                ASSERT_TRUE(Simulated::AnswerConflictDialog(false));
                ASSERT_TRUE(StepUntil([&] { return Server().Holding(guests) > 0; }, 30));
            }
            // Taken after the held login has reached the service in the rounds that hold one, so
            // that it is not mistaken for a login sent after the event.
            const size_t guestLogins = Count(guests);
            if (meanwhile == Meanwhile::Logout) {
                SDKAuth::LogOutV3(nullptr);
            } else if (meanwhile == Meanwhile::AnotherAccount) {
                // Stepped, not settled: a settling would wait for the held answer.
                StepFor(1);
                std::optional<Code> switched;
                SDKAuth::SwitchAccountV3(
                    std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                                                                .Account = "device-2@q9",
                                                                                .Password = "pw-device-2",
                                                                                .Udid = "udid-2"}),
                    [&switched](Code code, const std::string&, const Base::Value&) { switched = code; }, false);
                ASSERT_TRUE(StepUntil([&] { return switched.has_value(); }, 60));
                ASSERT_EQ(*switched, Code::AUTH_SUCCESS);
            }
            // The other account's login is a guest login too and is entitled to its requests,
            // while a logout makes none. Adding its share to the count leaves no room for a
            // request made by the login whose session has gone.
            const size_t guestLoginsOfTheEvent = Count(guests) - guestLogins;
            const std::string session = Hub().AccountId();
            const std::string refreshToken = Hub().RefreshToken();
            if (atTheChoice) {
                // The same choice as in the rounds held at the service, keeping this phone's
                // guest. It is the answer after which the login would go on to the service if its
                // session were still there.
                ASSERT_TRUE(Simulated::AnswerConflictDialog(false));
            } else {
                Server().Release();
            }
            ASSERT_TRUE(StepUntil([&] { return answer->has_value(); }, 60));
            Settle();
            if (meanwhile == Meanwhile::Nothing) {
                EXPECT_EQ((*answer)->Code, Code::AUTH_SUCCESS) << (*answer)->Message;
                EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf("anonymous:device-1@q9"));
                EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER), "device-1@q9");
                EXPECT_EQ(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY),
                          Hub().RefreshToken());
                continue;
            }
            EXPECT_EQ((*answer)->Code, Code::AUTH_UNKNOWN_ERROR);
            EXPECT_EQ((*answer)->Message, SessionTicket::GoneMessage);
            EXPECT_EQ(Count(guests), guestLogins + guestLoginsOfTheEvent) << "A login was sent for a gone session.";
            EXPECT_EQ(Hub().AccountId(), session);
            EXPECT_EQ(Hub().RefreshToken(), refreshToken);
            if (meanwhile == Meanwhile::Logout) {
                EXPECT_EQ(session, "");
                // The logout emptied these before the held login went on. Finding either filled
                // again would mean that the gone login had put its guest back for the next start.
                EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER), "");
                EXPECT_EQ(Login::Stored::LoadSecret(AMLoginProxy::PREFS_LAST_KEY_TOKEN), "");
                EXPECT_FALSE(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY));
            } else {
                EXPECT_EQ(session, Accounts().AccountOf("anonymous:device-2@q9"));
                EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER), "device-2@q9");
                EXPECT_EQ(Login::Stored::LoadSecret(AMLoginProxy::PREFS_LAST_KEY_TOKEN), "pw-device-2");
                EXPECT_EQ(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY), refreshToken);
            }
        }
    }
}

TEST_F(AccountLogin, AChannelProfileAnsweredAfterAnotherAccountsLoginRecordsNoSignIn) {
    const std::shared_ptr<FacebookChannel> facebook = UseChannel<FacebookChannel>();
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    facebook->HoldProfile = true;
    for (const bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "a guest logged in meanwhile" : "nothing meanwhile");
        (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
        const AuthAnswer login = AskAuth(
            [](AuthCallBack done) { SDKAuthImplement::Instance().LoginV3(Platform::Facebook, done, {}, false); });
        // The login succeeds although the channel has not yet answered with the profile: the
        // profile is asked for beside the login and can therefore arrive after the account has
        // changed.
        ASSERT_EQ(login.Code, Code::AUTH_SUCCESS) << login.Message;
        ASSERT_TRUE(facebook->HeldProfile);
        if (switched) {
            PassTime(1);
            (void)AskAuth([](AuthCallBack done) {
                SDKAuth::SwitchAccountV3(
                    std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                                                                .Account = "device-2@q9",
                                                                                .Password = "pw-device-2",
                                                                                .Udid = "udid-2"}),
                    done, true);
            });
            ASSERT_EQ(Hub().AccountId(), Accounts().AccountOf("anonymous:device-2@q9"));
        }
        // The token is one that appears nowhere else, so a record that carries it can have been
        // written only by this late profile answer.
        const auto user = std::make_shared<SDKAuthChannelUserInfo>();
        user->UserId = "123";
        user->Token = "late-profile-token";
        std::exchange(facebook->HeldProfile, nullptr)(Login::ResultCode::OK, "", user);
        Settle();
        // The next launch's automatic login takes the latest sign-in: never the account that is gone.
        const std::optional<SDKAuthChannelUserInfo> last = SdkUserTable::Ins().GetLastInfo();
        // The table may be empty, so the record is tested before its token is read. Without a
        // switch the sign-in must be recorded, which shows that the late answer would otherwise
        // have been used.
        EXPECT_EQ(last && last->Token == "late-profile-token", !switched);
    }
}

TEST_F(AccountLogin, ASwitchToAnotherAccountLetsTheLastCharacterGo) {
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    Server().Serve("*/heartbeat", Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    (void)LogInWithCharacter();
    ASSERT_FALSE(Hub().CharacterInfo().CharacterId.empty());
    PassTime(1);
    const auto switched = std::make_shared<std::optional<Code>>();
    SDKAuth::SwitchAccountV3(
        std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::Anonymous, .Account = "device-2@q9", .Password = "pw-device-2", .Udid = "udid-2"}),
        [switched](Code code, const std::string&, const Base::Value&) { *switched = code; }, true);
    ASSERT_TRUE(StepUntil([&] { return switched->has_value(); }, 60));
    Settle();
    EXPECT_EQ(**switched, Code::AUTH_EMPTY_CHARACTER);
    EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf("anonymous:device-2@q9"));
    EXPECT_EQ(Hub().CharacterInfo().CharacterId, "");
    EXPECT_EQ(Hub().GateWayResultInfo().character_jwt_token, "");
    EXPECT_EQ(Hub().CharacterIdToken(), "");
    EXPECT_EQ(GlobalUtil::CharacterJwtToken(), "");
    // Nothing beats or renews for the last account's character.
    const size_t renewals = Count("*/character/heartbeat") + Count("*/authorize/character");
    // Covers one rotation of the tokens and many beats, so that a timer of the old character would
    // show itself in the count.
    PassTime(1830);
    EXPECT_EQ(Count("*/character/heartbeat") + Count("*/authorize/character"), renewals);
}

// A switch whose channel answers twice ends once: the next switch, once answered, leaves the silent refresh free.
TEST_F(AccountLogin, ASwitchWhoseChannelAnswersTwiceEndsOnce) {
    // The returned pointer is dropped at once; the registry keeps the channel alive, so the
    // setting stays in force.
    UseChannel<FacebookChannel>()->AnswersTwice = true;
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Device(), done, false); }).Code,
              Code::AUTH_SUCCESS);
    // Collects all answers instead of the first, and settles once more before it returns them, so
    // that an extra answer shows up in the list.
    const auto switchTo = [](std::shared_ptr<SDKAuthInitparameter> param) {
        PassTime(1);
        std::vector<Code> answers;
        SDKAuth::SwitchAccountV3(
            std::move(param),
            [&answers](Code code, const std::string&, const Base::Value&) { answers.push_back(code); }, false);
        EXPECT_TRUE(StepUntil([&] { return !answers.empty(); }, 60));
        Settle();
        return answers;
    };
    EXPECT_FALSE(switchTo(std::make_shared<SDKAuthInitparameter>(
                              SDKAuthInitparameter{.Platform = Platform::Facebook, .Udid = "udid-2"}))
                     .empty());
    EXPECT_FALSE(SDKAuth::IsSwitchAccount);
    // Exactly one answer is demanded here, as this channel answers once. The mark is checked again
    // afterwards, since an end counted twice for the first switch might show only after another
    // one.
    EXPECT_THAT(
        switchTo(std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::Anonymous, .Account = "device-2@q9", .Password = "pw-other", .Udid = "udid-3"})),
        testing::ElementsAre(Code::AUTH_SUCCESS));
    EXPECT_FALSE(SDKAuth::IsSwitchAccount);
}

// A switch made while nobody is logged in and a login is under way takes that login's place, whichever of their
// answers lands first: one session, the switch's, which the channel remembers, and no success of the login it replaced.
TEST_F(AccountLogin, ASwitchWhileALoginIsUnderWayEndsWithTheSwitchsSessionAlone) {
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    const std::string guests = "/auth2/authorize/anonymous";
    // Both guest logins reach the account service and their answers wait there, the day's first.
    Server().Inject(guests, {.HoldAnswer = true}, 2);
    std::vector<AuthAnswer> first;
    SDKAuth::InitAndLoginV3(
        Device(),
        [&first](Code code, const std::string& message, const Base::Value&) { first.push_back({code, message, ""}); },
        false);
    ASSERT_TRUE(StepUntil([&] { return Server().Holding(guests) == 1; }, 30));
    // Stepped, not settled: a settling would wait for the held answers.
    StepFor(1);
    std::vector<Code> switched;
    SDKAuth::SwitchAccountV3(
        std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::Anonymous, .Account = "device-2@q9", .Password = "pw-device-2", .Udid = "udid-2"}),
        [&switched](Code code, const std::string&, const Base::Value&) { switched.push_back(code); }, false);
    // Both answers are waiting now, and the release lets them go together. Neither operation can
    // have finished before the other had begun, which is the overlap that the test is about.
    ASSERT_TRUE(StepUntil([&] { return Server().Holding(guests) == 2; }, 30));
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return !first.empty() && !switched.empty(); }, 60));
    Settle();
    // Both callers are answered exactly once. The replaced login has to hear that its session
    // went, as silence would leave the game waiting.
    ASSERT_THAT(first, SizeIs(1));
    EXPECT_EQ(first[0].Code, Code::AUTH_UNKNOWN_ERROR);
    EXPECT_EQ(first[0].Message, SessionTicket::GoneMessage);
    EXPECT_THAT(switched, testing::ElementsAre(Code::AUTH_SUCCESS));
    EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf("anonymous:device-2@q9"));
    EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER), "device-2@q9");
    // The stored token and the hub's must belong together. Had the replaced login written its own
    // token last, this launch would look right and the next one would log in as the other guest.
    EXPECT_EQ(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY), Hub().RefreshToken());
    EXPECT_FALSE(SDKAuth::IsSwitchAccount);
}

TEST_F(AccountLogin, ASwitchRefusesTheSilentRefreshOnlyWhileItRuns) {
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    // Shared: a refresh that is not refused at once answers after this returns.
    const auto refreshAtOnce = [] {
        const auto refused = std::make_shared<std::optional<std::string>>();
        SDKAuth::RefreshTokenV3(Platform::Anonymous,
                                [refused](Code, const std::string& message, const Base::Value&) { *refused = message; },
                                {});
        return refused->value_or("");
    };
    const auto switchTo = [](const char* account, std::optional<Code>& answer) {
        SDKAuth::SwitchAccountV3(
            std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
                .Platform = Platform::Anonymous, .Account = account, .Password = "pw-other", .Udid = "udid-2"}),
            [&answer](Code code, const std::string&, const Base::Value&) { answer = code; }, false);
    };
    ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Device(), done, false); }).Code,
              Code::AUTH_SUCCESS);
    PassTime(1);
    // While the switch's channel login is held, the silent refresh refuses, also after a second switch was refused.
    const size_t asked = Count("/auth2/authorize/anonymous");
    Server().Inject("/auth2/authorize/anonymous", {.Stall = true});
    std::optional<Code> switched;
    switchTo("device-2@q9", switched);
    std::optional<Code> refusedSwitch;
    // Refused within the call itself, which is why its answer is checked without any stepping. The
    // refusal must not take away the mark of the first switch, which is still running.
    switchTo("device-3@q9", refusedSwitch);
    ASSERT_EQ(refusedSwitch, Code::AUTH_UNKNOWN_ERROR);
    // Nor does a login or a bind asked meanwhile end it, though both are refused at once.
    std::optional<Code> login;
    SDKAuth::InitAndLoginV3(
        Device(), [&login](Code code, const std::string&, const Base::Value&) { login = code; }, false);
    std::optional<Code> bind;
    SDKAuth::BindAccountV3(std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Phone}),
                           [&bind](Code code, const std::string&, const Base::Value&) { bind = code; });
    EXPECT_EQ(login, Code::AUTH_UNKNOWN_ERROR);
    EXPECT_EQ(bind, Code::AUTH_PHONE_LOGIN_NONE_CACHED_ERROR);
    EXPECT_TRUE(SDKAuth::IsSwitchAccount);
    // Stepped until the switch's login has arrived at the server, so the silent refresh below is
    // asked in the middle of the switch and not before it has begun its work.
    ASSERT_TRUE(StepUntil([&] { return Count("/auth2/authorize/anonymous") > asked; }, 60));
    EXPECT_EQ(refreshAtOnce(), "Not need RefreshAccessToken when SwitchAccount");
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return switched.has_value(); }, 60));
    Settle();
    EXPECT_EQ(*switched, Code::AUTH_SUCCESS);
    // Once it has answered, the session it made is renewed without the channel.
    EXPECT_FALSE(SDKAuth::IsSwitchAccount);
    const size_t channelLogins = Count("/auth2/authorize/anonymous");
    // The counterpart of the refusal above: the same call now succeeds, and with no further
    // channel login, so the session was renewed by its refresh token.
    const AuthAnswer renewed =
        AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
    EXPECT_EQ(renewed.Code, Code::AUTH_SUCCESS) << renewed.Message;
    EXPECT_EQ(Count("/auth2/authorize/anonymous"), channelLogins);
    EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf("anonymous:device-2@q9"));
}

// A switch whose channel never answers (the player left its sheet open) ends with a later login, a logout or its own
// time, so that the silent refresh is not refused for the rest of the run; its answer, should it come after all, ends
// no switch asked since.
TEST_F(AccountLogin, ASwitchWhoseChannelNeverAnswersEndsWithALaterLoginALogoutOrItsTime) {
    const auto channel = std::make_shared<HeldLoginChannel>(Platform::Line);
    Login::Proxy::Register(channel);
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    const auto answers = std::make_shared<std::vector<Code>>();
    const auto switchToLine = [answers] {
        PassTime(1);
        SDKAuth::SwitchAccountV3(
            std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Line, .Udid = "udid-2"}),
            [answers](Code code, const std::string&, const Base::Value&) { answers->push_back(code); }, false);
        Settle();
    };
    // The three ways in which a switch can end without its channel's answer. In the first, the
    // login passes an empty callback, as its outcome does not matter here.
    const struct {
        const char* Name;
        std::function<void()> End;
    } ends[] = {
        {"a later login", [] { SDKAuth::InitAndLoginV3(Device(), AuthCallBack(), false); }},
        {"a logout", [] { SDKAuth::LogOutV3(nullptr); }},
        {"its time", [] { PassTime(20); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.Name);
        answers->clear();
        PassTime(1);
        ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Device(), done, false); }).Code,
                  Code::AUTH_SUCCESS);
        switchToLine();
        // Stays ten seconds short of the limit, so the mark must still stand. One more second
        // passes below, and the case that waits for the time adds twenty: the limit minus 9, plus
        // 20, is 11 seconds beyond it.
        PassTime(SDKAuth::LongestSwitchSeconds - 10);
        ASSERT_TRUE(channel->Held) << "the channel's sheet is open";
        EXPECT_TRUE(SDKAuth::IsSwitchAccount);
        PassTime(1);
        end.End();
        Settle();
        EXPECT_FALSE(SDKAuth::IsSwitchAccount);

        // The first switch answers, failing, only once a second one runs: the second's mark stands until it answers.
        const Login::LoginCallBack late = std::exchange(channel->Held, nullptr);
        ASSERT_TRUE(late);
        switchToLine();
        late(Login::ResultCode::Error, "the sheet closed", {});
        Settle();
        // The late failure belongs to the first switch, which has already been ended. If an answer
        // simply cleared the mark, the second switch would now look finished while its sheet is
        // still open.
        EXPECT_TRUE(SDKAuth::IsSwitchAccount);
        channel->LetGo();
        // Two answers in all: the first switch's late failure and the second one's own. Even a
        // switch that was ended early still answers its caller once.
        ASSERT_TRUE(StepUntil([&] { return answers->size() == 2; }, 60));
        EXPECT_FALSE(SDKAuth::IsSwitchAccount);
        SDKAuth::LogOutV3(nullptr);
    }
}

// A switch to a channel account with no character binds it to a guest that logs in first: that login is the SDK's own
// and ends no switch, which stays one until it answers.
TEST_F(AccountLogin, ASwitchThatBindsAGuestFirstIsASwitchUntilItAnswers) {
    (void)UseChannel<FacebookChannel>();
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    SDKAuthParameterTool::SetValue(std::string("AutoBinding"), "true");
    const Base::ScopeExit noAutoBinding(
        [] { SDKAuthParameterTool::SetValue(std::string("AutoBinding"), std::nullopt); });
    // Automatic binding logs in the guest that is on record for the channel, so that record has to
    // exist before the switch is made.
    RememberChannelGuest();
    ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Device(), done, false); }).Code,
              Code::AUTH_SUCCESS);
    PassTime(1);
    const size_t guests = Count("/auth2/authorize/anonymous"), links = Count("/auth2/account_link");
    Server().Inject("/auth2/authorize/anonymous", {.Stall = true});
    std::optional<Code> switched;
    SDKAuth::SwitchAccountV3(
        std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Facebook}),
        [&switched](Code code, const std::string&, const Base::Value&) { switched = code; }, true);
    ASSERT_TRUE(StepUntil([&] { return Count("/auth2/authorize/anonymous") > guests; }, 60));
    // The guest's login is under way inside the switch at this point. It passes through the same
    // login code as a game's own login, which does end a switch, so the mark must tell the two
    // apart.
    EXPECT_TRUE(SDKAuth::IsSwitchAccount);
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return switched.has_value(); }, 60));
    EXPECT_EQ(*switched, Code::AUTH_SUCCESS);
    // One link more shows that the switch went through the binding and did not reach its success
    // by another way.
    EXPECT_EQ(Count("/auth2/account_link"), links + 1);
    EXPECT_FALSE(SDKAuth::IsSwitchAccount);
}

TEST_F(AccountLogin, ABindWithNoAccountLoggedInIsRefusedAndLeavesTheLoginOnItsWayAlone) {
    ASSERT_TRUE(StartSdk().Success);
    // A login whose channel has answered, held at its authorisation.
    Server().Inject("/auth2/authorize", {.Stall = true});
    const auto login = std::make_shared<std::optional<Code>>();
    SDKAuth::InitAndLoginV3(
        Device(), [login](Code code, const std::string&, const Base::Value&) { *login = code; }, false);
    ASSERT_TRUE(StepUntil([&] { return Count("/auth2/authorize") > 0; }, 60));
    // The login under way has made its channel request already. The bind must add none: it has to
    // be refused before it logs in the identity that was to be bound.
    const size_t channelLogins = Count("/auth2/authorize/anonymous");
    const auto bind = std::make_shared<std::optional<AuthAnswer>>();
    SDKAuth::BindAccountV3(
        std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::Anonymous, .Account = "device-bind@q9", .Password = "pw-bind", .Udid = "udid-bind"}),
        [bind](Code code, const std::string& message, const Base::Value&) {
            EXPECT_FALSE(*bind) << "Answered again: " << message;
            *bind = AuthAnswer{code, message, {}};
        });
    ASSERT_TRUE(StepUntil([&] { return bind->has_value(); }, 60));
    EXPECT_EQ((*bind)->Code, Code::AUTH_MISSING_PARAMTERS);
    EXPECT_EQ((*bind)->Message, SDKAuthImplement::NoAccountToBind);
    EXPECT_EQ(Count("/auth2/authorize/anonymous"), channelLogins);
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return login->has_value(); }, 60));
    Settle();
    EXPECT_EQ(**login, Code::AUTH_SUCCESS);
    // The channel still remembers the login that was on its way, and the next start logs it in.
    EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER), "device-1@q9");
    // No account exists for the identity, so nothing about it ever reached the account service.
    EXPECT_EQ(Accounts().AccountOf("anonymous:device-bind@q9"), "");
}

TEST_F(AccountLogin, ABindThatStopsBeforeItsLinkLeavesTheRememberedLoginThePlayers) {
    // The identity to bind logs in over the player's guest without asking which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously(false).Code, Code::AUTH_SUCCESS);
    const std::string account = Hub().AccountId();
    const auto bind = [](const std::string& identity) {
        return AskAuth([&](AuthCallBack done) {
            SDKAuth::BindAccountV3(
                std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                                                            .Account = identity,
                                                                            .Password = "pw-" + identity,
                                                                            .Udid = "udid-bind"}),
                done);
        });
    };
    struct Case {
        const char* Name;
        const char* Route;
        DevServer::Fault Fault;
        Code Told;
    };
    // The cases follow the bind through its stages: the identity's own login, the query for its
    // characters, and the link, which first fails and is then refused. At each of them the channel
    // has been asked to log in another guest, whose name must not remain.
    const Case cases[] = {
        {"the identity's own login fails",
         "/auth2/authorize/anonymous",
         {.Status = 503},
         Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_LOGIN_ERROR},
        {"the identity has characters",
         "/gateway2/characters",
         {.Reply = R"({"characters":[{"character_id":"c9"}]})"},
         Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_HAS_CHARACTERS},
        {"the link fails", "/auth2/account_link", {.Status = 503}, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR},
        {"the link is refused",
         "/auth2/account_link",
         {.Reply = R"({"error_code":"5000"})"},
         Code::AUTH_BIND_ACCOUNT_ALREADY_EXIST_PLATFORM},
    };
    for (const Case& test : cases) {
        Server().Inject(test.Route, test.Fault);
        EXPECT_EQ(bind("refused-bind@q9").Code, test.Told) << test.Name;
        // Removes a fault that the bind may have left unused, so that it cannot hit the next case
        // at an earlier stage.
        Server().ClearFaults();
        // The next start still logs in as the player: the identity that was not linked is not remembered.
        EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER), "device-1@q9") << test.Name;
        EXPECT_EQ(Login::Stored::LoadSecret(AMLoginProxy::PREFS_LAST_KEY_TOKEN), "pw-device-1") << test.Name;
    }
    // The identity did log in by itself in some of the cases and so has an account of its own,
    // which must not be the player's.
    EXPECT_NE(Accounts().AccountOf("anonymous:refused-bind@q9"), account);

    // Once linked, the bound identity logs in to the player's account, and is remembered.
    ASSERT_EQ(bind("linked-bind@q9").Code, Code::AUTH_SUCCESS);
    EXPECT_EQ(Accounts().AccountOf("anonymous:linked-bind@q9"), account);
    // After a successful link the remembered name does change. The expected password comes from
    // the helper, which puts "pw-" before the whole name.
    EXPECT_EQ(Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER), "linked-bind@q9");
    EXPECT_EQ(Login::Stored::LoadSecret(AMLoginProxy::PREFS_LAST_KEY_TOKEN), "pw-linked-bind@q9");
}

TEST_F(AccountLogin, OfTwoOverlappingCharacterLoginsTheLaterWinsAndTheEarliersAnswerWritesNothing) {
    ASSERT_TRUE(StartSdk().Success);
    // Derives both tokens from one word: "later-token" gives the id token "later-token-id". The
    // checks at the end can thus tell for each of the two whose answer was written.
    const auto reply = [](const std::string& token) {
        return R"({"jwt":")" + token + R"(","id_token":")" + token + R"(-id"})";
    };
    struct Case {
        const char* Name;
        /// What the later character's authorisation meets: answered at once, or held beside the earlier one.
        DevServer::Fault Later;
    };
    const Case cases[] = {
        {"the earlier answers after the later", {.Reply = reply("later-token")}},
        {"both answer together", {.Stall = true, .Reply = reply("later-token")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
        (void)LogInWithCharacter();
        PassTime(1);
        auto earlier = std::make_shared<SDKCharacterInfo>(Hub().CharacterInfo());
        auto later = std::make_shared<SDKCharacterInfo>(*earlier);
        // The id must differ, so that the hub's character shows which of the two logins won.
        later->CharacterId = earlier->CharacterId + "-later";
        const size_t asked = Count("*/authorize/character");
        // The faults are handed out in the order of arrival: the first request gets the held reply
        // and the second one the case's own. The waits between the calls make sure that the
        // earlier login arrives first.
        Server().Inject("*/authorize/character", {.Stall = true, .Reply = reply("earlier-token")});
        Server().Inject("*/authorize/character", test.Later);
        std::vector<std::optional<AuthAnswer>> answers(2);
        const auto ask = [&answers](size_t which, std::shared_ptr<SDKCharacterInfo> info) {
            SDKAuth::SetCharacterInfo(std::move(info),
                                      [&answers, which](Code code, const std::string& message, const Base::Value&) {
                                          EXPECT_FALSE(answers[which]) << "Answered again: " << message;
                                          answers[which] = AuthAnswer{code, message, {}};
                                      });
        };
        ask(0, earlier);
        ASSERT_TRUE(StepUntil([&] { return Count("*/authorize/character") > asked; }, 60));
        ask(1, later);
        ASSERT_TRUE(StepUntil([&] { return Count("*/authorize/character") > asked + 1; }, 60));
        Server().Release();
        ASSERT_TRUE(StepUntil([&] { return answers[0] && answers[1]; }, 60));
        Settle();
        EXPECT_EQ(answers[1]->Code, Code::AUTH_SET_CHARACTER_SUCCESS) << answers[1]->Message;
        // The earlier login still has to be answered, with something other than success. Which
        // code it gets is left open.
        EXPECT_NE(answers[0]->Code, Code::AUTH_SET_CHARACTER_SUCCESS);
        EXPECT_EQ(Hub().CharacterInfo().CharacterId, later->CharacterId);
        EXPECT_EQ(GlobalUtil::CharacterJwtToken(), "later-token");
        EXPECT_EQ(Hub().CharacterIdToken(), "later-token-id");
    }
}

TEST_F(AccountLogin, BothTokensRotateEveryHalfHourUnlessTheRefreshFails) {
    ASSERT_TRUE(StartSdk().Success);
    (void)LogInWithCharacter();
    const std::string accountToken = Hub().AccountToken();
    const std::string characterToken = Hub().GateWayResultInfo().character_jwt_token;
    // Ends ten seconds short of the half hour, so the token must still be the old one. The next 15
    // seconds bring the total to 1805, just past it.
    PassTime(1790);
    EXPECT_EQ(Hub().AccountToken(), accountToken);
    PassTime(15);
    EXPECT_NE(Hub().AccountToken(), accountToken);
    EXPECT_NE(Hub().GateWayResultInfo().character_jwt_token, characterToken);
    EXPECT_EQ(GlobalUtil::CharacterJwtToken(), Hub().GateWayResultInfo().character_jwt_token);

    // A refused renewal, and a character reply without a token, each leave the tokens they would replace.
    const std::string renewedAccount = Hub().AccountToken();
    const std::string renewedCharacter = Hub().GateWayResultInfo().character_jwt_token;
    // From here on the character's authorisation is refused while the account's refresh still
    // works. One token rotates and the other stays, so the two renewals do not depend on each
    // other's success.
    Server().Serve("*/authorize/character", Response::Json(R"({"error_code":5003,"error_msg":"later"})"));
    PassTime(1800);
    EXPECT_NE(Hub().AccountToken(), renewedAccount);
    EXPECT_EQ(Hub().GateWayResultInfo().character_jwt_token, renewedCharacter);
    const std::string lastAccount = Hub().AccountToken();
    // Now the account's refresh fails as well. The token in use must survive that, as dropping it
    // would end a session which is otherwise still in place.
    Server().Serve("/auth2/refresh/token", Response::Json(R"({"error_code":1,"error_msg":"no"})", 500));
    PassTime(1800);
    EXPECT_EQ(Hub().AccountToken(), lastAccount);
}

TEST_F(AccountLogin, LogoutEmptiesEveryTokenAndStopsTheBeat) {
    ASSERT_TRUE(StartSdk().Success);
    (void)LogInWithCharacter();
    int stopped = 0;
    // Replaced before the logout in order to count the call. The handler reports true, since the
    // count is above zero whenever it runs.
    Replace(AccountSteps::StopCheckTimer, [&] { return ++stopped > 0; });
    const AuthAnswer answer = AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
    EXPECT_EQ(answer.Code, Code::AUTH_SUCCESS);
    // The four tokens are joined, and the sum is empty only if each of them is.
    EXPECT_EQ(Hub().AccountToken() + Hub().RefreshToken() + Hub().GateWayResultInfo().character_jwt_token +
                  GlobalUtil::CharacterJwtToken(),
              "");
    EXPECT_EQ(SDKAuth::AuthResultInfo, nullptr);
    EXPECT_EQ(stopped, 1);
    const auto anonymous = Login::Proxy::P(Platform::Anonymous);
    EXPECT_EQ(anonymous->Token() + anonymous->UserId(), "");
    // The entry is expected to be present and empty. A missing one would read as "?" and fail, so
    // this tells overwritten from absent.
    EXPECT_EQ(Engine::ProtectedStorage::GetString(AMLoginProxy::PREFS_LAST_KEY_TOKEN).value_or("?"), "");

    const size_t sent = Count("/gateway2/*") + Count("/auth2/*");
    // Long enough for the beats and the half-hourly renewals. An unchanged count shows that no
    // timer outlived the logout.
    PassTime(1830);
    EXPECT_EQ(Count("/gateway2/*") + Count("/auth2/*"), sent);
}

TEST_F(AccountLogin, EveryBadAuthorisationReplyAnswersOnceWithItsCode) {
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously().Code, Code::AUTH_EMPTY_CHARACTER);
    int synced = 0;
    // Counts the calls of the step that follows a successful authorisation. Put in after the good
    // login, it would see the first call made for a bad reply.
    Replace(AccountSteps::OnAuthSuccess, [&](Platform) { ++synced; });
    struct Case {
        Response Reply;
        Code Expected;
    };
    // An error code is sorted only when it comes in a reply with a good status: 9011 with status
    // 200 is told as a ban, while 9006 with status 403 is an unknown error like any other failed
    // request.
    const Case cases[] = {
        {Response::Text("<html>Bad gateway</html>", 502), Code::AUTH_UNKNOWN_ERROR},
        {Response::Json("", 200), Code::AUTH_UNKNOWN_ERROR},
        {Response::Text("not json", 200), Code::AUTH_UNKNOWN_ERROR},
        {Response::Json(R"({"jwt":5,"account_id_str":[]})", 200), Code::AUTH_UNKNOWN_ERROR},
        {Response::Json(R"({"error_code":9011,"error_msg":"banned"})", 200), Code::AUTH_ACCOUNT_BANNED_ERROR},
        {Response::Json(R"({"error_code":9006,"error_msg":"banned"})", 403), Code::AUTH_UNKNOWN_ERROR},
    };
    for (const Case& bad : cases) {
        // Serves the reply for all requests from now on, where an injected fault would be used up
        // by the first of them and leave the second attempt with a good answer.
        Server().Serve("/auth2/authorize", bad.Reply);
        // The silent refresh fails first; the channel login then meets the same reply.
        const AuthAnswer answer = AskAuth(
            [](AuthCallBack done) { SDKAuthImplement::Instance().LoginV3(Platform::Anonymous, done, {}, true); });
        EXPECT_EQ(answer.Code, bad.Expected) << bad.Reply.Body;
    }
    // A reply that authorised nothing must not reach the account sync.
    EXPECT_EQ(synced, 0);
}

TEST_F(AccountLogin, LoginErrorsAreSortedByThisAttemptsReplyOnly) {
    struct Case {
        Platform Platform;
        std::string Reply;
        Code Expected;
    };
    // The same code can mean different things by platform: 5006 is a wrong password for Email, but
    // unknown for Facebook. The code may come as a number or as text, as the two password cases
    // for Email and Phone show, and an empty reply is sorted as unknown.
    const Case cases[] = {
        {Platform::Facebook, R"({"error_code":9006})", Code::AUTH_DEVICE_BANNED_ERROR},
        {Platform::Email, R"({"error_code":5006})", Code::AUTH_MAILBOX_LOGIN_PASSWORD_INVALID},
        {Platform::Phone, R"({"error_code":"5005"})", Code::AUTH_PHONE_LOGIN_PASSWORD_INVALID},
        {Platform::OneClickLogin, R"({"error_code":6014})", Code::AUTH_ONE_CLICK_LOGIN_PASSWORD_INVALID},
        {Platform::Facebook, R"({"error_code":5006})", Code::AUTH_UNKNOWN_ERROR},
        {Platform::Phone, "", Code::AUTH_UNKNOWN_ERROR},
    };
    // An earlier reply's ban must not decide a later transport failure.
    SDKAuth::SetAuthAccountInfo(R"({"error_code":9011})");
    for (const Case& c : cases) {
        const AuthAnswer answer = AskAuth([&](AuthCallBack done) {
            SDKAuthImplement::Instance().RespondsLoginError(c.Platform, "refused", c.Reply, done);
        });
        EXPECT_EQ(answer.Code, c.Expected) << c.Reply;
    }
}

TEST_F(AccountLogin, ACharacterRefusalIsSortedByTheServersErrorAndANullRecordIsRefused) {
    EnableLogs();
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously().Code, Code::AUTH_EMPTY_CHARACTER);
    // A missing record is refused with a message of the client's own, so the check does not depend
    // on what the server would say.
    const AuthAnswer empty = AskAuth([](AuthCallBack done) { SDKAuth::SetCharacterInfo(nullptr, done); });
    EXPECT_EQ(empty.Code, Code::AUTH_SET_CHARACTER_ERROR);
    EXPECT_EQ(empty.Message, "NYX SDK Error: SetCharacterInfo character is empty!");

    struct Case {
        std::string Reply;
        Code Expected;
        std::string MessagePart;
    };
    // A ban is recognised by a numeric 5003. The same digits as text give the general error, and
    // so does an empty token in an otherwise good reply. For a character of another account, the
    // message also names both ids, which is what the third field looks for.
    const Case cases[] = {
        {R"({"error_code":5003,"error_msg":"character is forbidden"})", Code::AUTH_CHARACTER_BANNED_ERROR, ""},
        {R"({"error_code":"5003","error_msg":"character is forbidden"})", Code::AUTH_SET_CHARACTER_ERROR, ""},
        {R"({"error_code":5000,"error_msg":"character id is not belongs to account id in access token"})",
         Code::AUTH_SET_CHARACTER_ERROR, " CharacterId:77 accountId:" + Hub().AccountId()},
        {R"({"jwt":""})", Code::AUTH_SET_CHARACTER_ERROR, ""},
    };
    for (const Case& c : cases) {
        // The status is chosen from the reply: one that begins with a token is sent as a success
        // with 200, and the error replies with 400.
        Server().Serve("*/authorize/character", Response::Json(c.Reply, c.Reply.starts_with(R"({"jwt")") ? 200 : 400));
        const AuthAnswer answer = AskAuth([](AuthCallBack done) {
            SDKAuth::SetCharacterInfo(std::make_shared<SDKCharacterInfo>(SDKCharacterInfo{.CharacterId = "77"}), done);
        });
        EXPECT_EQ(answer.Code, c.Expected) << c.Reply;
        EXPECT_THAT(answer.Message, HasSubstr(c.MessagePart));
    }
    // Only the text "5003" was a code that could not be read; a reply without a code is no such case.
    EXPECT_EQ(std::ranges::count_if(LogEntries(),
                                    [](const auto& entry) {
                                        return entry.Message.starts_with(
                                            "Exception parse fail do character authorize.e=");
                                    }),
              1);
}

TEST_F(AccountLogin, ALinkReplyThatSaysNoIsAFailedBind) {
    struct Case {
        std::string Reply;
        Code Expected;
    };
    // A member that is neither false nor zero counts as a yes, so the text "yes" succeeds, while
    // the text "FALSE" is a no in any case of its letters. An error code without the member takes
    // precedence over the general failure, and a reply that is not an object is a failed bind.
    const Case cases[] = {
        {R"({"success":true})", Code::AUTH_SUCCESS},
        {R"({"success":"yes"})", Code::AUTH_SUCCESS},
        {R"({"success":false})", Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR},
        {R"({"success":"FALSE"})", Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR},
        {R"({"success":0})", Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR},
        // A number that could not be read says neither yes nor no.
        {R"({"success":1e999})", Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR},
        {R"({"success":12px})", Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR},
        {R"({"error_code":5000})", Code::AUTH_BIND_ACCOUNT_ALREADY_EXIST_PLATFORM},
        {"[]", Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR},
    };
    for (const Case& c : cases) {
        // Hands the reply text straight to the sorting function, so these cases need neither a
        // started SDK nor a server.
        const AuthAnswer answer =
            AskAuth([&](AuthCallBack done) { SDKAuthImplement::RespondsBindAccountResult(c.Reply, done); });
        EXPECT_EQ(answer.Code, c.Expected) << c.Reply;
    }
}

TEST_F(AccountLogin, AMemberOfAnUnexpectedKindStillGetsOneAnswer) {
    // An object where a flag or a code was expected is read as its text, as any other value is.
    EXPECT_EQ(AskAuth([](AuthCallBack done) {
                  SDKAuthImplement::RespondsBindAccountResult(R"({"success":{"ok":1}})", done);
              }).Code,
              Code::AUTH_SUCCESS);
    EXPECT_EQ(AskAuth([](AuthCallBack done) {
                  SDKAuthImplement::RespondsBindAccountResult(R"({"success":[],"error_code":{"a":1}})", done);
              }).Code,
              Code::AUTH_SUCCESS);

    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously().Code, Code::AUTH_EMPTY_CHARACTER);
    Server().Serve("/auth2/account/refresh/token/all/revoke",
                   Response::Json(R"({"success":false,"error_code":{"code":6018}})"));
    const AuthAnswer revoked = AskAuth([](AuthCallBack done) { SDKAuth::RevokeAccountRefreshToken(done); });
    EXPECT_EQ(revoked.Code, Code::AUTH_UNKNOWN_ERROR);
    // The message shows the whole object as it was sent, so an unexpected kind of code is passed
    // on to the caller instead of being lost.
    EXPECT_EQ(revoked.Message, R"(errorCode:{"code":6018})");

    // A refused refresh whose code is a list is no revocation: the channel logs in again.
    Server().Serve("/auth2/authorize", Response::Json(R"({"error_code":[6018],"error_msg":"odd"})"));
    const size_t authorisations = Count("/auth2/authorize");
    const AuthAnswer refreshed =
        AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
    EXPECT_EQ(refreshed.Code, Code::AUTH_UNKNOWN_ERROR);
    // Two requests: the refresh that was refused and the authorisation after the channel's login.
    // A code taken for a revocation would have ended the session after the first.
    EXPECT_EQ(Count("/auth2/authorize"), authorisations + 2);
}

TEST_F(AccountLogin, TheMainlandChannelAuthorisesAsThePlatformItLoggedInWith) {
    EnableLogs();
    (void)UseChannel<MainlandChannel>();
    ASSERT_TRUE(StartSdk().Success);
    // These two scripted results make the channel report that its sheet offered Phone, and the
    // platform of the login is taken from them.
    Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", "internal");
    Simulated::ScriptResult(Simulated::ChannelSdkClass, "getLoginExtraInfo", R"({"login_type":"Phone"})");
    SDKAuthImplement& engine = SDKAuthImplement::Instance();
    const auto android = std::make_shared<SDKAuthInitparameter>(
        SDKAuthInitparameter{.Platform = Platform::Android, .Udid = "udid-mainland"});
    // Starts a new table with the Android record as its single entry, so that a record found under
    // Phone later must have been added by the login.
    engine.mInitializeed.emplace().Set(Platform::Android, android);

    const std::pair<const char*, std::function<void(AuthCallBack)>> roads[] = {
        {"login ccn platform: Phone",
         [](AuthCallBack done) { SDKAuthImplement::Instance().LoginV3(Platform::Android, done, {}, false); }},
        {"refreshAccessToken ccn platform: Phone",
         [](AuthCallBack done) { SDKAuthImplement::Instance().RefreshTokenV3(Platform::Android, done, {}); }},
    };
    for (const auto& [line, road] : roads) {
        // Removed before each road, as the first one leaves the entry behind and the second would
        // then pass without adding it.
        engine.mInitializeed->Remove(Platform::Phone);
        (void)AskAuth(road);
        EXPECT_TRUE(Logged(line)) << line;
        // The channel's record now also stands for the platform it logged in with, and the account is that one's.
        const auto* phone = engine.mInitializeed->Find(Platform::Phone);
        ASSERT_TRUE(phone) << line;
        // Compares the pointers: the Phone entry must be the same object as the Android one, not a
        // copy, so that later changes to either are seen under both.
        EXPECT_EQ(*phone, android);
        EXPECT_EQ(Last("/auth2/authorize").Field("user"), "phone:13800138000") << line;
        // The mapping serves the authorisation alone. The channel that is logged in stays Android,
        // even though the account is Phone's.
        EXPECT_EQ(engine.CurrentCcnPlatform, Platform::Android);
    }
}

TEST_F(AccountLogin, BindingAnotherDevicesAccountLinksItsIdentityToThisAccount) {
    (void)UseChannel<FacebookChannel>();
    ASSERT_TRUE(StartSdk().Success);
    const AuthAnswer login = AskAuth([](AuthCallBack done) {
        SDKAuth::InitAndLoginV3(
            std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Facebook, .Udid = "u1"}),
            done, false);
    });
    ASSERT_EQ(login.Code, Code::AUTH_SUCCESS) << login.Message;
    const std::string account = Accounts().AccountOf("facebook:123");
    const std::string token = Hub().AccountToken();
    ASSERT_FALSE(account.empty());

    const auto other = std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
        .Platform = Platform::Anonymous, .Account = "device-2@q9", .Password = "pw-device-2", .Udid = "udid-2"});
    const AuthAnswer bound = AskAuth([&](AuthCallBack done) { SDKAuth::BindAccountV3(other, done); });
    ASSERT_EQ(bound.Code, Code::AUTH_SUCCESS) << bound.Message;
    EXPECT_EQ(bound.Message, "BIND_SUCCESS!");

    // The device identity was authorised on its own, found without characters, and linked under this account's token.
    const DevServer::Request characters = Last("/gateway2/characters");
    // The query ran under the identity's own token, and so it tells whether that identity has
    // characters. Under the player's token it would have described the wrong account.
    EXPECT_NE(characters.Header("Authorization"), "Bearer " + token);
    const DevServer::Request link = Last("/auth2/account_link");
    EXPECT_EQ(link.Field("user"), "anonymous:device-2@q9");
    EXPECT_EQ(link.Field("password"), "pw-device-2");
    // The link is signed with the player's token, although another identity was authorised just
    // before it. This decides which account the identity is added to.
    EXPECT_EQ(link.Header("Authorization"), "Bearer " + token);
    EXPECT_EQ(Accounts().AccountOf("anonymous:device-2@q9"), account);
    EXPECT_EQ(Hub().AccountToken(), token);

    const AuthAnswer found = AskAuth([](AuthCallBack done) { SDKAuth::FindAccount(done); });
    EXPECT_EQ(found.Code, Code::AUTH_SUCCESS) << found.Message;
    std::vector<ChannelAccount> accounts;
    // Reads the list as a typed object. Anything else the callback may bring leaves the vector
    // empty, and the loop below then runs out and the size check fails.
    SDKAuth::AccountFind([&](Code, const std::string&, const Base::Value& data) {
        if (const auto* list = data.ObjectAs<std::vector<ChannelAccount>>()) {
            accounts = *list;
        }
    });
    for (int drain = 0; drain < 100 && accounts.empty(); ++drain) {
        Settle();
    }
    ASSERT_THAT(accounts, SizeIs(2));
    EXPECT_EQ(accounts[0].UserType, Platform::Facebook);
    EXPECT_EQ(accounts[0].UserName, "123");
    EXPECT_EQ(accounts[1].UserType, Platform::Anonymous);
    EXPECT_EQ(accounts[1].UserName, "device-2@q9");
}

TEST_F(AccountLogin, OnlyAChannelsErrorFailsItsUserProfile) {
    const auto channel = UseChannel<FacebookChannel>();
    // A cancelled profile is passed on as a success, and just an error becomes a failure. Message
    // and data are handed through unchanged in all three cases.
    const std::pair<Login::ResultCode, Code> cases[] = {{Login::ResultCode::OK, Code::AUTH_SUCCESS},
                                                        {Login::ResultCode::Cancel, Code::AUTH_SUCCESS},
                                                        {Login::ResultCode::Error, Code::AUTH_UNKNOWN_ERROR}};
    for (const auto& [reported, expected] : cases) {
        channel->ProfileAnswer = reported;
        const AuthAnswer answer =
            AskAuth([](AuthCallBack done) { SDKAuth::GetChannelUserInfo(Platform::Facebook, done, {}); });
        EXPECT_EQ(answer.Code, expected);
        EXPECT_EQ(answer.Message, "profile");
        EXPECT_EQ(answer.Data, R"({"name":"Ann"})");
    }
}

TEST_F(AccountLogin, MailCodesAndTheEmulatorWhitelistAreTheAccountServicesAnswers) {
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(LogInAnonymously(false).Code, Code::AUTH_SUCCESS);
    const std::string mail = "player@example.com";
    ASSERT_EQ(AskAuth([&](AuthCallBack done) { SDKAuth::GetMailboxCode(mail, done); }).Code, Code::AUTH_SUCCESS);
    const std::string code = Accounts().MailedCode(mail);
    ASSERT_THAT(code, SizeIs(6));
    // Changes the last digit so that the code is certain to be wrong: "123450" becomes "123451",
    // and "123457" becomes "123450".
    const std::string wrong = code.substr(0, 5) + (code[5] == '0' ? "1" : "0");
    const auto verify = [&](const std::string& typed) {
        return AskAuth([&](AuthCallBack done) { SDKAuthImplement::Instance().VerifyMailboxCode(mail, typed, done); });
    };
    EXPECT_THAT(verify(wrong).Data, HasSubstr("5006"));
    EXPECT_THAT(verify(code).Data, HasSubstr(R"("email_password":")"));
    EXPECT_THAT(verify(code).Data, HasSubstr("5006")) << "A code is good for one check.";
    // Starts at 1 because one code was mailed above. The loop uses up the rest of the allowance,
    // so that the request after it is the first one over the limit.
    for (int more = 1; more < DevServer::AccountSettings().CodesPerMail; ++more) {
        (void)AskAuth([&](AuthCallBack done) { SDKAuth::GetMailboxCode(mail, done); });
    }
    const AuthAnswer refused = AskAuth([&](AuthCallBack done) { SDKAuth::GetMailboxCode(mail, done); });
    EXPECT_EQ(refused.Code, Code::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT);
    EXPECT_EQ(Last("/auth2/email/verification/code").Field("email"), mail);

    std::vector<EmulatorWhitelistCheckResult> checked;
    // Can be called repeatedly: each call waits until the list has grown by one, so the results
    // stand in the order in which they were asked.
    const auto check = [&] {
        const size_t before = checked.size();
        SDKAuth::CheckEmulatorWhitelist([&](Code result, const std::string& message, const auto& data) {
            EXPECT_EQ(result, Code::AUTH_SUCCESS) << message;
            checked.push_back(data);
        });
        for (int drain = 0; drain < 100 && checked.size() == before; ++drain) {
            Settle();
        }
    };
    check();
    Accounts().AllowEmulator(Hub().AccountId(), "device");
    check();
    ASSERT_THAT(checked, SizeIs(2));
    EXPECT_FALSE(checked[0].Hit);
    EXPECT_TRUE(checked[1].Hit);
    EXPECT_EQ(checked[1].HitType, "device");
}

TEST_F(AccountLogin, TheMinorProtectionCheckIsAskedAgainOnlyAfterADialogAnswered) {
    (void)UseChannel<FacebookChannel>();
    SDKAuthParameterTool::SetValue("CheckAntiAddiction", "TRUE");
    ASSERT_TRUE(StartSdk().Success);
    struct Case {
        // The check's answers in order, each made of the success flag, the code and the message.
        // How many there are is also how often the check is expected to be asked.
        std::vector<std::tuple<bool, int, std::string>> Answers;
        Code Expected;
    };
    const Case cases[] = {
        {{{true, 2000, "ok"}}, Code::AUTH_SUCCESS},
        {{{true, 2001, "AddictionInfo null.Check if init and login succeed?"}}, Code::AUTH_UNKNOWN_ERROR},
        {{{false, 2009, "Exception show"}}, Code::AUTH_UNKNOWN_ERROR},
        {{{true, 2002, "dialog closed"}, {true, 2000, "ok"}}, Code::AUTH_SUCCESS},
    };
    for (const Case& c : cases) {
        size_t asked = 0;
        Replace(AccountSteps::CheckAuthedAntiAddiction, [&](OnNyxFinish<Base::Value> done) {
            // The index stops at the last answer, so an unexpected extra question gets a valid
            // reply and shows up in the count instead of going past the end. In the last case the
            // questions get 2002 and then 2000, and the count ends at 2, the size of the list.
            const auto& [succeeded, code, message] = c.Answers.at(std::min(asked++, c.Answers.size() - 1));
            done(succeeded, code, message, {});
        });
        // Puts a short time between the logins of successive cases, since logins that follow each
        // other too quickly are throttled.
        StepFor(0.5);
        const AuthAnswer answer = AskAuth([](AuthCallBack done) {
            SDKAuth::InitAndLoginV3(std::make_shared<SDKAuthInitparameter>(
                                        SDKAuthInitparameter{.Platform = Platform::Facebook, .Udid = "udid-1"}),
                                    done, true);
        });
        EXPECT_EQ(answer.Code, c.Expected) << answer.Message;
        EXPECT_EQ(asked, c.Answers.size());
    }
    // Looks at the first authorisation, which belongs to the first case's login and so was made
    // through the channel and not by renewing a stored session.
    EXPECT_EQ(Server().Requests("/auth2/authorize").front().Field("user"), "facebook:123");
}

TEST_F(AccountLogin, ALoginWhoseChannelStartsAfterItsSessionHasGoneLogsNobodyIn) {
    const auto channel = UseChannel<SlowStartChannel>();
    ASSERT_TRUE(StartSdk().Success);
    // Hides the enum of the same name outside the test, which has other values.
    enum class Meanwhile { Nothing, Logout, GuestLogin };
    for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::Logout, Meanwhile::GuestLogin}) {
        SCOPED_TRACE(meanwhile == Meanwhile::Nothing  ? "nothing meanwhile"
                     : meanwhile == Meanwhile::Logout ? "a logout while the channel starts"
                                                      : "a guest login while the channel starts");
        (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
        StepFor(0.5);
        channel->Started = nullptr;
        std::optional<AuthAnswer> answer;
        const auto param =
            std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Line, .Udid = "u1"});
        SDKAuth::InitAndLoginV3(
            param,
            [&answer](Code code, const std::string& message, const Base::Value&) {
                answer = AuthAnswer{code, message, ""};
            },
            true);
        // The channel has been asked to start, and the login can go no further until Started is
        // called. Nothing has been sent to the account service for it.
        ASSERT_TRUE(channel->Started);
        if (meanwhile == Meanwhile::Logout) {
            SDKAuth::LogOutV3(nullptr);
        } else if (meanwhile == Meanwhile::GuestLogin) {
            // An ordinary settled login is possible here because it is the channel that waits, not
            // a request at the server.
            ASSERT_EQ(LogInAnonymously(false).Code, Code::AUTH_SUCCESS);
        }
        const std::string session = Hub().AccountId();
        const size_t authorisations = Count("/auth2/authorize");
        channel->Started(Login::ResultCode::OK, "", {});
        ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }, 30));
        Settle();
        const bool gone = meanwhile != Meanwhile::Nothing;
        EXPECT_EQ(answer->Code, gone ? Code::AUTH_UNKNOWN_ERROR : Code::AUTH_EMPTY_CHARACTER) << answer->Message;
        EXPECT_EQ(answer->Message == SessionTicket::GoneMessage, gone);
        // With nothing in between, the channel's user 456 is logged in. Otherwise the account must
        // be the one noted before the start was answered, which is empty after a logout.
        EXPECT_EQ(Hub().AccountId(), gone ? session : Accounts().AccountOf("line:456"));
        EXPECT_EQ(Count("/auth2/authorize") > authorisations, !gone);
        // The start itself writes no session and is kept: the channel's next login needs no start again.
        EXPECT_TRUE(param->InitSuccess);
        EXPECT_EQ(SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::Line), param);
    }
}

TEST_F(AccountLogin, AChannelsOwnLoginAnsweredAfterItsSessionHasGoneLogsNobodyIn) {
    const Platform platforms[] = {
        Platform::Facebook, Platform::GooglePlayGames, Platform::GooglePlusV3, Platform::HuaweiHms,
        Platform::Line,     Platform::Discord,         Platform::Twitter};
    // Keeps each channel at hand by its platform, since the registry was given the same object and
    // the test has to let its login go later.
    std::map<Platform, std::shared_ptr<HeldLoginChannel>> channels;
    for (const Platform platform : platforms) {
        channels[platform] = std::make_shared<HeldLoginChannel>(platform);
        Login::Proxy::Register(channels[platform]);
    }
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    // A guest's login; over a session, a switch, so that the stored session is not renewed instead.
    const auto guest = [](int device) {
        StepFor(1);
        const std::string name = "device-" + std::to_string(device);
        const auto param =
            std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                                                        .Account = name + "@q9",
                                                                        .Password = "pw-" + name,
                                                                        .Udid = "udid-" + std::to_string(device)});
        // With an account in place the guest has to come in as a switch. With none there is
        // nothing to switch from, and a plain login is made.
        const bool over = !Hub().AccountId().empty();
        const AuthAnswer answer = AskAuth([&](AuthCallBack done) {
            over ? SDKAuth::SwitchAccountV3(param, done, false) : SDKAuth::InitAndLoginV3(param, done, false);
        });
        ASSERT_EQ(answer.Code, Code::AUTH_SUCCESS) << answer.Message;
    };
    struct Case {
        const char* Name;
        std::function<void()> Before;
        std::function<void()> Meanwhile;
        /// The guest whose session stands after the answer; none for a logout, the channel's own for the control.
        std::optional<int> Stands;
    };
    const Case cases[] = {
        {"nothing meanwhile", [] {}, [] {}, std::nullopt},
        {"a guest login meanwhile", [] {}, [&guest] { guest(1); }, 1},
        {"a logout meanwhile", [&guest] { guest(1); }, [] { SDKAuth::LogOutV3(nullptr); }, 0},
        {"another account's login meanwhile", [&guest] { guest(1); }, [&guest] { guest(2); }, 2},
    };
    for (const Platform platform : platforms) {
        for (const Case& test : cases) {
            SCOPED_TRACE(Reflect::EnumName(platform) + ", " + test.Name);
            (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
            test.Before();
            StepFor(1);
            std::optional<AuthAnswer> answer;
            SDKAuth::InitAndLoginV3(
                std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = platform, .Udid = "u1"}),
                [&answer](Code code, const std::string& message, const Base::Value&) {
                    EXPECT_FALSE(answer) << "Answered again: " << message;
                    answer = AuthAnswer{code, message, ""};
                },
                false);
            ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(channels[platform]->Held); }, 30));
            test.Meanwhile();
            // Account, token and request count are all taken after the event and before the
            // channel answers, so each difference found later was made by the late answer.
            const std::string session = Hub().AccountId();
            const std::string token = Hub().AccountToken();
            const size_t authorisations = Count("/auth2/authorize");
            channels[platform]->LetGo();
            ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }, 30));
            Settle();
            if (!test.Stands) {
                EXPECT_EQ(answer->Code, Code::AUTH_SUCCESS) << answer->Message;
                // The account service names a channel account by its platform in lower case, so
                // Facebook's user is looked up as "facebook:777".
                EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf(Base::ToLower(Reflect::EnumName(platform)) + ":777"));
                continue;
            }
            // Dropped: nothing is sent for it, and the session that came meanwhile stays as it was.
            EXPECT_EQ(answer->Code, Code::AUTH_UNKNOWN_ERROR);
            EXPECT_EQ(answer->Message, SessionTicket::GoneMessage);
            EXPECT_EQ(Count("/auth2/authorize"), authorisations);
            EXPECT_EQ(Hub().AccountId(), session);
            EXPECT_EQ(Hub().AccountToken(), token);
            EXPECT_EQ(session, *test.Stands == 0
                                   ? ""
                                   : Accounts().AccountOf("anonymous:device-" + std::to_string(*test.Stands) + "@q9"));
        }
    }
}

TEST_F(AccountLogin, AMinorProtectionPassGivenAfterALogoutIsNoLogin) {
    (void)UseChannel<FacebookChannel>();
    SDKAuthParameterTool::SetValue("CheckAntiAddiction", "TRUE");
    ASSERT_TRUE(StartSdk().Success);
    for (const bool logout : {false, true}) {
        SCOPED_TRACE(logout ? "a logout while the player answers the dialog" : "nothing meanwhile");
        OnNyxFinish<Base::Value> pass;
        // The check's callback is kept instead of being answered, which stands for a dialog that
        // is still open. The login has been authorised by then and waits for the pass alone.
        Replace(AccountSteps::CheckAuthedAntiAddiction, [&pass](OnNyxFinish<Base::Value> done) { pass = done; });
        StepFor(0.5);
        std::optional<AuthAnswer> answer;
        SDKAuth::InitAndLoginV3(
            std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Facebook, .Udid = "u1"}),
            [&answer](Code code, const std::string& message, const Base::Value&) {
                answer = AuthAnswer{code, message, ""};
            },
            true);
        ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(pass); }, 60));
        if (logout) {
            SDKAuth::LogOutV3(nullptr);
        }
        pass(true, 2000, "ok", {});
        ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }, 10));
        EXPECT_EQ(answer->Code, logout ? Code::AUTH_UNKNOWN_ERROR : Code::AUTH_SUCCESS) << answer->Message;
        EXPECT_EQ(answer->Message == SessionTicket::GoneMessage, logout);
        // Without a logout the account is still there after the pass. With one it must stay empty:
        // the pass may not bring back the session that was waiting for it.
        EXPECT_EQ(Hub().AccountId().empty(), logout);
        (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
    }
}

TEST_F(AccountLogin, TheRecordFormReadsThisLoginsAuthorisationReply) {
    ASSERT_TRUE(StartSdk().Success);
    (void)LogInWithCharacter();
    StepFor(0.5);
    // The stored session is renewed: the record is the renewal's, not the character list that the query answered.
    const auto listener = std::make_shared<AccountListener>();
    // This overload reports to an object with a typed record instead of a callback with a code.
    // The record must agree with the token and the account that the hub holds after the renewal.
    SDKAuth::InitAndLoginV3(Device(), listener, true);
    for (int drain = 0; drain < 200 && listener->Answers == 0; ++drain) {
        Settle();
    }
    ASSERT_EQ(listener->Answers, 1);
    ASSERT_TRUE(listener->Model) << listener->Failure;
    EXPECT_EQ(listener->Model->Jwt, Hub().AccountToken());
    EXPECT_EQ(listener->Model->AccountIdStr, Hub().AccountId());
}

/// Whether the text holds the secret. A mailed code is a few digits, which any millisecond time may hold by chance: it
/// counts only as a number of its own.
bool Holds(std::string_view text, std::string_view secret) {
    // Only a secret made of digits alone needs the stricter match below; any other text is long
    // and odd enough to count wherever it appears.
    const bool number = std::ranges::all_of(secret, Base::IsAsciiDigit);
    // Goes on one character after each hit rather than after its end, so that a rejected hit does
    // not hide one that overlaps it.
    for (size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1)) {
        const size_t end = at + secret.size();
        // A number must not touch another digit on either side. The code 123456 is not found in
        // "1712345678", where a 7 stands on both sides, but it is found in "code=123456," and at
        // the very start or end of the text.
        if (!number || ((at == 0 || !Base::IsAsciiDigit(text[at - 1])) &&
                        (end == text.size() || !Base::IsAsciiDigit(text[end])))) {
            return true;
        }
    }
    return false;
}

TEST_F(AccountLogin, NoSecretReachesALogACollectorRecordOrAPlainFile) {
    EnableLogs();
    // Turns on the logging switches as far as they go, since a secret that is kept out of a log
    // which is not written would prove nothing.
    Services().SetSwitch("enable_log", true);
    SDKAuthParameterTool::SetValue("twitter_client_secret", "tw-secret-value");
    ASSERT_TRUE(StartSdk().Success);
    UploadLogUtil::Instance().IsEnableLog = true;
    (void)SDKAuth::GetChannelCustomParams("twitter_client_secret");
    (void)SDKAuth::GetChannelCustomParams("TwitterClientSecret");
    (void)LogInWithCharacter();
    // Passes the half-hourly rotation, so that the renewed tokens are among the secrets that are
    // looked for, as well as the requests that carried them.
    PassTime(1805);
    (void)AskAuth([](AuthCallBack done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, done, {}); });
    (void)AskAuth([](AuthCallBack done) { SDKAuth::GetMailboxCode("player@example.com", done); });
    const std::string code = Accounts().MailedCode("player@example.com");
    EXPECT_FALSE(code.empty());
    (void)AskAuth(
        [&](AuthCallBack done) { SDKAuthImplement::Instance().VerifyMailboxCode("player@example.com", code, done); });
    (void)AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); });
    Settle();
    // Request statistics reach their file only when the memory cache is written out, as on going to the background:
    // write all of them out now, so that the file is looked at whatever the timing.
    const std::string stats = NetStats::CacheHelper::GetCacheFilePath();
    const auto statsSize = [&] { return Base::File::Exists(stats) ? Base::File::ReadBytes(stats).size() : 0; };
    // Repeats until a round leaves the file's size unchanged. The starting value matches no real
    // size, so at least one round runs: with sizes of 0, 400 and 400, the first round writes, the
    // second finds nothing more, and the loop ends. Fifty rounds are the limit if it keeps
    // growing.
    for (size_t written = SIZE_MAX, round = 0; written != statsSize() && round < 50; ++round) {
        written = statsSize();
        AdvanceClock(1.5);
        ForegroundChangeTool::OnForegroundChanged(false);
        Settle();
    }
    // Back in the foreground, as the player comes back, so that what pauses in the background runs again.
    ForegroundChangeTool::OnForegroundChanged(true);
    Settle();
    // The file must hold something, or searching it would prove nothing.
    ASSERT_GT(statsSize(), 0u);

    // Both servers list what they issued, and the channel parameter set above is added by hand.
    // The check on the number guards against a list that is nearly empty, with which the search
    // would pass for lack of anything to find.
    std::vector<std::string> secrets = Accounts().Secrets();
    const auto issued = Gateway().Secrets();
    secrets.insert(secrets.end(), issued.begin(), issued.end());
    secrets.push_back("tw-secret-value");
    ASSERT_GT(secrets.size(), 6u);
    const std::string logs = DayLog();
    const std::string records = Base::Json::Write(Services().Reports()) + Base::Json::Write(Services().KeySteps());
    // Shows that the authorisation did write to the log, so that the log searched below covers the
    // calls that handled the secrets.
    EXPECT_THAT(logs, HasSubstr("PrivateAuthorize"));
    for (const std::string& secret : secrets) {
        EXPECT_FALSE(Holds(logs, secret)) << secret;
        EXPECT_FALSE(Holds(records, secret)) << secret;
        std::vector<std::string> files = FilesContaining(secret);
        // The first search takes any occurrence of the bytes, so a short mailed code may turn up
        // inside a longer number. Files are kept in the list only if they pass the stricter match
        // that the logs are held to.
        std::erase_if(
            files, [&](const std::string& path) { return !Holds(Base::AsText(Base::File::ReadBytes(path)), secret); });
        EXPECT_THAT(files, testing::IsEmpty()) << secret;
    }
}

} // namespace
} // namespace NYX
