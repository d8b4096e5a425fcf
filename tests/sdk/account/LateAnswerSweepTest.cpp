// The SDK's account day against the services (a login with a character, a refresh, the character set again, a
// purchase at the store, a mail's attachment claimed, a bind), and two sweeps over it.
//
// Every answer of the day, held across every event that ends or changes the session: the day runs once with nothing
// held, and every route that it asked, the purchase's order, payment report and verification and the mail box's among
// them, as the services' own log names them, is a row. For each row and each event (a logout, another account's login,
// a switch of account, a bind of another identity) the day runs again with that route's first answer made and held on
// its way back; the event is made while it is held, and the answer, made from the state before the event, then let go.
// The session, its tokens, the stored refresh token, the character, the remembered channel login, the bindings and the
// claim must then equal those of the day in which the held step answered before the event, or of the day in which it
// was never asked; every purchase the store charged is granted by the pay service or kept on the device for the next
// start; and the game hears no success for a session that has gone. scripts/soak --sweep late runs every case
// (KVN_SWEEP_SAMPLE=0) or one (KVN_SWEEP_CASE=route:event); the suite runs a sample chosen by KVN_SOAK_SEED.
//
// Every file the day keeps, damaged in every way: see KeptFilesDaySweep below.
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/account/AccountService.h"
#include "devserver/services/mail/MailService.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/PlayBilling.h"
#include "host/simulated/studio/PlayGames.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/pay/PayRecords.h"
#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/StoredLogin.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/alipay/AliPay.h"
#include "sdk/pay/google/SDKPayGplayProxy.h"
#include "sdk/services/mail/SDKMail.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/sdk/SdkServicesTest.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <span>
#include <tuple>

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Login::Platform;

enum class Event { Logout, AnotherLogin, Switch, Bind };
constexpr Event Events[] = {Event::Logout, Event::AnotherLogin, Event::Switch, Event::Bind};

const char* NameOf(Event event) {
    switch (event) {
    case Event::Logout:
        return "logout";
    case Event::AnotherLogin:
        return "another-login";
    case Event::Switch:
        return "switch";
    case Event::Bind:
        return "bind";
    }
    return "?";
}

/// Whether the event ends the session that was in force: an answer asked before it is for a gone session.
bool EndsTheSession(Event event) {
    return event != Event::Bind;
}

/// What the day leaves, with accounts named by the device that logged them in.
struct Outcome {
    std::string Account;
    bool HasTokens = false;
    bool StoredIsTheSessions = false;
    std::string Character;
    bool HasCharacterToken = false;
    std::string Remembered;
    std::string DayBound;
    std::string EventBound;
    /// Whether the service holds the attachment of the day's mail as taken.
    bool Claimed = false;
    /// Purchases the store charged in the day, those of them the pay service granted, and those kept on the device
    /// for the next start to send.
    int Charged = 0;
    int Granted = 0;
    int Kept = 0;

    [[nodiscard]] bool SessionEquals(const Outcome& other) const {
        return std::tie(Account, HasTokens, StoredIsTheSessions, Character, HasCharacterToken, Remembered, DayBound,
                        Claimed) == std::tie(other.Account, other.HasTokens, other.StoredIsTheSessions, other.Character,
                                             other.HasCharacterToken, other.Remembered, other.DayBound, other.Claimed);
    }
    [[nodiscard]] std::string Text() const {
        return fmt::format("account={} tokens={} stored={} character={} character-token={} remembered={} "
                           "day-bind={} event-bind={} claimed={} charged={} granted={} kept={}",
                           Account, HasTokens, StoredIsTheSessions, Character.empty() ? "none" : Character,
                           HasCharacterToken, Remembered, DayBound, EventBound, Claimed, Charged, Granted, Kept);
    }
};

/// One run of the day: the outcome, and what the game heard.
struct DayRun {
    Outcome Left;
    /// The step during which the held route was first asked; -1 when it was not.
    int HeldAt = -1;
    /// Whether the held step answered a success after the event.
    bool SucceededAfterTheEvent = false;
    /// Character logins that the game heard after the event.
    int CharacterLoginsAfterTheEvent = 0;
};

/// Game code that takes the first character and says how the login ended.
class Player final : public IAuthCallBack {
public:
    explicit Player(std::function<void(bool)> done) : m_Done(std::move(done)) {}
    Base::Task<std::optional<std::string>> FilterCharacter(std::vector<CharacterStruct>) override {
        co_return std::nullopt;
    }
    void OnSuccess(const std::string&) override { m_Done(true); }
    void OnCancel() override { m_Done(false); }
    void OnFail(Code, const std::string&) override { m_Done(false); }

private:
    std::function<void(bool)> m_Done;
};

/// The SDK's account day against the services, and what it leaves there and on the device.
class AccountDay : public Testing::SdkServicesTest {
protected:
    using Done = std::function<void(bool)>;
    using Step = std::function<void(Done)>;

