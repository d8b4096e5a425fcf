#pragma once

// The SDK's day against the services: a login with a character, the push token's upload, a purchase at the store and
// one with each wallet, a mail's attachment claimed, a file and the character's avatar downloaded, a bind, analytics
// records logged; and what it leaves there and on the device. The sweeps of late answers and of kept files play it.
#include "base/async/Threads.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "core/update/FrameUpdateRegistry.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/account/AccountService.h"
#include "devserver/services/files/FileService.h"
#include "devserver/services/mail/MailService.h"
#include "devserver/services/message/MessageService.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/AliPay.h"
#include "host/simulated/studio/PayWrappers.h"
#include "host/simulated/studio/PlayBilling.h"
#include "host/simulated/studio/PlayGames.h"
#include "host/simulated/studio/Wechat.h"
#include "host/simulated/studio/WechatPayH5.h"
#include "host/simulated/vendors/CloudStream.h"
#include "integrations/RegisterTypes.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/Records.h"
#include "integrations/analytics/SLSAnalytics.h"
#include "integrations/analytics/SLSConfig.h"
#include "net/proto/CodedInputStream.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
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
#include "sdk/pay/paypal/PaypalPay.h"
#include "sdk/pay/wechat/WechatPay.h"
#include "sdk/services/files/SDKFileServer.h"
#include "sdk/services/mail/SDKMail.h"
#include "sdk/services/push/PushChannels.h"
#include "sdk/services/push/SDKPush.h"
#include "support/assets/Assets.h"
#include "support/integrations/AnalyticsSends.h"
#include "support/main/Soak.h"
#include "support/main/SweepRules.h"
#include "support/sdk/SdkServicesTest.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace NYX {

using Code = AuthV3CallbackCode;
using Login::Platform;

/// What happens to the session while an answer is on its way. An unbind is made at the account service, as the
/// player's unbind on another device or the account's page makes it; a quit ends the SDK as the end of its process
/// does, and the game starts again on the same data folder and logs in as at every start.
/// `QuitAsItEnds` is a quit and a start again in which what the day holds is let go as the run ends, once the main
/// thread's queue is dropped and before the run's state goes (see AccountDay::AsTheRunEnds); it is no column of the
/// sweeps of every route.
enum class Event { Logout, AnotherLogin, Switch, Bind, Unbind, QuitAndRestart, QuitAsItEnds };
inline constexpr Event Events[] = {Event::Logout, Event::AnotherLogin, Event::Switch,
                                   Event::Bind,   Event::Unbind,       Event::QuitAndRestart};

inline const char* NameOf(Event event) {
    switch (event) {
    case Event::Logout:
        return "logout";
    case Event::AnotherLogin:
        return "another-login";
    case Event::Switch:
        return "switch";
    case Event::Bind:
        return "bind";
    case Event::Unbind:
        return "unbind";
    case Event::QuitAndRestart:
        return "quit-restart";
    case Event::QuitAsItEnds:
        return "quit-as-it-ends";
    }
    return "?";
}

/// Whether the event ends the game's process, which then starts again on the same data folder.
inline bool IsAQuit(Event event) {
    return event == Event::QuitAndRestart || event == Event::QuitAsItEnds;
}

/// Whether the event ends the session that was in force: an answer asked before it is for a gone session.
inline bool EndsTheSession(Event event) {
    return event != Event::Bind && event != Event::Unbind;
}

/// What the day leaves, with accounts named by the device that logged them in.
struct Outcome {
    std::string Account;
    /// Whose the session's tokens are at the services, each named as the account is ("none" for no token, "no
    /// account" for one that the services never issued or no longer take): the account token, the refresh token,
    /// the refresh token that the device keeps for the next start, and the character token with its character.
    std::string TokenOf;
    std::string RefreshOf;
    std::string StoredOf;
    std::string Character;
    std::string CharacterTokenOf;
    /// Each token that the device holds and the services tell is another account's or another character's than the
    /// session's, while an account is logged in; empty when there is none. One that no account holds, and one held with
    /// nobody logged in, is told by its owner above.
    std::string NotItsOwn;
    std::string Remembered;
    std::string DayBound;
    std::string EventBound;
    /// Whether the service holds the attachment of the day's mail as taken.
    bool Claimed = false;
    /// Purchases the store and the wallets charged in the day, those of them kept on the device for the next start to
    /// send, and the grants of the pay service once that start has sent them: its grants of the day's orders, and those
    /// of them granted more than once.
    int Charged = 0;
    int Kept = 0;
    int Granted = 0;
    int GrantedTwice = 0;

    [[nodiscard]] bool SessionEquals(const Outcome& other) const {
        return std::tie(Account, TokenOf, RefreshOf, StoredOf, Character, CharacterTokenOf, Remembered, DayBound,
                        Claimed) == std::tie(other.Account, other.TokenOf, other.RefreshOf, other.StoredOf,
                                             other.Character, other.CharacterTokenOf, other.Remembered, other.DayBound,
                                             other.Claimed);
    }
    [[nodiscard]] std::string Text() const {
        return fmt::format("account={} token={} refresh={} stored={} character={} character-token={} remembered={} "
                           "day-bind={} event-bind={} claimed={} charged={} kept={} granted={} granted-twice={}",
                           Account, TokenOf, RefreshOf, StoredOf, Character.empty() ? "none" : Character,
                           CharacterTokenOf, Remembered, DayBound, EventBound, Claimed, Charged, Kept, Granted,
                           GrantedTwice);
    }
};

/// One run of the day: the outcome, and what the game heard.
struct DayRun {
    Outcome Left;
    /// The step during which the held route was first asked, and its name; -1 when it was not.
    int HeldAt = -1;
    std::string HeldStep;
    /// Whether the held step answered a success after the event.
    bool SucceededAfterTheEvent = false;
    /// Character logins that the game heard after the event.
    int CharacterLoginsAfterTheEvent = 0;
    /// How often the game heard the day's mail listed as collected, and how often the mail service was asked to
    /// collect it again after it had taken its attachment.
    int MailHeard = 0;
    int MailAskedAgain = 0;
    /// Whether the game was told that the event failed.
    bool EventRefused = false;
    /// The mails of the day's character that the events of its mail box named after the event.
    std::vector<int64_t> MailEventsAfterTheEvent;
    /// The analytics records, by their identities, whose answers a quit of the day's process may have cut: the only
    /// ones that may reach their service twice. These the services had taken by the moment of the quit; a send of the
    /// ended process may reach its service later, which `Quits` tells.
    std::set<std::string> CutByAQuit;
    /// Each quit of the day: the process it ended, and the records that still waited on the device after it.
    struct Quit {
        uint64_t Process = 0;
        std::set<std::string> Waiting;
    };
    std::vector<Quit> Quits;
    /// The analytics records, by their identities, whose answers were spoiled after their service took them: the
    /// device cannot know they were taken, and sends them again, so these too may reach their service twice.
    std::set<std::string> CutBySpoiling;
};

/// How a step of the day ended, as the game heard it: a success, or a failure with the code and the message that the
/// SDK gave the game (none where the step only looks at what the device keeps, and the SDK tells the game nothing).
struct Ended {
    // A bare success or failure, as a step that the SDK gives no words tells it.
    Ended(bool success) : Success(success) {} // NOLINT(google-explicit-constructor)
    Ended(bool success, std::string code, std::string message)
        : Success(success), Code(std::move(code)), Message(std::move(message)) {}
    bool Success = false;
    std::string Code;
    std::string Message;
};

/// Game code that takes the first character and says how the login ended.
class Player final : public IAuthCallBack {
public:
    explicit Player(std::function<void(const Ended&)> done) : m_Done(std::move(done)) {}
    Base::Task<std::optional<std::string>> FilterCharacter(std::vector<CharacterStruct>) override {
        co_return std::nullopt;
    }
    void OnSuccess(const std::string&) override { m_Done(true); }
    void OnCancel() override { m_Done(false); }
    void OnFail(Code code, const std::string& message) override { m_Done(Ended(false, CodeName(code), message)); }

private:
    std::function<void(const Ended&)> m_Done;
};

/// The SDK's account day against the services, and what it leaves there and on the device.
class AccountDay : public Testing::SdkServicesTest {
protected:
    using Done = std::function<void(const Ended&)>;
    using Step = std::function<void(Done)>;

    AccountDay() {
        StartTheProcess();
        // This test's mail service numbers its mails from 1 again: what an earlier test of the process heard
        // collected is of other mails.
        Collected().clear();
        Simulated::SetPlayBillingProducts(
            R"([{"productId":"gems","type":"inapp","oneTimePurchaseOfferDetails":{"formattedPrice":"4,99 €",)"
            R"("priceAmountMicros":4990000,"priceCurrencyCode":"EUR"}}])");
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

    /// A file of the game's that the day downloads.
    static constexpr const char* DayFile = "/day/notice.txt";
    static constexpr const char* DayFileText = "The harbour opens at dawn.";

    /// The day's purchases: one at the store and one with each wallet, each kept on the device until it is granted.
    static inline const std::set<std::string> Purchases{"purchase", "alipayv2", "paypal", "weixin", "weixinh5"};

    /// The steps whose answer is no session's: a file of the game's is the same for every account, and so is a
    /// character's avatar, which the game asks by the character's id and the file service serves to every player; the
    /// game may hear them downloaded whoever is logged in. The SDK's start comes before any session, and the game's
    /// playing on is its own, and so are its analytics records, of which it hears nothing, and the SDK's start again
    /// at the next start, before that start's login; the next start's shop asks the store alone, whose prices are the
    /// same for every player, and its set-up of each wallet starts that wallet's own SDK, whichever player is in force
    /// (what the wallet kept it sends for its own order, as the grants check). A sweep's wait for what a step started
    /// after its answer, such as the push token's upload after the login and after the character set again, is the
    /// sweep's own.
    static inline const std::set<std::string> OfNoSession{
        "file",          "avatar",      "start",       "play on",       "records",      "next start",      "next shop",
        "next alipayv2", "next paypal", "next weixin", "next weixinh5", "login upload", "character upload"};

    /// What of the day a sweep plays its own way: the address of the services, the game's chat (none when it is
    /// empty), the mail's claim, the identity that the bind links, and whether the character has an avatar yet.
    struct DayParts {
        std::string Services;
        Step Chat;
        Step Mail;
        std::string Bound;
        bool Avatar = true;
    };

    /// The day, in order, each step asked once the one before has answered: the login with a character, which uploads
    /// the device's push token, the chat, a purchase at the store and one with each wallet, the mail's claim, a file
    /// and the character's avatar downloaded, and a bind.
    static std::vector<std::pair<std::string, Step>> TheDay(const DayParts& parts) {
        std::vector<std::pair<std::string, Step>> steps{
            {"login", [](Done done) { SDKAuth::UnifiedLogin(Device(1), std::make_shared<Player>(std::move(done))); }},
            // The upload of the character that logged in, which the device keeps once it is answered.
            {"push",
             [](Done done) {
                 const std::string character = Hub().CharacterInfo().CharacterId;
                 done(StepUntil([&] { return PushTokenKept(character); }, 60));
             }},
        };
        if (parts.Chat) {
            steps.emplace_back("chat", parts.Chat);
        }
        steps.emplace_back("purchase", [](Done done) { Buy(std::move(done)); });
        for (const char* wallet : {"alipayv2", "paypal", "weixin", "weixinh5"}) {
            steps.emplace_back(wallet, [wallet](Done done) { BuyWithWallet(wallet, std::move(done)); });
        }
        steps.emplace_back("mail", parts.Mail);
        steps.emplace_back("file", [server = parts.Services](Done done) {
            SDKFileServer::DownloadFile(
                server + DayFile,
                [done](bool success, const std::optional<std::string>& message,
                       const std::optional<Base::Bytes>& data) {
                    done(Ended(success && data && Base::AsText(*data) == DayFileText, "", message.value_or("")));
                },
                {});
        });
        steps.emplace_back("avatar", [avatar = parts.Avatar](Done done) {
            if (!avatar) {
                done(true);
                return;
            }
            SDKFileServer::DownloadAvatar(
                Hub().CharacterInfo().CharacterId, 0,
                [done](bool success, int code, const std::string& message, const AvatarPtr& picture) {
                    done(Ended(success && picture && picture->data && !picture->data->empty(), std::to_string(code),
                               message));
                });
        });
        steps.emplace_back("bind", [identity = parts.Bound](Done done) {
            SDKAuth::BindAccountV3(Identity(identity), Told(std::move(done)));
        });
        return steps;
    }

    /// The wallets of the day's purchases, as the start of the game's process sets them up.
    static void StartTheWallets() {
        AliPay::BootstrapInit();
        PaypalPay::BootstrapInit();
        WechatPay::BootstrapInit();
        WechatPayH5::BootstrapInit();
    }
    /// The wallets' settings, once the SDK has started.
    static void SetThePayConfig() {
        GlobalUtil::sPayConfig = std::make_shared<PayConfig>(PayConfig{.PayEnvironment = "sandbox",
                                                                       .AliPayAppId = "ali-app",
                                                                       .PaypalClientId = "pp-client",
                                                                       .PaypalSecret = "pp-secret",
                                                                       .WechatAppId = "wx-app"});
    }

    /// Whether the device keeps the upload of its push token for the character (the one in force), which spares the
    /// next start within the service's period an upload of the same token.
    static bool PushTokenKept() { return PushTokenKept(Hub().CharacterInfo().CharacterId); }
    static bool PushTokenKept(const std::string& character) {
        const std::string record = Engine::Preferences::GetString(SDKPush::UploadedTokenKey);
        if (character.empty() || record.empty()) {
            return false;
        }
        const std::optional<Base::Value> kept = Base::Json::TryParse(record);
        return kept && kept->IsMap() && (*kept)[SDKPush::RoleKey] == character && kept->AsMap().size() == 2;
    }

    /// The orders of the payments that the device keeps until the pay service accepts them, in every payment cache of
    /// the data folder that can be read (each channel names its own "NYX_..._PATH"; they are found by walking the
    /// folder, so that a channel's cache counts without a list here): the grants tell of a payment that one which
    /// cannot be read holds, or one below a folder that cannot be listed, past which the walk goes on to the others.
    /// A payment kept without its order counts as "".
    static std::vector<std::string> KeptOrders() {
        PayFiles::Flush();
        std::vector<std::string> kept;
        const std::filesystem::path data = Engine::Application::PersistentDataPath();
        for (const std::string& file : Testing::SweepRules::FilesBelow(data).Files) {
            if (!Base::Contains(file, "_PATH") || file.ends_with(".last")) {
                continue;
            }
            const std::string path = (data / file).string();
            try {
                for (const PaymentRecord& record : PayFiles::ReadRecords(path).value_or(PaymentRecords())) {
                    const std::string* order = record.Find("order_id");
                    kept.push_back(order ? *order : std::string());
                }
            } catch (const std::exception&) {
            }
        }
        return kept;
    }
    static size_t KeptPayments() { return KeptOrders().size(); }
    /// The orders of the kept payments, each once, sorted.
    static std::vector<std::string> KeptOrdersOnce() {
        std::set<std::string> orders;
        for (std::string& order : KeptOrders()) {
            if (!order.empty()) {
                orders.insert(std::move(order));
            }
        }
        return {orders.begin(), orders.end()};
    }

    /// How many analytics records each day logs for the stream, and then for the log service, each of its own.
    static constexpr int DayRecords = 3;
    static constexpr int DayLogRecords = 3;

    /// The folders where the analytics records wait on the device, the stream's and the log service's, each with the
    /// prefix of its records' file names.
    [[nodiscard]] static std::array<std::pair<std::string, std::string_view>, 2> RecordCaches() {
        return {{{KVNConfig::KinesisConfig::KinesisCachedDataDir(), "KinesisRecord_"},
                 {KVN::SLSConfig::CachedDataDir(), "SLSRecord_"}}};
    }

    /// Whether neither uploader has a record in memory or on its way.
    [[nodiscard]] static bool RecordsIdle() { return KVN::KinesisAnalytics::Idle() && KVN::SLSAnalytics::Idle(); }
    /// Whether either uploader has a record on its way.
    [[nodiscard]] static bool RecordsSending() { return Testing::AnalyticsSending(); }

    /// The analytics records that wait on the device for either service, by their files' paths from the data folder.
    [[nodiscard]] static std::vector<std::string> WaitingRecords() {
        std::vector<std::string> files;
        const std::filesystem::path data = Engine::Application::PersistentDataPath();
        for (const auto& [folder, prefix] : RecordCaches()) {
            std::error_code error;
            for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
                 entry.increment(error)) {
                const std::string name = entry->path().filename().string();
                if (name.starts_with(prefix) && name.ends_with(".bin")) {
                    files.push_back(entry->path().lexically_relative(data).string());
                }
            }
        }
        std::ranges::sort(files);
        return files;
    }