    AccountDay() {
        AMLoginProxy::BootstrapInit();
        Simulated::SetPlayBillingProducts(
            R"([{"productId":"gems","type":"inapp","oneTimePurchaseOfferDetails":{"formattedPrice":"4,99 €",)"
            R"("priceAmountMicros":4990000,"priceCurrencyCode":"EUR"}}])");
        SDKPayGplayProxy::BootstrapInit();
        m_Pay.SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
    }
    ~AccountDay() override {
        if (m_KeepTheDevice) {
            // A process that plays one day of a device leaves its data folder to the next day.
            return;
        }
        Engine::Preferences::DeleteAll();
        Engine::Preferences::Save();
        std::filesystem::remove_all(Simulated::PlayGamesCloudFolder());
        GamesServicesAccountSync::ReloadPgsFlow();
        // And a switch's mark, which the next login through a channel would read as a switch too.
        SDKAuth::EndSwitch();
        SDKMailImplement::Instance().DeInit();
    }

    static std::shared_ptr<SDKAuthInitparameter> Device(int device) {
        const std::string n = std::to_string(device);
        return std::make_shared<SDKAuthInitparameter>(
            SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                 .ClientInfo = Base::ValueMap{{"server_id", "1"}},
                                 .Account = "device-" + n + "@q9",
                                 .Password = "pw-device-" + n,
                                 .Udid = "udid-" + n});
    }

    static std::shared_ptr<SDKAuthInitparameter> Identity(const std::string& name) {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::Anonymous, .Account = name, .Password = "pw-" + name, .Udid = "udid-" + name});
    }

    static AuthCallBack Told(Done done) {
        return [done = std::move(done)](Code code, const std::string&, const Base::Value&) {
            done(code == Code::AUTH_SUCCESS || code == Code::AUTH_SET_CHARACTER_SUCCESS);
        };
    }

    /// The day's account operations, in order; `run` names the identity that its bind links.
    std::vector<std::pair<std::string, Step>> Day(int run) {
        return {
            {"login", [](Done done) { SDKAuth::UnifiedLogin(Device(1), std::make_shared<Player>(std::move(done))); }},
            {"refresh", [](Done done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, Told(std::move(done)), {}); }},
            {"character",
             [](Done done) {
                 SDKAuth::SetCharacterInfo(std::make_shared<SDKCharacterInfo>(Hub().CharacterInfo()),
                                           Told(std::move(done)));
             }},
            {"purchase", [](Done done) { Buy(std::move(done)); }},
            {"mail", [this](Done done) { Claim(std::move(done)); }},
            {"bind", [run](Done done) { SDKAuth::BindAccountV3(Identity(DayIdentity(run)), Told(std::move(done))); }},
        };
    }

    /// The game's purchase of the character in force: the store's set-up, its price and the payment, each step once
    /// the one before has answered.
    static void Buy(Done done) {
        auto& hub = Hub();
        const std::string client = hub.ClientID;
        const auto character = hub.CharacterInfo();
        auto item = std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = client,
                                                              .AccountID = hub.AccountId(),
                                                              .ServerID = character.ServerId,
                                                              .Provider = "gplay",
                                                              .ProductID = "gems",
                                                              .Quantity = "1",
                                                              .CPProduct = "gems",
                                                              .CharacterID = character.CharacterId});
        const auto paid = [done](SDKPayV3ErrorCode code, const std::string&, const Base::Value&) {
            done(code == SDKPayV3ErrorCode::IAS_SUCCESS);
        };
        SDKPayV3::Init(
            client, "gplay", character.CharacterId,
            [done, item, paid](SDKPayV3ErrorCode code, const std::string&, const Base::Value&) {
                if (code != SDKPayV3ErrorCode::IAS_SUCCESS) {
                    done(false);
                    return;
                }
                SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::GOOGLE_PAY)
                    ->ProductList({"gems"},
                                  [done, item, paid](SDKPayV3ErrorCode priced, const std::string&, const Base::Value&) {
                                      if (priced != SDKPayV3ErrorCode::IAS_SUCCESS) {
                                          done(false);
                                          return;
                                      }
                                      SDKPayV3::BuyItem(item, paid, "", "");
                                  },
                                  {});
            });
    }

    /// The game's purchase through a wallet, for the character in force: the channel's set-up, then the payment.
    static void BuyWithWallet(Done done) {
        auto& hub = Hub();
        const auto character = hub.CharacterInfo();
        auto item = std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = hub.ClientID,
                                                              .AccountID = hub.AccountId(),
                                                              .ServerID = character.ServerId,
                                                              .Provider = "alipayv2",
                                                              .ProductID = "gems",
                                                              .Quantity = "1",
                                                              .CPProduct = "gems",
                                                              .CharacterID = character.CharacterId,
                                                              .ProductName = "Gems",
                                                              .Currency = "CNY",
                                                              .Price = "4.99"});
        SDKPayV3::Init(hub.ClientID, "alipayv2", character.CharacterId,
                       [done, item](SDKPayV3ErrorCode code, const std::string&, const Base::Value&) {
                           if (code != SDKPayV3ErrorCode::IAS_SUCCESS) {
                               done(false);
                               return;
                           }
                           SDKPayV3::BuyItem(
                               item,
                               [done](SDKPayV3ErrorCode paid, const std::string&, const Base::Value&) {
                                   done(paid == SDKPayV3ErrorCode::IAS_SUCCESS);
                               },
                               "", "");
                       });
    }

    /// The game's claim of a mail's attachment: a mail comes for the character in force, and the game collects it.
    void Claim(Done done) {
        m_MailCharacter = Hub().CharacterInfo().CharacterId;
        m_Mail = m_Mails.Deliver(m_MailCharacter, {.HasAttachment = 1, .Subject = "supplies", .Attachment = "wood"});
        Collect(m_Mail, std::move(done));
    }

    /// The box opens and synchronises, and the mail's attachment is taken by moving it to the collection box.
    static void Collect(int64_t mail, Done done) {
        const auto claim = [done, id = mail] {
            SDKMail::CollectionMail(
                std::to_string(id), "1",
                [done](bool ok, const std::string&, const std::optional<Base::ValueMap>& taken) {
                    const Base::Value* listed = taken ? taken->Find("collected_nmids") : nullptr;
                    done(ok && listed && listed->IsList() && !listed->AsList().empty());
                },
                std::nullopt);
        };
        SDKMail::Init("client", nullptr, std::nullopt, false, nullptr, claim, nullptr);
    }

    /// Whether the service took the attachment of the day's mail.
    [[nodiscard]] bool Claimed() const { return Claimed(m_MailCharacter, m_Mail); }
    [[nodiscard]] bool Claimed(const std::string& character, int64_t id) const {
        return std::ranges::any_of(m_Mails.Mails(character), [&](const DevServer::MailService::Mail& mail) {
            return mail.Id == id && (mail.Flags & 8) != 0;
        });
    }

    static std::string DayIdentity(int run) { return "day-bind-" + std::to_string(run) + "@q9"; }
    static std::string EventIdentity(int run) { return "event-bind-" + std::to_string(run) + "@q9"; }

    /// The account that logged `identity` in, named by its first device.
    std::string Role(const std::string& account) {
        if (account.empty()) {
            return "none";
        }
        for (const int device : {1, 2}) {
            if (account == Accounts().AccountOf("anonymous:device-" + std::to_string(device) + "@q9")) {
                return "device-" + std::to_string(device);
            }
        }
        return "another account";
    }

    /// Whose account an identity that the day or the event bound logs in: one of the devices', or none of them (no
    /// account, or one of its own, as a bind that did not link leaves it).
    std::string Linked(const std::string& identity) {
        const std::string role = Role(Accounts().AccountOf("anonymous:" + identity));
        return role.starts_with("device-") ? role : "unlinked";
    }

    /// Whose account the anonymous channel's remembered login would log in at the next start.
    std::string Remembered() {
        const std::string user = Login::Stored::LoadId(AMLoginProxy::PREFS_LAST_KEY_USER);
        return user.empty() ? "none" : Linked(user);
    }

    /// The store's charges and the pay service's grants since the day began.
    void CountPurchases(Outcome& outcome, size_t ordersBefore) {
        outcome.Charged = static_cast<int>(Simulated::Calls(Simulated::PlayBillingClass, "launchBillingFlow").size());
        const Base::ValueList orders = m_Pay.Orders();
        std::set<std::string> made;
        for (size_t index = ordersBefore; index < orders.size(); ++index) {
            made.insert(Base::ToText(orders[index]["order_id"]));
            outcome.Granted += m_Pay.Honoured(Base::ToText(orders[index]["order_id"]));
        }
        PayFiles::Flush();
        for (const PaymentRecord& record :
             PayFiles::ReadRecords(GlobalUtil::sGplayCompletePaymentPath()).value_or(PaymentRecords())) {
            const std::string* order = record.Find("order_id");
            outcome.Kept += order && made.contains(*order) ? 1 : 0;
        }
    }

    Outcome Look(int run) {
        const std::string stored =
            Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY).value_or("");
        return {.Account = Role(Hub().AccountId()),
                .HasTokens = !Hub().AccountToken().empty() && !Hub().RefreshToken().empty(),
                .StoredIsTheSessions = stored == Hub().RefreshToken(),
                .Character = Hub().CharacterInfo().CharacterId,
                .HasCharacterToken = !GlobalUtil::CharacterJwtToken().empty(),
                .Remembered = Remembered(),
                .DayBound = Linked(DayIdentity(run)),
                .EventBound = Linked(EventIdentity(run)),
                .Claimed = Claimed()};
    }

    /// Makes the event, stepped and never settled: a settling would wait for the held answer.
    static void Make(Event event, int run) {
        // Shared, as the answer may come after a failed wait.
        const auto done = std::make_shared<std::optional<bool>>();
        const Done note = [done](bool success) { *done = success; };
        switch (event) {
        case Event::Logout:
            SDKAuth::LogOutV3(nullptr);
            return;
        case Event::AnotherLogin:
            SDKAuth::LogOutV3(nullptr);
            // Past the throttle of quick logins: the held step may be a login too.
            StepFor(1);
            SDKAuth::InitAndLoginV3(Device(2), Told(note), true);
            break;
        case Event::Switch:
            StepFor(1);
            SDKAuth::SwitchAccountV3(Device(2), Told(note), true);
            break;
        case Event::Bind:
            SDKAuth::BindAccountV3(Identity(EventIdentity(run)), Told(note));
            break;
        }
        EXPECT_TRUE(StepUntil([&] { return done->has_value(); }, 120)) << NameOf(event) << " was not answered.";
    }

    /// A fresh start of the day: nobody logged in, the mail box closed, past the throttle of quick logins.
    void Begin() {
        SDKMailImplement::Instance().DeInit();
        m_Mail = 0;
        const auto out = std::make_shared<std::optional<Code>>();
        SDKAuth::LogOutV3([out](Code code, const std::string&, const Base::Value&) { *out = code; });
        (void)StepUntil([&] { return out->has_value(); }, 60);
        Settle();
        StepFor(1);
        Settle();
    }

    /// Runs the day. With `held`, holds the first answer of that route, makes the event while it is held and lets it
    /// go; without, makes the event after step `eventAfter` answered (before the first step when it is -1). The day
    /// ends with the event.
    DayRun RunDay(int run, const std::optional<std::string>& held, Event event, int eventAfter) {
        Begin();
        Simulated::RecordCalls();
        const size_t ordersBefore = m_Pay.Orders().size();
        const auto logins = std::make_shared<int>(0);
        Hub().RegisterEvent(
            SDKEventBus::V3EventType::OnCharacterLogin, [logins](const Base::ValueList&) { ++*logins; }, this);
        DayRun result;
        if (held) {
            Server().Inject(*held, {.HoldAnswer = true});
        }
        bool made = false;
        int loginsAtTheEvent = 0;
        const auto steps = Day(run);
        if (!held && eventAfter < 0) {
            Make(event, run);
            made = true;
        }
        for (int at = 0; at < static_cast<int>(steps.size()) && !made; ++at) {
            const auto answer = std::make_shared<std::optional<bool>>();
            steps[at].second([answer](bool success) {
                EXPECT_FALSE(*answer) << "Answered again.";
                *answer = success;
            });
            const auto asked = [&] { return held && Server().Holding(*held) > 0; };
            (void)StepUntil([&] { return answer->has_value() || asked(); }, 120);
            if (held && asked()) {
                result.HeldAt = at;
                Make(event, run);
                made = true;
                loginsAtTheEvent = *logins;
                const bool answeredBefore = answer->has_value();
                Server().Release();
                EXPECT_TRUE(StepUntil([&] { return answer->has_value(); }, 120))
                    << steps[at].first << " was not answered after its answer was let go.";
                result.SucceededAfterTheEvent = !answeredBefore && answer->value_or(false);
            } else if (!held && at == eventAfter) {
                EXPECT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << steps[at].first;
                Make(event, run);
                made = true;
                loginsAtTheEvent = *logins;
            }
            EXPECT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << steps[at].first << " was not answered.";
        }
        if (!made && held) {
            // The route was asked by nothing of the day this time: its fault waits for nobody.
            Server().ClearFaults();
        }
        Server().Release();
        for (int drain = 0; drain < 10; ++drain) {
            Settle();
        }
        result.CharacterLoginsAfterTheEvent = *logins - loginsAtTheEvent;
        result.Left = Look(run);
        CountPurchases(result.Left, ordersBefore);
        Simulated::StopRecordingCalls();
        Hub().UnregisterEvent(SDKEventBus::V3EventType::OnCharacterLogin, this);
        return result;
    }

    DevServer::AccountService& Accounts() { return m_Accounts; }
    DevServer::PayService& Pay() { return m_Pay; }
    DevServer::MailService& Mails() { return m_Mails; }

    /// Set in a process that plays a day of the device, whose data folder the next day's process takes over.
    bool m_KeepTheDevice = false;

private:
    DevServer::AccountService m_Accounts{Server(), Gateway(), {.ClientKey = "test-client-key"}};
    DevServer::PayService m_Pay{Server(), Gateway()};
    DevServer::MailService m_Mails{Server(), Gateway()};
    /// The day's mail and the character it came for; 0 before it came.
    int64_t m_Mail = 0;
    std::string m_MailCharacter;
};

class LateAnswerSweep : public AccountDay {};

/// The routes that the day asks, by the services' own log, each with the step that first asked it.
struct Route {
    std::string Path;
    int Step;
};

TEST_F(LateAnswerSweep, NoAnswerHeldAcrossAnEventGivesTheSessionBackOrToAnotherAccount) {
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    Server().Serve("*/heartbeat", DevServer::Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    int run = 0;
    // The day once with nothing held, step by step, to learn its routes.
    Begin();
    std::vector<Route> routes;
    {
        const auto steps = Day(++run);
        for (int at = 0; at < static_cast<int>(steps.size()); ++at) {
            const size_t before = Server().Requests().size();
            const auto answer = std::make_shared<std::optional<bool>>();
            steps[at].second([answer](bool success) { *answer = success; });
            ASSERT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << steps[at].first;
            ASSERT_TRUE(**answer) << steps[at].first << " failed with nothing held.";
            Settle();
            const std::vector<DevServer::Request> asked = Server().Requests();
            for (size_t index = before; index < asked.size(); ++index) {
                if (std::ranges::none_of(routes, [&](const Route& known) { return known.Path == asked[index].Path; })) {
                    routes.push_back({asked[index].Path, at});
                }
            }
        }
    }
    ASSERT_FALSE(routes.empty());

    std::vector<std::pair<std::string, Event>> cases;
    for (const Route& route : routes) {
        for (const Event event : Events) {
            cases.emplace_back(route.Path, event);
        }
    }
    const char* only = std::getenv("KVN_SWEEP_CASE");
    if (only && *only) {
        const std::string wanted(only);
        std::erase_if(cases, [&](const auto& test) { return test.first + ":" + NameOf(test.second) != wanted; });
        ASSERT_FALSE(cases.empty()) << "The day asks no such route, or there is no such event: " << wanted;
    } else if (const int sample = Testing::SoakNumber("KVN_SWEEP_SAMPLE", 6);
               sample > 0 && sample < static_cast<int>(cases.size())) {
        std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
        std::ranges::shuffle(cases, random);
        cases.resize(static_cast<size_t>(sample));
    }

    // The days in which nothing came late: the held step answered before the event, or was never asked.
    std::map<std::tuple<int, Event, bool>, Outcome> references;
    const auto reference = [&](int step, Event event, bool withStep) {
        const auto key = std::make_tuple(step, event, withStep);
        if (!references.contains(key)) {
            const int thisRun = ++run;
            references[key] = RunDay(thisRun, std::nullopt, event, withStep ? step : step - 1).Left;
        }
        return references[key];
    };

    std::map<std::string, std::map<std::string, std::string>> table;
    int failed = 0;
    for (const auto& [path, event] : cases) {
        const int thisRun = ++run;
        const DayRun late = RunDay(thisRun, path, event, -1);
        std::string broke;
        if (late.HeldAt < 0) {
            table[path][NameOf(event)] = "not met";
            continue;
        }
        const Outcome answered = reference(late.HeldAt, event, true);
        const Outcome never = reference(late.HeldAt, event, false);
        if (!late.Left.SessionEquals(answered) && !late.Left.SessionEquals(never)) {
            broke = "left " + late.Left.Text() + "; with nothing late: " + answered.Text() + " or " + never.Text();
        } else if (EndsTheSession(event) && late.SucceededAfterTheEvent) {
            broke = "the game heard a success for a session that had gone";
        } else if (EndsTheSession(event) && late.CharacterLoginsAfterTheEvent > 0) {
            broke = "the game heard a character login for a session that had gone";
        } else if (late.Left.Granted + late.Left.Kept != late.Left.Charged) {
            broke = fmt::format("the store charged {} purchases; the pay service granted {} and the device keeps {}",
                                late.Left.Charged, late.Left.Granted, late.Left.Kept);
        } else if (late.Left.EventBound != "unlinked" && late.Left.EventBound != answered.EventBound) {
            broke = "the event's identity was linked to " + late.Left.EventBound;
        }
        table[path][NameOf(event)] = broke.empty() ? "held" : "FAILED";
        if (!broke.empty()) {
            ++failed;
            ADD_FAILURE() << "broke: " << path << ":" << NameOf(event) << ": " << broke;
            std::cout << "broke: " << path << ":" << NameOf(event) << ": " << broke << "\n";
        }
    }

    std::cout << fmt::format("Late answers: {} routes of the day, {} cases\n", routes.size(), cases.size());
    std::string header = fmt::format("{:<48}", "route");
    for (const Event event : Events) {
        header += fmt::format(" {:<14}", NameOf(event));
    }
    std::cout << header << "\n";
    for (const Route& route : routes) {
        std::string row = fmt::format("{:<48}", route.Path);
        for (const Event event : Events) {
            const auto& cells = table[route.Path];
            const auto cell = cells.find(NameOf(event));
            row += fmt::format(" {:<14}", cell == cells.end() ? "-" : cell->second);
        }
        std::cout << row << "\n";
    }
    std::cout << fmt::format("Late answers: {} of {} cases held every invariant.\n", cases.size() - failed,
                             cases.size());
}

/// The SDK's day in a process of its own over the data folder that the last one left: a login with a character, a
/// purchase at the store and one with a wallet, a mail's attachment claimed and a bind, ended while the pay service
/// does not verify, so that both payments wait on the device; then, for every file and folder of that data folder (the
/// folder itself too), found by walking it, each damage that fits it, and the day again in a new process. What the
/// services keep of it (the grants, the claim, the binding) and the session it ends with must be those of a day after
/// no damage; each waiting payment must reach the pay service again, unless the damage spoiled its cache or took the
/// folder that holds it; and no file goes, behind a link or beside the damaged entry, that a day after no damage keeps.
/// scripts/soak --sweep files runs every case (KVN_SWEEP_SAMPLE=0), a shard of them (KVN_SWEEP_SHARD=K/N) or one
/// (KVN_SWEEP_CASE=path:damage); the suite runs a sample chosen by KVN_SOAK_SEED.
class KeptFilesDaySweep : public AccountDay {
protected:
    KeptFilesDaySweep() { AliPay::BootstrapInit(); }

    /// The payments that the device keeps until the pay service accepts them, of the caches that can be read: the
    /// grants tell of a payment that one which cannot be read holds.
    static size_t KeptPayments() {
        PayFiles::Flush();
        size_t kept = 0;
        for (const std::string& cache :
             std::vector<std::string>{GlobalUtil::sGplayCompletePaymentPath(),
                                      Engine::Application::PersistentDataPath() + "/NYX_ALIPAY_PATH"}) {
            try {
                kept += PayFiles::ReadRecords(cache).value_or(PaymentRecords()).size();
            } catch (const std::exception&) {
            }
        }
        return kept;
    }

    /// The day, in the process of the role "day <services> <mail> <outcome file> <identity to bind> <end>": each step
    /// once the one before has answered, then the game plays on until the paid purchases are accepted ("accepted"), or
    /// until the device keeps each of them, as a quit leaves them when the pay service does not answer ("kept"). The
    /// outcome file says how each step ended and what session the day ended with.
    void PlayTheDay(const std::vector<std::string>& role) {
        m_KeepTheDevice = true;
        const int64_t mail = std::stoll(role.at(2));
        const std::string identity = role.at(4);
        // The services are the first process's.
        SDKAppInfo app = AppInfo();
        app.NameAddress = role.at(1);
        app.CDNUrls = {role.at(1)};
        const Answer started = StartSdk(std::move(app));
        ASSERT_TRUE(started.Success) << started.Message;
        GlobalUtil::sPayConfig =
            std::make_shared<PayConfig>(PayConfig{.PayEnvironment = "sandbox", .AliPayAppId = "ali-app"});
        const std::vector<std::pair<std::string, Step>> steps{
            {"login", [](Done done) { SDKAuth::UnifiedLogin(Device(1), std::make_shared<Player>(std::move(done))); }},
            {"purchase", [](Done done) { Buy(std::move(done)); }},
            {"wallet", [](Done done) { BuyWithWallet(std::move(done)); }},
            {"mail", [mail](Done done) { mail ? Collect(mail, std::move(done)) : done(true); }},
            {"bind", [identity](Done done) { SDKAuth::BindAccountV3(Identity(identity), Told(std::move(done))); }},
        };
        std::string told;
        int paid = 0;
        for (const auto& [name, step] : steps) {
            const auto answer = std::make_shared<std::optional<bool>>();
            AdvanceClock(1);
            step([answer](bool success) { *answer = success; });
            const bool answered = StepUntil([&] { return answer->has_value(); }, 120);
            told += fmt::format("{}={} ", name, answered ? (**answer ? "done" : "failed") : "unanswered");
            paid += (name == "purchase" || name == "wallet") && answer->value_or(false) ? 1 : 0;
        }
        if (role.at(5) == "kept") {
            (void)StepUntil([paid] { return KeptPayments() == static_cast<size_t>(paid); }, 60);
        } else {
            (void)StepUntil([] { return KeptPayments() == 0; }, 60);
        }
        Settle();
        const std::string stored =
            Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY).value_or("");
        std::ofstream(role.at(3)) << fmt::format(
            "{}\n{}\n{}paid={} kept={} tokens={} stored={} character-token={}\n", Hub().AccountId(),
            Hub().CharacterInfo().CharacterId, told, paid, KeptPayments(),
            !Hub().AccountToken().empty() && !Hub().RefreshToken().empty(), stored == Hub().RefreshToken(),
            !GlobalUtil::CharacterJwtToken().empty());
    }
};