    /// The identity at the log service of a record that waits in its cache, from the file's bytes: the fields of the
    /// record's text form, which its send carries as its query.
    [[nodiscard]] static std::string LogIdentityOf(const Base::Bytes& bytes) {
        KVN::CodedInputStream reader(bytes);
        KVN::UserClick click;
        click.Decode(reader);
        DevServer::Analytics::LogRecord record;
        for (auto& [name, value] : Base::Url::ParseQuery(click.ToString())) {
            if (!name.empty()) {
                record.Fields.emplace(std::move(name), std::move(value));
            }
        }
        return DevServer::Analytics::IdentityOf(record);
    }

    /// The analytics records that wait in the data folder (the one in use, or a copy of it), by their identity at
    /// their service (for the stream, the SHA-256 of their files' bytes, as those are what their sends carry; for the
    /// log service, that of the fields their files' records send); each with its file's path from the folder.
    [[nodiscard]] static std::map<std::string, std::string> RecordsWaitingIn(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> records;
        for (const auto& [cache, prefix] : RecordCaches()) {
            const fs::path cached =
                folder / fs::path(cache).lexically_relative(Engine::Application::PersistentDataPath());
            const bool stream = prefix == "KinesisRecord_";
            std::error_code error;
            for (fs::directory_iterator entry(cached, error), end; !error && entry != end; entry.increment(error)) {
                const std::string name = entry->path().filename().string();
                std::error_code gone;
                if (!name.starts_with(prefix) || !name.ends_with(".bin") || !entry->is_regular_file(gone)) {
                    continue;
                }
                try {
                    const Base::Bytes bytes = Base::File::ReadBytes(entry->path().string());
                    records.emplace(
                        stream ? DevServer::Analytics::IdentityOf({.Data = std::string(bytes.begin(), bytes.end())})
                               : LogIdentityOf(bytes),
                        entry->path().lexically_relative(folder).string());
                } catch (const std::exception&) {
                    // One that cannot be read is no record that waits.
                }
            }
        }
        return records;
    }

    /// The name that tells the n-th analytics record of a day apart, by the day's identity.
    [[nodiscard]] static std::string RecordName(const std::string& identity, int n) {
        return identity + "#" + std::to_string(n);
    }

    /// Whether a record that waits in the data folder is whole, the one of that name: one that the next start can send.
    [[nodiscard]] static bool WaitsWhole(const std::string& file, const std::string& name) {
        try {
            const Base::Bytes bytes = Base::File::ReadBytes(
                (std::filesystem::path(Engine::Application::PersistentDataPath()) / file).string());
            KVN::CodedInputStream reader(bytes);
            KVN::UserClick click;
            click.Decode(reader);
            return click.ControlId == name;
        } catch (const std::exception&) {
            return false;
        }
    }