/// What a damage does to an entry of the data folder; a folder in a file's place, a file in a folder's, and a link to
/// a folder elsewhere, as a player who moved it to another disk leaves it.
const char* const FileDamages[] = {"missing", "empty", "halved", "zeroed", "flipped", "folder", "link", "unreadable"};
const char* const FolderDamages[] = {"missing", "file", "link", "unreadable"};

void DamageEntry(const std::filesystem::path& entry, std::string_view damage, const std::filesystem::path& elsewhere,
                 std::mt19937& random) {
    namespace fs = std::filesystem;
    const bool folder = fs::is_directory(fs::symlink_status(entry));
    if (damage == "missing") {
        fs::remove_all(entry);
    } else if (damage == "empty" || damage == "halved") {
        fs::resize_file(entry, damage == "empty" ? 0 : fs::file_size(entry) / 2);
    } else if (damage == "zeroed") {
        const std::string zeros(fs::file_size(entry), '\0');
        std::ofstream(entry, std::ios::binary | std::ios::trunc) << zeros;
    } else if (damage == "flipped") {
        std::string bytes = Base::File::ReadText(entry.string());
        if (!bytes.empty()) {
            const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
            for (size_t i = at; i < bytes.size() && i < at + 8; ++i) {
                bytes[i] = static_cast<char>(~bytes[i]);
            }
            std::ofstream(entry, std::ios::binary | std::ios::trunc) << bytes;
        }
    } else if (damage == "folder") {
        fs::remove(entry);
        fs::create_directories(entry / "inside");
        std::ofstream(entry / "inside" / "note") << "kept";
    } else if (damage == "file") {
        fs::remove_all(entry);
        std::ofstream(entry) << "not a folder";
    } else if (damage == "link") {
        if (folder) {
            fs::rename(entry, elsewhere / "moved");
        } else {
            fs::remove(entry);
            fs::create_directories(elsewhere / "moved");
            std::ofstream(elsewhere / "moved" / "note") << "kept";
        }
        fs::create_directory_symlink(elsewhere / "moved", entry);
    } else if (damage == "unreadable") {
        fs::permissions(entry, fs::perms::none);
    }
}