    /// The invariant that the analytics records broke since `before`, empty where none did: none reached its service
    /// twice, but one of `cut` (by its identity), which may come twice and no more: the stream took it as its process
    /// was killed or quit, the answer never took effect, and the next start sends it again; each of `waited` (those
    /// that waited on the device as the day began, by their identity, with their files) reached it, or still waits,
    /// unless `excused` allows the loss of its file, and none of them that reached it still waits, but one of `cut`;
    /// and each that the days of `days` (by their identities) logged
    /// reached it, or still waits whole. The game is never told of a record that its disk refused, so nothing else
    /// excuses a loss.
    [[nodiscard]] std::string RecordsBroken(const std::map<std::string, int64_t>& before,
                                            const std::map<std::string, std::string>& waited,
                                            const std::function<bool(const std::string& file)>& excused,
                                            const std::vector<std::string>& days,
                                            const std::set<std::string>& cut = {}) const {
        const Testing::SweepRules::Sends most = Testing::SweepRules::SentAtMost();
        for (const auto& [identity, times] : SentSince(before)) {
            if (times > most.Cut || (times > most.Once && !cut.contains(identity))) {
                return fmt::format("an analytics record was sent {} times{}", times,
                                   cut.contains(identity) ? ", though a cut answer excuses only a second" : "");
            }
        }
        const std::map<std::string, int64_t> now = m_Analytics.Arrived();
        const std::map<std::string, std::string> waiting = RecordsWaitingIn(Engine::Application::PersistentDataPath());
        for (const auto& [identity, file] : waited) {
            const auto earlier = before.find(identity);
            const auto later = now.find(identity);
            const int64_t since =
                (later == now.end() ? 0 : later->second) - (earlier == before.end() ? 0 : earlier->second);
            if (since == 0 && !waiting.contains(identity) && !excused(file)) {
                return "an analytics record that waited on the device was lost: " + file;
            }
            // The next start sends every record file it finds: one that came and still waits comes again.
            if (since > 0 && waiting.contains(identity) && !cut.contains(identity)) {
                return "an analytics record that waited on the device was sent and waits to be sent again: " + file;
            }
        }
        std::vector<std::string> lost;
        const std::vector<DevServer::Analytics::StreamRecord> arrived = m_Analytics.StreamRecords();
        const std::vector<DevServer::Analytics::LogRecord> logged = m_Analytics.LogRecords();
        for (const std::string& day : days) {
            for (int n = 1; n <= DayRecords + DayLogRecords; ++n) {
                const std::string name = RecordName(day, n);
                const bool came = n <= DayRecords
                                      ? std::ranges::any_of(arrived,
                                                            [&](const DevServer::Analytics::StreamRecord& record) {
                                                                return Base::Contains(record.Data, name);
                                                            })
                                      : std::ranges::any_of(logged, [&](const DevServer::Analytics::LogRecord& record) {
                                            const auto control = record.Fields.find("ControlId");
                                            return control != record.Fields.end() && control->second == name;
                                        });
                if (!came &&
                    std::ranges::none_of(waiting, [&](const auto& each) { return WaitsWhole(each.second, name); })) {
                    lost.push_back(name);
                }
            }
        }
        return lost.empty() ? ""
                            : "an analytics record that the day logged neither reached its service nor waits whole "
                              "on the device: " +
                                  Base::Join(" ", lost);
    }

    /// Runs the once-per-second updates, on which the uploader sends again what waits, until `done` holds. Each send
    /// under way ends before the next (LetTheAnalyticsSendsEnd), but while the services hold one of their answers.
    bool TickUntil(const std::function<bool()>& done, int ticks = 60) {
        for (; !done() && ticks > 0; --ticks) {
            KVN::FrameUpdateRegistry::Update(1.01f);
            (void)Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(30));
            Settle();
            Testing::LetTheAnalyticsSendsEnd(Server());
        }
        return done();
    }

    /// How many times each analytics record reached its service since `before`, by its identity; none for one that
    /// has not come since.
    [[nodiscard]] std::map<std::string, int64_t> SentSince(const std::map<std::string, int64_t>& before) const {
        std::map<std::string, int64_t> sent;
        for (const auto& [identity, times] : m_Analytics.Arrived()) {
            const auto earlier = before.find(identity);
            if (const int64_t since = times - (earlier == before.end() ? 0 : earlier->second); since > 0) {
                sent.emplace(identity, since);
            }
        }
        return sent;
    }

    /// The records whose answer a process that ended (killed, or quit) may have cut, by their identities: each that
    /// the stream took since `before` and that still waits on the device, in `waiting` (as RecordsWaitingIn gives
    /// them), so that the next start sends it again. Only these may reach their service twice.
    [[nodiscard]] std::set<std::string> CutAnswers(const std::map<std::string, int64_t>& before,
                                                   const std::map<std::string, std::string>& waiting) const {
        std::set<std::string> cut;
        for (const auto& [identity, times] : SentSince(before)) {
            if (waiting.contains(identity)) {
                cut.insert(identity);
            }
        }
        return cut;
    }

    /// The records whose answers the quits of `late` may have cut, by their identities, as `late.CutByAQuit` and more:
    /// each that the stream took since the day began from a process that a quit of the day ended, at any time, even
    /// once the next start ran, and that still waited on the device after that quit, so that the next start sends it
    /// again.
    [[nodiscard]] std::set<std::string> CutByTheQuits(const DayRun& late) {
        const std::vector<DevServer::Request> requests = Server().Requests(DevServer::Analytics::StreamRoute);
        std::set<std::string> cut = late.CutByAQuit;
        cut.merge(SentByAnEndedProcess(std::vector(requests.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                          m_StreamRequestsAtBegin, requests.size())),
                                                   requests.end()),
                                       late.Quits));
        return cut;
    }

    /// Of the stream's `requests`, the records (by their identities) that a process a quit in `quits` ended sent, and
    /// that still waited on the device after that quit.
    [[nodiscard]] static std::set<std::string> SentByAnEndedProcess(const std::vector<DevServer::Request>& requests,
                                                                    const std::vector<DayRun::Quit>& quits) {
        std::set<std::string> cut;
        for (const DevServer::Request& request : requests) {
            const std::string process = request.Header(Simulated::CloudStream::ProcessHeader);
            const std::string identity = DevServer::Analytics::IdentityOf({.Data = request.Body});
            if (std::ranges::any_of(quits, [&](const DayRun::Quit& quit) {
                    return std::to_string(quit.Process) == process && quit.Waiting.contains(identity);
                })) {
                cut.insert(identity);
            }
        }
        return cut;
    }

    /// The analytics stream and log service of the process that starts now: the services' ones, and their uploaders,
    /// which start by sending what an earlier process left waiting on the device.
    /// `whole` registers every type of the integrations, as a process of its own may; else only the two services'
    /// settings and records, once: the rest would put hooks in the SDK (the Firebase identifier's) for every later
    /// test.
    static void StartTheAnalytics(const std::string& services, bool whole = true) {
        static bool s_StreamTypes = false;
        if (whole) {
            KVN::Integrations::RegisterTypes();
        } else if (!std::exchange(s_StreamTypes, true)) {
            KVNConfig::KinesisConfig::RegisterType();
            KVN::SLSConfig::RegisterType();
            KVN::Msg_Framework_bi_kinesis_pb_client::HotFix_Initlize();
        }
        Testing::WriteSettings<KVNConfig::KinesisConfig>(Base::Json::Write(Base::ValueMap{{"ServiceUrl", services}}));
        KVN::KinesisAnalytics::Init(false);
        // The log service answers at its project's name, a dot and its address: here the two halves of the services'
        // own loopback address.
        const std::string address = services.substr(services.find("://") + 3);
        Testing::WriteSettings<KVN::SLSConfig>(
            Base::Json::Write(Base::ValueMap{{"enabled", true},
                                             {"projectName", address.substr(0, address.find('.'))},
                                             {"serviceAddr", address.substr(address.find('.') + 1)}}));
        KVN::SLSAnalytics::Init(false);
    }

    /// The game logs the day's analytics records, each told apart by the day's identity.
    static void LogRecords(const std::string& identity) {
        // A record's file is named for the partition that the shared generator draws: drawn alike on every run, the
        // files that wait are the same entries of the data folder, and so are the sweep's cases.
        Engine::Random::Seed(1);
        for (int n = 1; n <= DayRecords; ++n) {
            auto click = std::make_shared<KVN::UserClick>();
            click->Sid = n;
            click->ControlId = RecordName(identity, n);
            KVN::KinesisAnalytics::TraceEvent("pb_user_click", "bi_client_pb", click);
        }
        for (int n = DayRecords + 1; n <= DayRecords + DayLogRecords; ++n) {
            auto click = std::make_shared<KVN::UserClick>();
            click->Sid = n;
            click->ControlId = RecordName(identity, n);
            KVN::SLSAnalytics::TraceEvent("user_click", "body", click);
        }
    }

    static AuthCallBack Told(Done done) {
        return [done = std::move(done)](Code code, const std::string& message, const Base::Value&) {
            done(
                Ended(code == Code::AUTH_SUCCESS || code == Code::AUTH_SET_CHARACTER_SUCCESS, CodeName(code), message));
        };
    }

    /// The day that every sweep plays, with the session's refresh and the character set again after its login; `run`
    /// names the identity that its bind links.
    std::vector<std::pair<std::string, Step>> Day(int run) {
        auto steps = TheDay({.Services = Server().Url(),
                             .Mail = [this](Done done) { Claim(std::move(done)); },
                             .Bound = DayIdentity(run)});
        steps.insert(
            steps.begin() + 1,
            {{"refresh", [](Done done) { SDKAuth::RefreshTokenV3(Platform::Anonymous, Told(std::move(done)), {}); }},
             {"character", [](Done done) {
                  SDKAuth::SetCharacterInfo(std::make_shared<SDKCharacterInfo>(Hub().CharacterInfo()),
                                            Told(std::move(done)));
              }}});
        return steps;
    }

    /// The steps that RunDay plays: the day's account operations, and what a sweep adds after them.
    virtual std::vector<std::pair<std::string, Step>> Steps(int run) { return Day(run); }
    /// Holds the first answer of a route that the steps ask, tells how many of its answers wait, lets every held answer
    /// go and forgets a hold that nothing met: of the HTTP services, and of whatever else a sweep's steps speak to.
    virtual void Hold(const std::string& route) { Server().Inject(route, {.HoldAnswer = true}); }
    virtual size_t Holding(const std::string& route) { return Server().Holding(route); }
    virtual void LetGo() { Server().Release(); }
    virtual void Unhold() { Server().ClearFaults(); }
    /// What the rest of the game does once the event is made, before any held answer goes.
    virtual void AfterTheEvent(Event) {}
    /// What comes as the run ends in the quit of Event::QuitAsItEnds, once the main thread's queue is dropped and
    /// before the run's state goes.
    virtual void AsTheRunEnds() {}
    /// What the services do once the day has ended, before the next start that brings what the device keeps.
    virtual void EndTheDay() {}
    /// What the rest of the game leaves as the next start ends the day's process, whether a step of the day or the
    /// count of the purchases plays that start.
    virtual void BeforeTheNextStart() {}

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
        const auto paid = [done](SDKPayV3ErrorCode code, const std::string& message, const Base::Value&) {
            done(Ended(code == SDKPayV3ErrorCode::IAS_SUCCESS, CodeName(code), message));
        };
        OpenTheStore([done, item, paid](const Ended& open) {
            if (!open.Success) {
                done(open);
                return;
            }
            SDKPayV3::BuyItem(item, paid, "", "");
        });
    }

    /// The game's shop opens for the character in force: the store's set-up, then its price of the product. The store
    /// connects to its service only then, and so sends what it keeps of an earlier purchase only then.
    static void OpenTheStore(Done done) {
        SDKPayV3::Init(Hub().ClientID, "gplay", Hub().CharacterInfo().CharacterId,
                       [done](SDKPayV3ErrorCode code, const std::string& message, const Base::Value&) {
                           if (code != SDKPayV3ErrorCode::IAS_SUCCESS) {
                               done(Ended(false, CodeName(code), message));
                               return;
                           }
                           SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::GOOGLE_PAY)
                               ->ProductList(
                                   {"gems"},
                                   [done](SDKPayV3ErrorCode priced, const std::string& why, const Base::Value&) {
                                       done(Ended(priced == SDKPayV3ErrorCode::IAS_SUCCESS, CodeName(priced), why));
                                   },
                                   {});
                       });
    }

    /// The game's purchase through the wallet of that provider, for the character in force: the channel's set-up, then
    /// the payment.
    static void BuyWithWallet(const std::string& provider, Done done) {
        auto& hub = Hub();
        const auto character = hub.CharacterInfo();
        auto item = std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = hub.ClientID,
                                                              .AccountID = hub.AccountId(),
                                                              .ServerID = character.ServerId,
                                                              .Provider = provider,
                                                              .ProductID = "gems",
                                                              .Quantity = "1",
                                                              .CPProduct = "gems",
                                                              .CharacterID = character.CharacterId,
                                                              .ProductName = "Gems",
                                                              .Currency = "CNY",
                                                              .Price = "4.99"});
        SDKPayV3::Init(hub.ClientID, provider, character.CharacterId,
                       [done, item](SDKPayV3ErrorCode code, const std::string& message, const Base::Value&) {
                           if (code != SDKPayV3ErrorCode::IAS_SUCCESS) {
                               done(Ended(false, CodeName(code), message));
                               return;
                           }
                           SDKPayV3::BuyItem(
                               item,
                               [done](SDKPayV3ErrorCode paid, const std::string& why, const Base::Value&) {
                                   done(Ended(paid == SDKPayV3ErrorCode::IAS_SUCCESS, CodeName(paid), why));
                               },
                               "", "");
                       });
    }

    /// The game's claim of a mail's attachment: a mail comes for the character in force, and the game collects it.
    void Claim(Done done) {
        m_MailCharacter = Hub().CharacterInfo().CharacterId;
        m_Mail = m_Mails.Deliver(m_MailCharacter, {.HasAttachment = 1, .Subject = "supplies", .Attachment = "wood"});
        Collect(m_Mail, std::move(done), [this](int64_t id) { m_MailEvents.push_back(id); });
    }

    /// The box opens and synchronises, and the mail's attachment is taken by moving it to the collection box. `heard`,
    /// when given, hears the id of each mail that the box's events name: a new mail, and one lost at the service.
    static void Collect(int64_t mail, Done done, const std::function<void(int64_t)>& heard = nullptr) {
        const auto claim = [done, id = mail] {
            SDKMail::CollectionMail(
                std::to_string(id), "1",
                [done](bool ok, const std::string& message, const std::optional<Base::ValueMap>& taken) {
                    const Base::Value* listed = taken ? taken->Find("collected_nmids") : nullptr;
                    for (const Base::Value& each : listed && listed->IsList() ? listed->AsList() : Base::ValueList()) {
                        ++Collected()[Base::ToText(each)];
                    }
                    done(Ended(ok && listed && listed->IsList() && !listed->AsList().empty(), "", message));
                },
                std::nullopt);
        };
        SDKMailImplement::SDKMailDataListCallBack fresh;
        OnNyxFinish<SDKMailImplement::Ids> lost;
        if (heard) {
            fresh = [heard](bool, const std::string&, const std::optional<std::vector<MailDataPtr>>& mails) {
                for (const MailDataPtr& each : mails.value_or(std::vector<MailDataPtr>())) {
                    if (each && each->Base) {
                        heard(each->MailId());
                    }
                }
            };
            lost = [heard](bool, int, const std::string&, const SDKMailImplement::Ids& ids) {
                std::ranges::for_each(ids, heard);
            };
        }
        SDKMail::Init("client", nullptr, std::nullopt, false, fresh, claim, lost);
    }

    /// How often the game heard each mail, by its id, listed as collected in this process: a mail claimed twice is
    /// heard twice.
    static std::map<std::string, int>& Collected() {
        static std::map<std::string, int> s_Collected;
        return s_Collected;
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

    /// The charges of the store and of the wallets since the day began.
    static int Charges() {
        size_t charged = Simulated::Calls(Simulated::PlayBillingClass, "launchBillingFlow").size();
        for (const auto& [wallet, pay] :
             {std::pair{Simulated::AliPayClass, "buyItem"}, std::pair{Simulated::PaypalCheckoutClass, "buyItem"},
              std::pair{Simulated::WechatSdkClass, "buyItem"}, std::pair{Simulated::WechatPayH5Class, "buy"}}) {
            charged += Simulated::Calls(wallet, pay).size();
        }
        return static_cast<int>(charged);
    }

    /// The orders that the pay service made since the day began.
    std::set<std::string> OrdersSince(size_t ordersBefore) {
        const Base::ValueList orders = m_Pay.Orders();
        std::set<std::string> made;
        for (size_t index = ordersBefore; index < orders.size(); ++index) {
            made.insert(Base::ToText(orders[index]["order_id"]));
        }
        return made;
    }

    /// The day's charges and what the device keeps of them; then, when it keeps any, the next start, which sends them
    /// again; and the pay service's grants of the day's orders.
    void CountPurchases(Outcome& outcome, size_t ordersBefore) {
        outcome.Charged = Charges();
        const auto keptOfTheDay = [&] {
            const std::set<std::string> made = OrdersSince(ordersBefore);
            return static_cast<int>(std::ranges::count_if(
                KeptOrders(), [&](const std::string& order) { return order.empty() || made.contains(order); }));
        };
        outcome.Kept = keptOfTheDay();
        if (outcome.Kept > 0) {
            PlayTheNextStart();
            // Each kept payment is sent again as its channel starts, and forgotten once the pay service accepts it.
            (void)StepUntil([&] { return keptOfTheDay() == 0; }, 300);
            Settle();
        }
        for (const std::string& order : OrdersSince(ordersBefore)) {
            const int grants = m_Pay.Honoured(order);
            outcome.Granted += grants;
            outcome.GrantedTwice += grants > 1 ? 1 : 0;
        }
    }

    /// The game starts again on the same data folder, logs in the device's own account and opens its shop and each
    /// wallet, as the next day begins.
    void PlayTheNextStart() {
        for (const auto& [name, step] : NextStart()) {
            const auto answer = std::make_shared<std::optional<bool>>();
            step([answer](const Ended& ended) { *answer = ended.Success; });
            const bool answered = StepUntil([&] { return answer->has_value(); }, 120);
            // The SDK must start and log in, and the shop open; a wallet must answer its set-up.
            const bool wallet = name != "next start" && name != "next login" && name != "next shop";
            EXPECT_TRUE(answered && (wallet || **answer)) << "The next start's " << name << " failed.";
            if ((name == "next start" || name == "next login") && !(answered && **answer)) {
                return;
            }
        }
    }

    /// The next start's steps, each once the one before has answered: the SDK's start in a new process, its login, the
    /// shop opened, and each wallet set up. The start and the login are steps of their own, so that an answer of the
    /// start held across an event is asked before the login, which the game then asks of its own accord.
    std::vector<std::pair<std::string, Step>> NextStart() {
        std::vector<std::pair<std::string, Step>> steps{
            {"next start",
             [this](Done done) {
                 BeforeTheNextStart();
                 StartAgain(std::move(done));
             }},
            {"next login",
             [](Done done) {
                 // Past the throttle of quick logins, as a quit and a start again are.
                 StepFor(1);
                 SDKAuth::UnifiedLogin(Device(1), std::make_shared<Player>(std::move(done)));
             }},
            {"next shop", [](Done done) { OpenTheStore(std::move(done)); }},
        };
        for (const char* provider : {"alipayv2", "paypal", "weixin", "weixinh5"}) {
            steps.emplace_back(std::string("next ") + provider, [provider](Done done) {
                SDKPayV3::Init(Hub().ClientID, provider, Hub().CharacterInfo().CharacterId,
                               [done](SDKPayV3ErrorCode code, const std::string&, const Base::Value&) {
                                   done(code == SDKPayV3ErrorCode::IAS_SUCCESS);
                               });
            });
        }
        return steps;
    }

    /// The tokens that a session holds, as the device keeps them.
    struct HeldTokens {
        std::string Account;
        std::string Refresh;
        std::string Stored;
        std::string Character;
    };

    /// Whose each of the tokens is at the services, named as Outcome names them, and each that is another account's
    /// than `account` or another character's than `character` (the services' ids), as Outcome::NotItsOwn tells it.
    void Judge(const HeldTokens& held, const std::string& account, const std::string& character, Outcome& outcome) {
        const DevServer::Gateway::CharacterHolder holder = Gateway().HolderOfCharacterToken(held.Character);
        const struct {
            const char* Name;
            const std::string& Token;
            std::string Holder;
            std::string* Whose;
        } tokens[] = {
            {"account token", held.Account, Gateway().AccountOfToken(held.Account), &outcome.TokenOf},
            {"refresh token", held.Refresh, Accounts().AccountOfRefreshToken(held.Refresh), &outcome.RefreshOf},
            {"stored refresh token", held.Stored, Accounts().AccountOfRefreshToken(held.Stored), &outcome.StoredOf},
            {"character token", held.Character, holder.Account, &outcome.CharacterTokenOf},
        };
        // With nobody logged in, the stored refresh token is the login that the next start tries, which the day with
        // nothing late tells apart.
        std::vector<std::string> notItsOwn;
        for (const auto& [name, token, of, whose] : tokens) {
            *whose = token.empty() ? "none" : of.empty() ? "no account" : Role(of);
            if (!account.empty() && !of.empty() && of != account) {
                notItsOwn.push_back(fmt::format("the {} is of {} in a session of {}", name, *whose, Role(account)));
            }
        }
        if (!held.Character.empty()) {
            outcome.CharacterTokenOf += "/" + (holder.Character.empty() ? "none" : holder.Character);
            if (!account.empty() && !holder.Character.empty() && holder.Character != character) {
                notItsOwn.push_back(fmt::format(
                    "the character token is of the character {} in a session of the character {}",
                    holder.Character.empty() ? "none" : holder.Character, character.empty() ? "none" : character));
            }
        }
        outcome.NotItsOwn = Base::Join("; ", notItsOwn);
    }

    Outcome Look(int run) {
        Outcome outcome{.Account = Role(Hub().AccountId()),
                        .Character = Hub().CharacterInfo().CharacterId,
                        .Remembered = Remembered(),
                        .DayBound = Linked(DayIdentity(run)),
                        .EventBound = Linked(EventIdentity(run)),
                        .Claimed = Claimed()};
        Judge({.Account = Hub().AccountToken(),
               .Refresh = Hub().RefreshToken(),
               .Stored = Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY).value_or(""),
               .Character = GlobalUtil::CharacterJwtToken()},
              Hub().AccountId(), Hub().CharacterInfo().CharacterId, outcome);
        return outcome;
    }

    /// Makes the event, stepped and never settled: a settling would wait for the held answer.
    void Make(Event event, int run) {
        m_EventRefused = false;
        // From here on the session that the day logged in may be gone, even while the event is still being made.
        m_SessionEnded = m_SessionEnded || EndsTheSession(event);
        // Shared, as the answer may come after a failed wait.
        const auto done = std::make_shared<std::optional<bool>>();
        const Done note = [done](const Ended& ended) { *done = ended.Success; };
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
        case Event::Unbind:
            m_Accounts.Unlink("anonymous:" + DayIdentity(run));
            return;
        case Event::QuitAndRestart:
            Restart(note);
            break;
        case Event::QuitAsItEnds:
            Restart(note, [this] { AsTheRunEnds(); });
            break;
        }
        EXPECT_TRUE(StepUntil([&] { return done->has_value(); }, 120)) << NameOf(event) << " was not answered.";
        m_EventRefused = done->has_value() && !**done;
    }

    /// What the start of the game's process sets up: its login channel and its store.
    static void StartTheProcess() {
        AMLoginProxy::BootstrapInit();
        SDKPayGplayProxy::BootstrapInit();
    }

    /// The game quits and starts again on the same data folder: the SDK's start, then the login of every start.
    void Restart(const Done& done, const std::function<void()>& asTheRunEnds = {}) {
        // Stepped, never settled: the last process's request that waits for its answer keeps a thread of the device
        // busy.
        const auto started = std::make_shared<std::optional<bool>>();
        StartAgain([started](const Ended& ended) { *started = ended.Success; }, asTheRunEnds);
        if (!StepUntil([&] { return started->has_value(); }, 120) || !**started) {
            ADD_FAILURE() << "The SDK did not start again after the quit.";
            done(false);
            return;
        }
        StepFor(1);
        SDKAuth::UnifiedLogin(Device(1), std::make_shared<Player>(done));
    }

    /// The game's process ends and starts again on the same data folder; `done` hears how the SDK's start ended.
    void StartAgain(Done done, const std::function<void()>& asTheRunEnds = {}) {
        const uint64_t ended = Simulated::DeviceThreads::Process();
        QuitAndEndTheProcess(asTheRunEnds);
        // What the ended process's services took and what still waits on the device after it, before the next
        // process's uploaders send it again.
        const std::map<std::string, std::string> waiting = RecordsWaitingIn(Engine::Application::PersistentDataPath());
        m_CutByAQuit.merge(CutAnswers(m_ArrivedAtBegin, waiting));
        DayRun::Quit& quit = m_Quits.emplace_back(DayRun::Quit{.Process = ended});
        for (const auto& [identity, file] : waiting) {
            quit.Waiting.insert(identity);
        }
        StartTheProcess();
        // The process that ended took its wallets, push channels and analytics uploader along.
        StartTheWallets();
        Push::BootstrapChannels();
        StartTheAnalytics(Server().Url(), false);
        SDKMailImplement::Instance().DeInit();
        Hub().Init(
            std::make_shared<SDKAppInfo>(AppInfo()),
            [done = std::move(done)](bool success, const std::string& message, const std::optional<std::string>&) {
                // The wallets' settings come with every start, as with the first.
                SetThePayConfig();
                done(Ended(success, "", message));
            });
    }

    /// A fresh start of the day: nobody logged in, the mail box closed, no push token uploaded, past the throttle of
    /// quick logins.
    virtual void Begin() {
        m_ArrivedAtBegin = m_Analytics.Arrived();
        m_CutByAQuit.clear();
        m_Quits.clear();
        m_SessionEnded = false;
        m_StreamRequestsAtBegin = Server().Requests(DevServer::Analytics::StreamRoute).size();
        SDKMailImplement::Instance().DeInit();
        m_Mail = 0;
        m_MailEvents.clear();
        // As on the first day, when the device had no avatar of the character yet and so asked the file service.
        if (const std::string& avatars = SDKFileServer::AvatarCacheFolder(); !avatars.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(avatars, ignored);
        }
        // As on a day past the period of the last upload, which the login uploads again.
        Engine::Preferences::DeleteKey(SDKPush::UploadedTokenKey);
        const auto out = std::make_shared<std::optional<Code>>();
        SDKAuth::LogOutV3([out](Code code, const std::string&, const Base::Value&) { *out = code; });
        (void)StepUntil([&] { return out->has_value(); }, 60);
        Settle();
        StepFor(1);
        Settle();
    }

    /// How long a step may take to answer once nothing holds its answer: longer than the SDK's own longest wait for an
    /// answer that never comes (the chat's two minutes for a request's), after which the game is told of a failure.
    static constexpr double AnswerLimit = 180;

    /// Runs the day. With `held`, holds the first answer of that route asked from step `holdAt` on, makes the event
    /// while it is held and lets it go; without, makes the event after step `eventAfter` answered (before the first
    /// step when it is -1), or ends the day there without it when `makeTheEvent` is false. The day ends with the event,
    /// or `alsoPlay` steps after it. A request that a step makes after its own answer may come during the next step,
    /// so a hold from step `holdAt` on may be met there; the run tells where it was met.
    DayRun RunDay(int run, const std::optional<std::string>& held, Event event, int eventAfter, int alsoPlay = 0,
                  bool makeTheEvent = true, std::optional<int> holdAt = std::nullopt) {
        Begin();
        Simulated::RecordCalls();
        const size_t ordersBefore = m_Pay.Orders().size();
        const auto logins = std::make_shared<int>(0);
        // Again after a restart, whose new SDK has no listener of the last one.
        const auto listen = [&] {
            Hub().UnregisterEvent(SDKEventBus::V3EventType::OnCharacterLogin, this);
            Hub().RegisterEvent(
                SDKEventBus::V3EventType::OnCharacterLogin, [logins](const Base::ValueList&) { ++*logins; }, this);
        };
        listen();
        DayRun result;
        if (held && !holdAt) {
            Hold(*held);
        }
        bool made = false;
        int loginsAtTheEvent = 0;
        size_t mailEventsAtTheEvent = 0;
        const bool quit = IsAQuit(event);
        std::shared_ptr<std::optional<bool>> heldAnswer;
        bool answeredBefore = false;
        const auto steps = Steps(run);
        const auto make = [&] {
            made = true;
            if (!makeTheEvent) {
                return;
            }
            Make(event, run);
            result.EventRefused = m_EventRefused;
            AfterTheEvent(event);
            listen();
            loginsAtTheEvent = *logins;
            mailEventsAtTheEvent = m_MailEvents.size();
        };
        if (!held && eventAfter < 0) {
            make();
        }
        for (int at = 0; at < static_cast<int>(steps.size()) && (!made || alsoPlay-- > 0); ++at) {
            if (held && holdAt == at) {
                Hold(*held);
            }
            const auto answer = std::make_shared<std::optional<bool>>();
            steps[at].second([answer](const Ended& ended) {
                EXPECT_FALSE(*answer) << "Answered again.";
                *answer = ended.Success;
                Testing::SweepCase::Progressed();
            });
            const auto asked = [&] { return held && Holding(*held) > 0; };
            (void)StepUntil([&] { return answer->has_value() || asked(); }, 120);
            if (held && asked()) {
                result.HeldAt = at;
                result.HeldStep = steps[at].first;
                make();
                heldAnswer = answer;
                answeredBefore = answer->has_value();
                LetGo();
                // A game that has quit waits for nothing more: only the restarted one plays on.
                EXPECT_TRUE(quit || StepUntil([&] { return answer->has_value(); }, AnswerLimit))
                    << steps[at].first << " was not answered after its answer was let go.";
            } else if (!held && at == eventAfter) {
                EXPECT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << steps[at].first;
                make();
            }
            EXPECT_TRUE(quit || StepUntil([&] { return answer->has_value(); }, AnswerLimit))
                << steps[at].first << " was not answered.";
        }
        if (!made && held) {
            // The route was asked by nothing of the day this time: its fault waits for nobody.
            Unhold();
        }
        LetGo();
        for (int drain = 0; drain < 10; ++drain) {
            Settle();
        }
        result.SucceededAfterTheEvent = heldAnswer && !answeredBefore && heldAnswer->value_or(false);
        result.CharacterLoginsAfterTheEvent = *logins - loginsAtTheEvent;
        if (made) {
            for (size_t index = mailEventsAtTheEvent; index < m_MailEvents.size(); ++index) {
                if (std::ranges::any_of(m_Mails.Mails(m_MailCharacter), [&](const DevServer::MailService::Mail& mail) {
                        return mail.Id == m_MailEvents[index];
                    })) {
                    result.MailEventsAfterTheEvent.push_back(m_MailEvents[index]);
                }
            }
        }
        if (m_Mail != 0) {
            const auto heard = Collected().find(std::to_string(m_Mail));
            result.MailHeard = heard == Collected().end() ? 0 : heard->second;
            result.MailAskedAgain = m_Mails.Repeated(m_Mail);
        }
        result.Left = Look(run);
        result.CutByAQuit = m_CutByAQuit;
        result.Quits = m_Quits;
        EndTheDay();
        CountPurchases(result.Left, ordersBefore);
        Simulated::StopRecordingCalls();
        Hub().UnregisterEvent(SDKEventBus::V3EventType::OnCharacterLogin, this);
        return result;
    }

    /// The ids of the mails that the events of the box that the day's claim opened named, in the order heard.
    [[nodiscard]] const std::vector<int64_t>& MailEvents() const { return m_MailEvents; }

    DevServer::AccountService& Accounts() { return m_Accounts; }
    DevServer::PayService& Pay() { return m_Pay; }
    DevServer::MailService& Mails() { return m_Mails; }
    /// The ids of the mails that the mail service keeps for `character`.
    [[nodiscard]] std::set<int64_t> MailIdsOf(const std::string& character) {
        std::set<int64_t> ids;
        for (const DevServer::MailService::Mail& mail : m_Mails.Mails(character)) {
            ids.insert(mail.Id);
        }
        return ids;
    }
    /// Expires each mail of `character` that `kept` lacks, as its expiry would take it: each day of a sweep is given a
    /// mail, which its collection moves to a box that keeps it, and without this each case's mail box would be longer
    /// than the last case's, its sync writing each of them.
    void ExpireMailsBeyond(const std::string& character, const std::set<int64_t>& kept) {
        for (const int64_t mail : MailIdsOf(character)) {
            if (!kept.contains(mail)) {
                m_Mails.Expire(character, mail);
            }
        }
    }

    DevServer::MessageService m_Messages{Server(), Gateway()};
    DevServer::FileService m_Files{Server(), Gateway()};
    DevServer::Analytics m_Analytics{Server()};

    /// Set in a process that plays a day of the device, whose data folder the next day's process takes over.
    bool m_KeepTheDevice = false;
    /// Whether the game was told that the last event it made failed.
    bool m_EventRefused = false;
    /// Whether the day has made an event that ends the session it logged in (EndsTheSession), as soon as it begins
    /// making it: what the session would have asked after that is no longer due.
    bool m_SessionEnded = false;

private:
    DevServer::AccountService m_Accounts{Server(), Gateway(), {.ClientKey = "test-client-key"}};
    DevServer::PayService m_Pay{Server(), Gateway()};
    DevServer::MailService m_Mails{Server(), Gateway()};
    /// The day's mail and the character it came for; 0 before it came.
    int64_t m_Mail = 0;
    std::string m_MailCharacter;
    /// The ids of the mails that the events of the box that the day's claim opened named, in the order heard.
    std::vector<int64_t> m_MailEvents;
    /// What the analytics services had taken as the day began, and the records whose answers its quits may have cut.
    std::map<std::string, int64_t> m_ArrivedAtBegin;
    std::set<std::string> m_CutByAQuit;
    std::vector<DayRun::Quit> m_Quits;
    size_t m_StreamRequestsAtBegin = 0;
};

} // namespace NYX