/// The files under a folder, one relative path to a line.
std::set<std::string> FilesUnder(const std::filesystem::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file()) {
            files.insert(std::filesystem::relative(it->path(), folder).string());
        }
    }
    return files;
}

TEST_F(KeptFilesDaySweep, EveryKeptFileOfTheDayDamagedInEveryWayLeavesTheServicesAsADayWithoutDamage) {
    namespace fs = std::filesystem;
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        PlayTheDay(Base::Split(role, ' '));
        return;
    }
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    Server().Serve("*/heartbeat", DevServer::Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    const fs::path data = Engine::Application::PersistentDataPath();
    const fs::path sound = Testing::ScratchDir() / "sound";
    const fs::path elsewhere = Testing::ScratchDir() / "elsewhere";
    const fs::path told = Testing::ScratchDir() / "told";

    /// What one day left: the session it told, and what the services keep of it.
    struct Day {
        int Status = 0;
        std::string Account;
        std::string Character;
        std::string Told;
        std::string Kept;
        [[nodiscard]] std::string Text() const {
            return fmt::format("{}{}status={}", Told, Kept.empty() ? "" : Kept + " ", Status);
        }
    };
    int days = 0;
    const auto play = [&](int64_t mail, std::string_view end = "accepted") {
        fs::remove(told);
        const size_t ordersBefore = Pay().Orders().size();
        // Each day binds an identity of its own, so that each bind links.
        const std::string identity = "day-bind-" + std::to_string(++days) + "@q9";
        Day day{.Status = Testing::RunUnprivileged(
                    fmt::format("day {} {} {} {} {}", Server().Url(), mail, told.string(), identity, end))};
        std::ifstream in(told);
        std::getline(in, day.Account);
        std::getline(in, day.Character);
        std::getline(in, day.Told);
        const Base::ValueList orders = Pay().Orders();
        int granted = 0;
        for (size_t index = ordersBefore; index < orders.size(); ++index) {
            granted += Pay().Honoured(Base::ToText(orders[index]["order_id"]));
        }
        const std::string device = Accounts().AccountOf("anonymous:device-1@q9");
        day.Kept =
            fmt::format("granted={} claimed={} bound={} session={}", granted, mail == 0 || Claimed(day.Character, mail),
                        !device.empty() && Accounts().AccountOf("anonymous:" + identity) == device,
                        !device.empty() && day.Account == device);
        return day;
    };

    // The first day makes the account and its character. The second ends while the pay service refuses to verify, so
    // that the folder it leaves, the one to damage, keeps both payments for the next start to send. The third, from
    // that folder undamaged, is the day that every damaged one is held to.
    const Day first = play(0);
    ASSERT_EQ(first.Status, 0) << first.Text();
    ASSERT_FALSE(first.Character.empty()) << first.Text();
    const auto deliver = [&] {
        return Mails().Deliver(first.Character, {.HasAttachment = 1, .Subject = "supplies", .Attachment = "wood"});
    };
    const size_t ordersBefore = Pay().Orders().size();
    Server().Inject("/pay2/order/honour/*", {.Status = 503}, DevServer::Server::Always);
    const Day waiting = play(deliver(), "kept");
    Server().ClearFaults();
    ASSERT_EQ(waiting.Status, 0) << waiting.Text();
    ASSERT_THAT(waiting.Told,
                testing::StartsWith("login=done purchase=done wallet=done mail=done bind=done paid=2 kept=2"));
    std::vector<std::string> kept;
    const Base::ValueList orders = Pay().Orders();
    for (size_t index = ordersBefore; index < orders.size(); ++index) {
        kept.push_back(Base::ToText(orders[index]["order_id"]));
    }
    // What the device keeps beside the data folder (the store's purchases, the activity's preferences) is the
    // device's, and goes back to how that day left it before each day that follows.
    const std::vector<fs::path> beside{Testing::ScratchDir() / "play-store", Testing::ScratchDir() / "shared-prefs"};
    const auto copyOf = [&](const fs::path& folder) { return sound.string() + "-" + folder.filename().string(); };
    fs::remove_all(sound);
    fs::copy(data, sound, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const fs::path& folder : beside) {
        fs::remove_all(copyOf(folder));
        if (fs::exists(folder)) {
            fs::copy(folder, copyOf(folder), fs::copy_options::recursive);
        }
    }
    const auto restore = [&] {
        fs::remove_all(data);
        fs::copy(sound, data, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (const fs::path& folder : beside) {
            fs::remove_all(folder);
            if (fs::exists(copyOf(folder))) {
                fs::copy(copyOf(folder), folder, fs::copy_options::recursive);
            }
        }
    };
    // How often each kept payment has reached the pay service, granted or not.
    const auto sent = [&] {
        std::vector<int> times;
        for (const std::string& order : kept) {
            times.push_back(Pay().Honoured(order) + Pay().Repeated(order));
        }
        return times;
    };
    const std::vector<int> unsent = sent();
    const Day reference = play(deliver());
    ASSERT_EQ(reference.Status, 0) << reference.Text();
    ASSERT_THAT(reference.Told, testing::StartsWith("login=done purchase=done wallet=done mail=done bind=done paid=2"));
    ASSERT_NE(sent(), unsent) << "The start after the day that kept its payments sent none of them.";
    // The files of the folder that a day after no damage lets go, such as the payment caches it empties.
    std::vector<std::string> dropped;
    std::ranges::set_difference(FilesUnder(sound), FilesUnder(data), std::back_inserter(dropped));
    // The caches that keep the payments: a damage that spoils one, or takes the folder that holds it, may lose what it
    // held; one that takes its owner's rights, or moves its folder behind a link, may not.
    const std::vector<std::string> caches{fs::relative(GlobalUtil::sGplayCompletePaymentPath(), data).string(),
                                          "NYX_ALIPAY_PATH"};
    const auto mayLose = [&](const std::string& path, std::string_view damage) {
        const bool folder = path == "." || fs::is_directory(fs::symlink_status(sound / path));
        if (damage == "unreadable" || (folder && damage == "link")) {
            return false;
        }
        return std::ranges::any_of(caches, [&](const std::string& cache) {
            return path == "." || cache == path || cache.starts_with(path + "/");
        });
    };

    // The host that gives the application its data folder sets a file in its place aside before anything runs.
    std::vector<std::string> cases{".:missing", ".:link", ".:unreadable"};
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(sound)) {
        entries.push_back(fs::relative(entry.path(), sound));
    }
    std::ranges::sort(entries);
    for (const fs::path& entry : entries) {
        const bool folder = fs::is_directory(fs::symlink_status(sound / entry));
        for (const char* damage :
             folder ? std::span<const char* const>(FolderDamages) : std::span<const char* const>(FileDamages)) {
            cases.push_back(entry.string() + ":" + damage);
        }
    }
    const char* only = std::getenv("KVN_SWEEP_CASE");
    if (only && *only) {
        std::erase_if(cases, [&](const std::string& each) { return each != only; });
        ASSERT_FALSE(cases.empty()) << "The day leaves no such entry, or there is no such damage: " << only;
    } else if (const int sample = Testing::SoakNumber("KVN_SWEEP_SAMPLE", 3);
               sample > 0 && sample < static_cast<int>(cases.size())) {
        std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
        std::ranges::shuffle(cases, random);
        cases.resize(static_cast<size_t>(sample));
    }
    // A shard "K/N" keeps every N-th case from the K-th, so that N runs side by side make one whole sweep.
    if (const char* shard = std::getenv("KVN_SWEEP_SHARD"); shard && *shard) {
        const std::vector<std::string> parts = Base::Split(shard, '/');
        ASSERT_EQ(parts.size(), 2u) << "A shard is K/N: " << shard;
        const size_t first = std::stoul(parts[0]) - 1;
        const size_t every = std::stoul(parts[1]);
        std::vector<std::string> kept;
        for (size_t index = first; index < cases.size(); index += every) {
            kept.push_back(cases[index]);
        }
        cases = std::move(kept);
    }

    std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    std::cout << fmt::format("Kept files of the SDK's day: {} entries, {} cases\n", entries.size() + 1, cases.size());
    std::cout << fmt::format("{:<56} {:<10} {}\n", "entry", "damage", "outcome");
    int failed = 0;
    for (const std::string& test : cases) {
        const size_t colon = test.rfind(':');
        const std::string path = test.substr(0, colon);
        const std::string damage = test.substr(colon + 1);
        restore();
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        DamageEntry(path == "." ? data : data / path, damage, elsewhere, random);
        const std::set<std::string> behind = FilesUnder(elsewhere);
        const std::vector<int> before = sent();
        const Day day = play(deliver());
        const std::vector<int> after = sent();
        std::string broke;
        std::vector<std::string> lost;
        for (size_t index = 0; index < kept.size(); ++index) {
            if (after[index] == before[index]) {
                lost.push_back(kept[index]);
            }
        }
        if (!lost.empty() && !mayLose(path, damage)) {
            broke = "a kept payment never reached the pay service again: " + Base::Join(" ", lost);
        } else if (day.Status != 0) {
            broke = "the day ended with status " + std::to_string(day.Status) + ": " + day.Text();
        } else if (day.Character != reference.Character) {
            broke = "the day played the character '" + day.Character + "', not '" + reference.Character + "'";
        } else if (day.Text() != reference.Text()) {
            broke = "left " + day.Text() + "; a day without damage left " + reference.Text();
        } else if (const std::set<std::string> after = FilesUnder(elsewhere); !std::ranges::includes(after, behind)) {
            std::vector<std::string> gone;
            std::ranges::set_difference(behind, after, std::back_inserter(gone));
            broke = "deleted behind the link: " + Base::Join(" ", gone);
        } else if (path != ".") {
            // Nothing outside the damaged entry goes that a day after no damage keeps.
            std::vector<std::string> gone;
            std::ranges::set_difference(FilesUnder(sound), FilesUnder(data), std::back_inserter(gone));
            std::erase_if(gone, [&](const std::string& file) {
                return file == path || file.starts_with(path + "/") || std::ranges::binary_search(dropped, file);
            });
            if (!gone.empty()) {
                broke = "deleted beside the damaged entry: " + Base::Join(" ", gone);
            }
        }
        std::string outcome = broke.empty() ? "the day again" : "FAILED";
        if (broke.empty() && !lost.empty()) {
            outcome += fmt::format(", {} kept payments lost with the entry", lost.size());
        }
        std::cout << fmt::format("{:<56} {:<10} {}\n", path, damage, outcome);
        if (!broke.empty()) {
            ++failed;
            ADD_FAILURE() << test << ": " << broke;
            std::cout << "broke: " << test << ": " << broke << "\n";
        }
    }
    std::cout << fmt::format("Kept files of the SDK's day: {} of {} cases held every invariant.\n",
                             cases.size() - failed, cases.size());
}

} // namespace
} // namespace NYX
