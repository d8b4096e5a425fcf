// Every file and folder that the SDK's account day keeps, damaged in every way, and the day played again; and every
// write of the day failed in turn.
#include "AccountDay.h"

#include "base/codec/Json.h"
#include "devserver/chat/ChatServer.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/files/FileService.h"
#include "devserver/services/message/MessageService.h"
#include "host/simulated/studio/SdkCore.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "platform/engine/Advertising.h"
#include "sdk/chat/ChatClient.h"
#include "sdk/chat/ChatFixture.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/collector/NetStats.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/storage/ObjectDatabase.h"
#include "sdk/pay/alipay/AliPay.h"
#include "sdk/pay/paypal/PaypalPay.h"
#include "sdk/pay/wechat/WechatPay.h"
#include "sdk/services/files/SDKFileServer.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "sdk/services/push/PushChannels.h"
#include "sdk/services/push/SDKPush.h"
#include "support/assets/Assets.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/main/SweepRules.h"
#include "support/sdk/DatabaseSystemCalls.h"
#include "support/sdk/SdkTest.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

namespace NYX {
namespace {

/// Whether a file that can be read holds nothing but zeros.
bool OnlyZeros(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    for (char each = 0; in.get(each);) {
        if (each != 0) {
            return false;
        }
    }
    return true;
}

/// Whether the system asked the day's process to quit (SIGTERM), as the write faults' quit does. Heard from the start
/// of the process, before the fixture makes the data folder, whose first write the quit may come at.
std::atomic<bool> s_QuitAsked{false};
[[maybe_unused]] const bool s_QuitHeard = [] {
    if (const char* mode = std::getenv("KVN_FAULT_MODE"); mode && std::string_view(mode) == "quit") {
        std::signal(SIGTERM, [](int) { s_QuitAsked = true; });
    }
    return true;
}();

/// The private history that `store` keeps, one "dbid:text" to a message, sorted; none where the disk refused the read
/// for what passes. A read may write: one that finds what a refused transaction left in the journal puts the database
/// back first, and a full or failing disk refuses that as it refuses any write, which the store's own readers take as a
/// read to make again. What does not pass, a database that cannot be opened for good, stops the day as it stood.
std::optional<std::vector<std::string>> KeptHistoryOf(Chat::ChatHistoryStore& store) {
    std::vector<std::string> kept;
    try {
        for (const Chat::ChatMessageDataBaseModel& message : store.GetPrivateMessageWithTimeDesc()) {
            kept.push_back(message.Dbid + ":" + Testing::TextOfBody(message.Body));
        }
    } catch (const DatabaseException&) {
        if (!MayPassLater(std::current_exception())) {
            throw;
        }
        return std::nullopt;
    }
    std::ranges::sort(kept);
    return kept;
}

/// The SDK's day in a process of its own over the data folder that the last one left: a login with a character, which
/// uploads the device's push token, the character's private chat (a message sent, one heard, and the private history
/// synced, a message sent to it while it was away among them), a purchase at the store and one with each wallet, a
/// mail's attachment claimed, a file and the character's avatar downloaded, a bind and analytics records logged, ended
/// while the pay service does not verify and the analytics stream and log service refuse, so that every payment and
/// record waits on the device; then, for every file and folder of that data folder (the folder itself too), found by
/// walking it, each damage that fits it, and the day again in a new process. What the services keep of it (the grants,
/// the claim, the binding) and the session it ends with, with whose account each of its tokens and its stored refresh
/// token is at the services, must be those of a day after no damage, and none of those tokens another account's or
/// another character's; each waiting payment must reach the pay service again, and be granted once, whatever the
/// damage short of the data folder deleted whole; each waiting analytics record must reach its service once, unless the
/// damage may have lost it, each that the day logs once, and none twice; the device identifier stays unless the damage
/// reached its own file; the private history that the device keeps after its sync holds every private message of the
/// server exactly once; the push token is uploaded once a day at most and its upload kept; no day may go
/// KVN_SWEEP_LIMIT seconds without progress (its output, or what it tells) nor outlast ten times that; and no file
/// goes, behind a link, beside the damaged entry or below a folder whose rights alone were taken, that a day after no
/// damage keeps.
///
/// scripts/soak --sweep files runs every case (KVN_SWEEP_SAMPLE=0), a shard of them (KVN_SWEEP_SHARD=K/N) or one
/// (KVN_SWEEP_CASE=path:damage); the suite runs a sample chosen by KVN_SOAK_SEED. Each case runs as a
/// Testing::SweepCase (see DayCaseLimit) and is told as it settles, so that where one ends the process, scripts/soak
/// goes on past it in a fresh one, which shows the cases settled before (KVN_SWEEP_SETTLED) as they ended and plays the
/// rest.
class KeptFilesDaySweep : public AccountDay {
protected:
    KeptFilesDaySweep() { StartTheWallets(); }

    /// The character that chats privately with the day's character, on a socket of its own.
    static constexpr const char* ChatPeer = "1002";

    [[nodiscard]] static Chat::ChatHistoryStore& History() {
        return dynamic_cast<Chat::ChatHistoryStore&>(*Chat::WsChatManager::Instance().HistoryStore());
    }

    /// The private history that the device keeps, as KeptHistoryOf reads it.
    [[nodiscard]] static std::optional<std::vector<std::string>> KeptHistory() { return KeptHistoryOf(History()); }

    /// The game's private chat in the day: the chat logs the character in, which syncs the private history, sends the
    /// peer a message and hears one from it, each once and kept.
    /// Serves the days' chat from its proxy, and answers the file of its certificate, which lies beside the data
    /// folder: damaging that would damage the test's set-up, not what the device keeps. The peer, which sends the day's
    /// character a message while it is away, speaks from this process.
    std::string ServeTheDaysChat(DevServer::ChatServer& chat) {
        chat.SetTokenCheck([this](const std::string& character, const std::string& token) {
            return Gateway().IsCharacterToken(token, character) ||
                   (character == ChatPeer && token == std::string("token-") + ChatPeer);
        });
        const std::string trusted = (Testing::ScratchDir() / "chat-proxy.pem").string();
        Testing::ServeChat(chat, Services(), trusted);
        Testing::TrustChat(trusted);
        return trusted;
    }

    /// How the game's private chat of the day ended, with what the game heard of a failure: the login's message, or
    /// the send's. A history that lacks the messages is no word the game hears, and may be kept later in the day.
    Ended ChatPrivately(int port, const std::string& tag) {
        m_Chat = std::make_unique<Chat::ChatClient>(m_ChatHandler, Engine::Application::PersistentDataPath(), false,
                                                    true, 15, 0);
        m_Chat->SetSessionCacheEnable(true);
        m_Chat->Login(10);
        if (!StepUntil([&] { return m_ChatHandler->Has("OnLogin "); }, 60)) {
            return false;
        }
        if (const std::string login = m_ChatHandler->Last("OnLogin "); login != "OnLogin true ") {
            return {false, "", login.substr(std::string_view("OnLogin false ").size())};
        }
        const Chat::TextPayloadVal text = Chat::PayloadHelper::CreateTextPayloadValue("sent " + tag, std::nullopt);
        const std::string id = m_Chat->SendMessage(Testing::JidOf(ChatPeer), Chat::MsgType::PeerToPeer, &text,
                                                   std::nullopt, nullptr, std::nullopt);
        Testing::Sender peer(ChatPeer, port);
        if (id.empty() || !StepUntil([&] { return peer.Count("login") == 1; }, 60)) {
            return false;
        }
        m_ChatTag = tag;
        peer.Send(Testing::JidOf(Hub().CharacterInfo().CharacterId), "heard " + tag);
        const auto heard = [&] {
            return std::ranges::any_of(m_ChatHandler->Received, [&](const Chat::ChatMessage& message) {
                return message.payload && message.payload->textPayloadValue &&
                       message.payload->textPayloadValue->content == "heard " + tag;
            });
        };
        const std::string failed = "OnSendMessageFailed " + id + " ";
        if (!StepUntil(
                [&] {
                    return m_ChatHandler->Has(failed) || (m_ChatHandler->Has("OnSendMessageComplete " + id) && heard());
                },
                60)) {
            return false;
        }
        if (const std::string refused = m_ChatHandler->Last(failed); !refused.empty()) {
            return {false, "", refused.substr(failed.size())};
        }
        return StepUntil([] { return History().IsSyncOver() && History().BufferedCount() == 0; }, 60) &&
               StepUntil([&] { return KeptTheChat(); }, 60);
    }

    /// The private messages that the peer sends the character while it is away, once, before the days that the cases
    /// are held to: more than a sync page, so that a sync from nothing, or from the history that a kept data folder
    /// holds, asks more than one page, and every case's sync meets what lies between pages (a cursor kept, the next
    /// page not yet written) as the day it is held to does.
    static constexpr int AwayMessages = Chat::ChatHistoryStore::SyncPageCount + 5;

    /// The peer sends the character `count` private messages, "<tag> 1" on, each acknowledged by the proxy: texts of
    /// their own, as the judge of a history holds every text sent once.
    void SendWhileAway(const DevServer::ChatServer& chat, const std::string& character, int count,
                       const std::string& tag) {
        // The peer's socket speaks for the app that the SDK is given, and its frames come through the SDK's pump.
        if (!Hub().appInfo) {
            Hub().appInfo = std::make_shared<SDKAppInfo>(AppInfo());
        }
        StartPump();
        Testing::Sender peer(ChatPeer, chat.Port());
        ASSERT_TRUE(StepUntil([&] { return peer.Count("login") == 1; }, 60)) << "The peer did not log in.";
        for (int each = 1; each <= count; ++each) {
            peer.Send(Testing::JidOf(character), fmt::format("{} {}", tag, each));
        }
        ASSERT_TRUE(StepUntil([&] { return peer.Count("chat_ack") == static_cast<size_t>(count); }, 60))
            << "The peer's messages were not all kept: " << peer.Count("chat_ack") << " of " << count;
    }

    /// Whether the device's history holds the day's private messages, the one sent and the one heard.
    [[nodiscard]] bool KeptTheChat() const {
        // A read that the disk refused for now tells nothing yet: the day goes on, and reads again.
        const std::optional<std::vector<std::string>> history = KeptHistory();
        const auto kept = [&](const std::string& said) {
            return std::ranges::any_of(*history, [&](const std::string& each) { return each.ends_with(":" + said); });
        };
        return !m_ChatTag.empty() && history && kept("sent " + m_ChatTag) && kept("heard " + m_ChatTag);
    }

    /// The day, in the process of the role "day <services> <mail> <outcome file> <identity to bind> <end> <chat's
    /// certificate file> <chat's port>": each step
    /// once the one before has answered, then the game plays on until the paid purchases are accepted ("accepted"), or
    /// until the device keeps each of them, as a quit leaves them when the pay service does not answer ("kept"); and
    /// the player leaves the game. The outcome file says how each step ended, what session the day ended with, and
    /// the orders of the payments it found waiting as it started; the device identifier goes to "<outcome
    /// file>.identifier" as soon as the day has it.
    void PlayTheDay(const std::vector<std::string>& role) {
        m_KeepTheDevice = true;
        // Under the write faults' quit, the system asks the game to quit as one of the day's writes starts: the day
        // stops where it stands, and ends as the game's own quit ends it, writing down what waits.
        const auto quit = [] { return s_QuitAsked.load(); };
        // Each run names its file of request statistics by the time it first needs it, which the pace of the machine
        // would move by a millisecond or so: taken on the next whole second, each day's file has the same name, and
        // the data folder that the days leave holds the same entries on every run of the sweep.
        const int64_t now = CommonUtil::CurrentTimeMillis();
        SetUtcNow(std::chrono::system_clock::time_point(std::chrono::milliseconds((now / 1000 + 1) * 1000)));
        (void)NetStats::CacheHelper::CurProcessStatsFileName();
        const int64_t mail = std::stoll(role.at(2));
        const std::string identity = role.at(4);
        // The services are the first process's.
        SDKAppInfo app = AppInfo();
        app.NameAddress = role.at(1);
        app.CDNUrls = {role.at(1)};
        // A device that withholds its advertising identifier, as one with tracking limited does: its identifier then
        // holds a random part that only the kept file knows, so that a start which lost the file makes another.
        Engine::Advertising::SetSource({});
        Simulated::ScriptFailure(Simulated::AdvertisingIdClass, "loadAdvertisingId", "tracking limited");
        // The chat's proxy is the first process's, its certificate a file outside the data folder.
        Testing::TrustChat(role.at(6));
        const int chatPort = std::stoi(role.at(7));
        // The push channels start with the character's login, which uploads the device's token.
        Push::BootstrapChannels();
        // The payments that the last day left waiting, which this one must bring to the pay service.
        const std::vector<std::string> waiting = KeptOrdersOnce();
        // The start waits for the device's answer on its advertising identifier, which only a timer gives here.
        const auto started = std::make_shared<std::optional<Answer>>();
        Hub().Init(std::make_shared<SDKAppInfo>(std::move(app)),
                   [started](bool success, const std::string& message, const std::optional<std::string>& data) {
                       *started = Answer{success, message, data};
                   });
        ASSERT_TRUE(StepUntil([&] { return started->has_value() || quit(); }, 60)) << "The SDK did not start.";
        if (quit()) {
            return QuitAndEndTheProcess();
        }
        ASSERT_TRUE((*started)->Success) << (*started)->Message;
        // The analytics services are the first process's; their uploaders start by sending what the last day left
        // waiting.
        StartTheAnalytics(role.at(1));
        // The device identifier as the damaged folder gives it, and as the day leaves it.
        const std::string identifier = Foundation::GetUDID();
        // Told at once, beside the outcome, for a day that ends before its outcome.
        std::ofstream(role.at(3) + ".identifier") << identifier << "\n";
        SetThePayConfig();
        // The first day, which makes the character, finds no avatar of it yet.
        std::vector<std::pair<std::string, Step>> steps =
            TheDay({.Services = role.at(1),
                    .Chat = [this, chatPort, identity](Done done) { done(ChatPrivately(chatPort, identity)); },
                    .Mail = [mail](Done done) { mail ? Collect(mail, std::move(done)) : done(true); },
                    .Bound = identity,
                    .Avatar = mail != 0});
        steps.emplace_back("records", [identity](Done done) {
            LogRecords(identity);
            done(true);
        });
        std::string told;
        int paid = 0;
        // Under the write faults, each step's asking and answer join their log, in one order with its refusals, so
        // that a disk kept full can be given space again once the step that met its refusal has answered.
        const char* faultLog = std::getenv("KVN_FAULT_LOG");
        const auto note = [faultLog](const std::string& line) {
            if (faultLog != nullptr && *faultLog != 0) {
                std::ofstream(faultLog, std::ios::app) << line << "\n" << std::flush;
            }
        };
        // The steps that failed, with the code and the message that the game was told.
        std::vector<std::pair<std::string, Ended>> failures;
        for (const auto& [name, step] : steps) {
            if (quit()) {
                return QuitAndEndTheProcess();
            }
            const auto answer = std::make_shared<std::optional<Ended>>();
            AdvanceClock(1);
            note("asked " + name);
            step([answer](const Ended& ended) { *answer = ended; });
            const bool answered = StepUntil([&] { return answer->has_value() || quit(); }, 120);
            if (quit()) {
                return QuitAndEndTheProcess();
            }
            const char* how = !answered ? "unanswered" : (*answer)->Success ? "done" : "failed";
            told += fmt::format("{}={} ", name, how);
            note(fmt::format("answered {}={}", name, how));
            if (answered && !(*answer)->Success) {
                failures.emplace_back(name, **answer);
            }
            if (name == "mail") {
                // Told at once, beside the outcome, for a day that ends before its outcome: each mail the game heard
                // listed as collected, as often as it heard it.
                std::ofstream collected(role.at(3) + ".collected");
                for (const auto& [id, times] : Collected()) {
                    for (int time = 0; time < times; ++time) {
                        collected << id << " ";
                    }
                }
            }
            paid += Purchases.contains(name) && answered && (*answer)->Success ? 1 : 0;
        }
        if (role.at(5) == "kept") {
            (void)StepUntil([paid] { return KeptPayments() == static_cast<size_t>(paid); }, 60);
        } else {
            (void)StepUntil([] { return KeptPayments() == 0; }, 60);
        }
        // The analytics records wait on the device while their services refuse them, and are sent before the player
        // leaves when it takes them.
        if (role.at(5) == "kept") {
            (void)TickUntil([] {
                return WaitingRecords().size() >= static_cast<size_t>(DayRecords + DayLogRecords) && !RecordsSending();
            });
        } else {
            (void)TickUntil([] { return RecordsIdle() && WaitingRecords().empty(); });
        }
        // The mail box's cache is written on a thread of its own, after the claim has answered.
        (void)StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60);
        Settle();
        if (quit()) {
            return QuitAndEndTheProcess();
        }
        // Under a disk full until space comes again, the day's end answers too, for a refusal after its last step; a
        // day whose steps all succeeded then plays on while there is space, until what a day without a fault keeps has
        // landed, as the sweep sees the data folder, and only then does the player leave.
        if (const char* mode = std::getenv("KVN_FAULT_MODE"); mode && std::string_view(mode) == "until") {
            note("answered the day");
            std::ifstream in(faultLog != nullptr ? faultLog : "");
            bool refused = false;
            for (std::string line; !refused && std::getline(in, line);) {
                refused = line.ends_with(" failed");
            }
            const char* cue = std::getenv("KVN_FAULT_CUE");
            if (refused && cue != nullptr && !Base::Contains(told, "=failed") && !Base::Contains(told, "=unanswered")) {
                (void)StepUntil([landed = std::string(cue) + ".landed"] { return std::filesystem::exists(landed); },
                                60);
            }
        }
        // What a step looks for that the SDK gives the game no words of may land later in the day, as the SDK tries its
        // refused write again: the push token's upload, which only the device keeps, and the private history that the
        // chat keeps of its messages. Such a failure is no failure the game would see once it has landed, and the game
        // plays on while it may.
        const auto landedSince = [this](const std::pair<std::string, Ended>& failure) {
            return failure.second.Message.empty() && failure.second.Code.empty() &&
                   ((failure.first == "push" && PushTokenKept()) || (failure.first == "chat" && KeptTheChat()));
        };
        if (faultLog != nullptr && *faultLog != 0) {
            (void)StepUntil(
                [&] {
                    return std::ranges::none_of(failures, [&](const std::pair<std::string, Ended>& failure) {
                        return failure.second.Message.empty() && failure.second.Code.empty() && !landedSince(failure);
                    });
                },
                120);
        }
        std::erase_if(failures, landedSince);
        {
            std::ofstream out(role.at(3) + ".failures");
            for (const auto& [name, ended] : failures) {
                out << name << "\t" << ended.Code << "\t" << Base::Replace(ended.Message, "\n", " ") << "\n";
            }
        }
        // Read once the disk takes the read; a history that no read reaches in that while is told as none kept.
        std::optional<std::vector<std::string>> kept;
        (void)StepUntil([&] { return (kept = KeptHistory()).has_value(); }, 60);
        std::vector<std::string> history;
        for (const std::string& message : kept.value_or(std::vector<std::string>())) {
            history.push_back(message.substr(0, message.find(':')));
        }
        if (m_Chat) {
            m_Chat->QuitChat();
            StepFor(0.2);
            m_Chat.reset();
        }
        // The player leaves the game: the host pauses it, and the device may then end the process without a word.
        Engine::Application::NotifyPause(true);
        // The tokens that the session holds, for the services to tell whose they are.
        std::ofstream(role.at(3) + ".tokens")
            << fmt::format("{}\n{}\n{}\n{}\n", Hub().AccountToken(), Hub().RefreshToken(),
                           Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY).value_or(""),
                           GlobalUtil::CharacterJwtToken());
        std::ofstream(role.at(3)) << fmt::format("{}\n{}\n{}paid={} kept={} push-token-kept={}\n{}\n{}\n{}\n{}\n",
                                                 Hub().AccountId(), Hub().CharacterInfo().CharacterId, told, paid,
                                                 KeptPayments(), PushTokenKept(), identifier, Foundation::GetUDID(),
                                                 Base::Join(" ", history), Base::Join(" ", waiting));
    }

    /// What a day's process wrote to its outcome file, line by line, as PlayTheDay writes it; empty where the day
    /// ended before it wrote them.
    struct DayOutcome {
        /// The identity that the day bound, which also tells its analytics records apart.
        std::string Identity;
        std::string Account;
        std::string Character;
        /// How each step ended, and what the day left on the device.
        std::string Told;
        /// The device identifier that the day found at its start, and the one it ended with.
        std::string IdentifierAtStart;
        std::string Identifier;
        /// The device's private history after the sync, by the proxy's ids.
        std::string History;
        /// The orders of the payments that the day found waiting as it started.
        std::vector<std::string> Waiting;
        /// The tokens that the session held as the day ended.
        HeldTokens Held;
        /// Each step that failed, by its name, with the code and the message that the game was told.
        struct Failure {
            std::string Step;
            std::string Code;
            std::string Message;
        };
        std::vector<Failure> Failures;
    };
    static DayOutcome ReadTheDay(const std::filesystem::path& file) {
        DayOutcome outcome;
        std::ifstream tokens(file.string() + ".tokens");
        for (std::string* token :
             {&outcome.Held.Account, &outcome.Held.Refresh, &outcome.Held.Stored, &outcome.Held.Character}) {
            std::getline(tokens, *token);
        }
        std::ifstream in(file);
        for (std::string* line : {&outcome.Account, &outcome.Character, &outcome.Told, &outcome.IdentifierAtStart,
                                  &outcome.Identifier, &outcome.History}) {
            std::getline(in, *line);
        }
        if (std::string line; std::getline(in, line)) {
            outcome.Waiting = Base::Split(line, ' ');
            std::erase(outcome.Waiting, "");
        }
        std::ifstream failures(file.string() + ".failures");
        for (std::string line; std::getline(failures, line);) {
            const std::vector<std::string> fields = Base::Split(line, '\t');
            outcome.Failures.push_back({.Step = fields.at(0),
                                        .Code = fields.size() > 1 ? fields[1] : "",
                                        .Message = fields.size() > 2 ? fields[2] : ""});
        }
        return outcome;
    }

    /// How often the day's game heard each mail listed as collected, by the mail's id.
    static std::map<std::string, int> CollectedBy(const std::filesystem::path& outcome) {
        std::map<std::string, int> collected;
        std::ifstream in(outcome.string() + ".collected");
        for (std::string id; in >> id;) {
            ++collected[id];
        }
        return collected;
    }

    /// The mails that the days' games together heard collected more than once, and those of `asked` (the days' own
    /// mails) whose collection the mail service was asked again after it took the attachment.
    std::string CollectedTwice(const std::vector<std::map<std::string, int>>& days, const std::vector<int64_t>& asked) {
        std::map<std::string, int> heard;
        for (const auto& day : days) {
            for (const auto& [id, times] : day) {
                heard[id] += times;
            }
        }
        std::vector<std::string> twice;
        for (const auto& [id, times] : heard) {
            if (times > 1) {
                twice.push_back(fmt::format("{} heard {} times", id, times));
            }
        }
        for (const int64_t id : asked) {
            if (const int again = id == 0 ? 0 : Mails().Repeated(id); again > 0) {
                twice.push_back(fmt::format("{} asked again {} times", id, again));
            }
        }
        return Base::Join(", ", twice);
    }

    /// What of the private history between the character and the peer the device kept without the proxy keeping it
    /// once ("N times" or "not the proxy's"), what the proxy keeps that the device lacks ("lost"), and a text the proxy
    /// keeps more than once ("sent N times"); empty where the device's history, by the proxy's ids as the day's
    /// outcome gives them, is the proxy's.
    std::string HistoryBroken(const DevServer::ChatServer& chat, const std::string& character,
                              const std::string& history) {
        std::map<std::string, int> held;
        for (const std::string& dbid : Base::Split(history, ' ')) {
            held[dbid] += dbid.empty() ? 0 : 1;
        }
        std::erase_if(held, [](const auto& each) { return each.second == 0; });
        std::map<std::string, int> kept;
        std::map<std::string, int> texts;
        for (const auto& [dbid, body] : chat.Kept(AppInfo().ClientId(), character, ChatPeer)) {
            ++kept[std::to_string(dbid)];
            ++texts[Testing::TextOfBody(body)];
        }
        std::vector<std::string> broken;
        for (const auto& [text, count] : texts) {
            if (count > 1) {
                broken.push_back("'" + text + "' sent " + std::to_string(count) + " times");
            }
        }
        for (const auto& [dbid, count] : held) {
            if (!kept.contains(dbid)) {
                broken.push_back(dbid + " not the proxy's");
            } else if (count > 1) {
                broken.push_back(dbid + " " + std::to_string(count) + " times");
            }
        }
        for (const auto& [dbid, count] : kept) {
            if (!held.contains(dbid)) {
                broken.push_back(dbid + " lost");
            }
        }
        // A few name the fault; a whole history lost would fill the table.
        if (constexpr size_t Shown = 6; broken.size() > Shown) {
            const size_t more = broken.size() - Shown;
            broken.resize(Shown);
            broken.push_back(fmt::format("and {} more", more));
        }
        return Base::Join(", ", broken);
    }

    std::shared_ptr<Testing::RecordingChatHandler> m_ChatHandler = std::make_shared<Testing::RecordingChatHandler>();
    std::unique_ptr<Chat::ChatClient> m_Chat;
    /// The tag of the day's private messages, once the chat has sent one.
    std::string m_ChatTag;
};

/// The files that were behind a link and are gone, but those that the client lets go in a day after no damage (its
/// sent analytics records, say): a folder moved elsewhere and linked in its place is still the client's folder, used
/// through the link. What stands behind a link in a file's place is never the client's.
std::vector<std::string> GoneBehindTheLink(const std::set<std::string>& before, const std::set<std::string>& after,
                                           const std::string& path, const std::vector<std::string>& dropped) {
    std::vector<std::string> gone;
    std::ranges::set_difference(before, after, std::back_inserter(gone));
    std::erase_if(gone, [&](const std::string& file) {
        constexpr std::string_view Moved = "moved/";
        if (!file.starts_with(Moved)) {
            return false;
        }
        const std::string inside = file.substr(Moved.size());
        return std::ranges::binary_search(dropped, path == "." ? inside : path + "/" + inside);
    });
    return gone;
}

/// Damages an entry of the data folder (its path from it, "." for the folder itself) the way a case names, as the
/// client's boot's sweep does: by damage_entry of scripts/sweeps.sh, the one place that makes each damage, so that both
/// halves mean one thing by each name and a new damage is made once. A link leads to "moved" in `elsewhere`; the bytes
/// flipped are the seed's and the case's, so that a case repeated alone flips the same ones. Says what went wrong, if
/// anything: a damage that is none of the sweeps' ends with status 2.
std::string DamageEntry(const std::filesystem::path& data, const std::string& path, const std::string& damage,
                        const std::filesystem::path& elsewhere, int seed) {
    const std::string script = fmt::format(
        "source {} && player={} elsewhere={} work={} seed={} && damage_entry {} {}",
        Testing::ShellWord((Testing::SourceDir() / "scripts" / "sweeps.sh").string()),
        Testing::ShellWord(data.string()), Testing::ShellWord(elsewhere.string()),
        Testing::ShellWord(Testing::ScratchDir().string()), seed, Testing::ShellWord(path), Testing::ShellWord(damage));
    const Testing::ShellRun run = Testing::RunShell("bash -c " + Testing::ShellWord(script) + " 2>&1");
    return run.Status == 0
               ? std::string()
               : fmt::format("damage_entry {} {} ended with status {}: {}", path, damage, run.Status, run.Said);
}

/// Whether the damage reaches the file that holds the device identifier (the preferences and the copy of their last
/// save), the one case in which a start may make a new one; the sweeps' rules name it for the client's boot too.
bool HoldsTheIdentifier(const std::string& path, std::string_view damage) {
    const std::string preferences = std::filesystem::path(Engine::Preferences::FilePath()).filename().string();
    EXPECT_EQ(Testing::SweepRules::IdentityFile(), preferences) << "The sweeps' rules name another identity file.";
    return Testing::SweepRules::ReachesTheIdentity(path, damage);
}

/// Fails the case that broke an invariant, and names it on a "broke:" line, from which scripts/soak makes the command
/// that repeats it.
void TellBroken(const std::string& test, const std::string& broke, int& failed) {
    if (broke.empty()) {
        return;
    }
    ++failed;
    ADD_FAILURE() << test << ": " << broke;
    std::cout << "broke: " << test << ": " << broke << "\n";
}

/// How long one case of a day's sweep may go without progress, its day's child making progress being its own (see
/// Testing::SweepCase): five of its days' limits, so that the case's cap, five of its limits, lies beyond the caps of
/// the two days that a case plays at most, ten of a day's limits each. A day that hangs is killed by its own bounds
/// first, and its case told as failed; the case's watchdog tells one that stops between its days, or that goes on
/// beyond them, as hung.
std::chrono::seconds DayCaseLimit(std::chrono::seconds day) {
    return day * 5;
}

/// The cell of a case that an earlier run of the sweep settled (see Testing::SettledCases): its row's outcome, then
/// what else the case told, tab-separated; nothing for a case still to play. One that came to "FAILED", or that ended
/// its process ("crashed" or "hung"), counts in `failed`.
std::optional<std::vector<std::string>> SettledEarlier(const std::map<std::string, std::string>& settled,
                                                       const std::string& name, int& failed) {
    const auto earlier = settled.find(name);
    if (earlier == settled.end()) {
        return std::nullopt;
    }
    std::vector<std::string> cell = Base::Split(earlier->second, '\t');
    if (cell.front() == "FAILED" || cell.front() == "crashed" || cell.front() == "hung") {
        ++failed;
        ADD_FAILURE() << "The case " << name << " came to '" << cell.front() << "' in an earlier run.";
    }
    return cell;
}

/// Whether the case that KVN_SWEEP_CASE names is among a sweep's own; if not, says what they are like on a line that
/// the soak reads to end with status 2, as a mistyped or stale case would otherwise try nothing and pass.
bool AmongTheCases(const std::string& only, const std::vector<std::string>& cases, const std::string& sweep,
                   const std::string& like) {
    if (std::ranges::find(cases, only) != cases.end()) {
        return true;
    }
    const std::string told = fmt::format("No case 'sdk/{}' in the {} sweep: its cases are {}, such as 'sdk/{}'", only,
                                         sweep, like, cases.empty() ? std::string() : cases.back());
    ADD_FAILURE() << told;
    std::cout << told << "\n";
    return false;
}

/// The files below a folder, by their paths from it, as the sweeps' walk finds them; each folder there that it could
/// not list is added to `unread`, whose files a judge would otherwise count as gone, or never see.
std::set<std::string> FilesUnder(const std::filesystem::path& folder, std::string& unread) {
    Testing::SweepRules::Walk walk = Testing::SweepRules::FilesBelow(folder);
    for (const std::string& each : walk.Unread) {
        unread += (unread.empty() ? "" : " ") + (folder / each).lexically_normal().string();
    }
    return std::move(walk.Files);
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
    Server().Serve(DayFile, DevServer::Response::Text(DayFileText));
    const fs::path data = Engine::Application::PersistentDataPath();
    const fs::path sound = Testing::ScratchDir() / "sound";
    const fs::path elsewhere = Testing::ScratchDir() / "elsewhere";
    const fs::path told = Testing::ScratchDir() / "told";
    DevServer::ChatServer chat;
    const std::string trusted = ServeTheDaysChat(chat);
    Hub().appInfo = std::make_shared<SDKAppInfo>(AppInfo());
    StartPump();

    // A day that hangs is a failed case, not a sweep that never ends: one that shows no progress for the limit, its
    // output or what it tells, or that outruns ten times the limit, a livelock, is killed (see Testing::Bounds).
    const std::chrono::seconds limit(Testing::SoakNumber("KVN_SWEEP_LIMIT", 300));

    /// What one day left: the session it told, and what the services keep of it.
    struct Day : DayOutcome {
        int Status = 0;
        /// For a day killed as hung, the bound it outran.
        std::string Bound;
        std::string Kept;
        /// The uploads of the device's push token that the message service had from the day.
        size_t PushUploads = 0;
        /// What of the private history between the character and the peer the device kept without the proxy keeping
        /// it once ("twice" or "not the proxy's"), and what the proxy keeps that the device lacks ("lost").
        std::string HistoryBroken;
        /// The mails that the day heard collected, or asked to collect, more than once.
        std::string CollectedTwice;
        /// The pages of private history that the day's sync asked the proxy for.
        size_t SyncPages = 0;
        /// The test report of the day's process, which holds the reason of a day that could not start.
        std::string Report;
        /// Each token that the session held and that is another account's or another character's.
        std::string NotItsOwn;
        [[nodiscard]] std::string Text() const {
            return fmt::format("{}{}status={}{}", Told, Kept.empty() ? "" : Kept + " ", Status,
                               Bound.empty() ? "" : " (killed as hung: " + Bound + ")");
        }
    };
    int days = 0;
    std::string character;
    const auto play = [&](int64_t mail, std::string_view end = "accepted") {
        fs::remove(told);
        fs::remove(told.string() + ".collected");
        const fs::path report = told.string() + ".report.xml";
        fs::remove(report);
        fs::remove(told.string() + ".tokens");
        fs::remove(told.string() + ".failures");
        if (!character.empty()) {
            // A private message that comes while the character is away, for the day's sync to bring.
            Testing::Sender peer(ChatPeer, chat.Port());
            EXPECT_TRUE(StepUntil([&] { return peer.Count("login") == 1; }, 60)) << "The peer did not log in.";
            peer.Send(Testing::JidOf(character), "away " + std::to_string(days + 1));
            EXPECT_TRUE(StepUntil([&] { return peer.Count("chat_ack") == 1; }, 60)) << "The peer's message was lost.";
        }
        const size_t ordersBefore = Pay().Orders().size();
        const size_t uploadsBefore = m_Messages.Registrations().size();
        const size_t pagesBefore = chat.Received("sync_private_chat");
        // Each day binds an identity of its own, so that each bind links.
        const std::string identity = "day-bind-" + std::to_string(++days) + "@q9";
        const Testing::Watched watched =
            Testing::RunUnprivileged(fmt::format("day {} {} {} {} {} {} {}", Server().Url(), mail, told.string(),
                                                 identity, end, trusted, chat.Port()),
                                     {.Limit = limit, .Progress = {told}}, {"GTEST_OUTPUT=xml:" + report.string()});
        Day day;
        static_cast<DayOutcome&>(day) = ReadTheDay(told);
        if (fs::exists(report)) {
            day.Report = Base::File::ReadText(report.string());
        }
        day.Identity = identity;
        day.Status = watched.Status;
        day.Bound = watched.Bound;
        day.HistoryBroken = HistoryBroken(chat, day.Character, day.History);
        day.CollectedTwice = CollectedTwice({CollectedBy(told)}, {mail});
        day.PushUploads = m_Messages.Registrations().size() - uploadsBefore;
        day.SyncPages = chat.Received("sync_private_chat") - pagesBefore;
        const Base::ValueList orders = Pay().Orders();
        int granted = 0;
        for (size_t index = ordersBefore; index < orders.size(); ++index) {
            granted += Pay().Honoured(Base::ToText(orders[index]["order_id"]));
        }
        const std::string device = Accounts().AccountOf("anonymous:device-1@q9");
        Outcome whose;
        Judge(day.Held, day.Account, day.Character, whose);
        day.NotItsOwn = whose.NotItsOwn;
        day.Kept = fmt::format("granted={} claimed={} bound={} session={} token={} refresh={} stored={} "
                               "character-token={}",
                               granted, mail == 0 || Claimed(day.Character, mail),
                               !device.empty() && Accounts().AccountOf("anonymous:" + identity) == device,
                               !device.empty() && day.Account == device, whose.TokenOf, whose.RefreshOf, whose.StoredOf,
                               whose.CharacterTokenOf);
        return day;
    };

    // The first day makes the account and its character. The second ends while the pay service refuses to verify, so
    // that the folder it leaves, the one to damage, keeps every payment for the next start to send. The third, from
    // that folder undamaged, is the day that every damaged one is held to.
    const Day first = play(0);
    ASSERT_EQ(first.Status, 0) << first.Text();
    ASSERT_FALSE(first.Character.empty()) << first.Text();
    ASSERT_EQ(first.HistoryBroken, "") << "The first day's private history is not the proxy's.";
    character = first.Character;
    ASSERT_FALSE(first.Identifier.empty()) << "The first day made no device identifier.";
    ASSERT_EQ(first.PushUploads, 1u) << "The first day's login uploaded the device's push token " << first.PushUploads
                                     << " times.";
    // The character's avatar, which the days download and keep.
    m_Files.SetAvatar(first.Character, DevServer::FileService::SamplePng(8, 8, 0x3366CCFF));
    const auto deliver = [&] {
        return Mails().Deliver(first.Character, {.HasAttachment = 1, .Subject = "supplies", .Attachment = "wood"});
    };
    const size_t ordersBefore = Pay().Orders().size();
    Server().Inject("/pay2/order/honour/*", {.Status = 503}, DevServer::Server::Always);
    Server().Inject(DevServer::Analytics::StreamRoute, {.Status = 503}, DevServer::Server::Always);
    Server().Inject(DevServer::Analytics::LogRoute, {.Status = 503}, DevServer::Server::Always);
    const Day waiting = play(deliver(), "kept");
    Server().ClearFaults();
    ASSERT_EQ(waiting.Status, 0) << waiting.Text();
    ASSERT_EQ(waiting.HistoryBroken, "") << "The private history is not the proxy's.";
    ASSERT_THAT(
        waiting.Told,
        testing::StartsWith("login=done push=done chat=done purchase=done alipayv2=done paypal=done weixin=done "
                            "weixinh5=done mail=done file=done avatar=done bind=done records=done paid=5 kept=5"));
    std::vector<std::string> kept;
    const Base::ValueList orders = Pay().Orders();
    for (size_t index = ordersBefore; index < orders.size(); ++index) {
        kept.push_back(Base::ToText(orders[index]["order_id"]));
    }
    // The application's cache folder (the avatars, say) stands beside its data folder, as on the device, and its
    // entries are damaged too, named by their path from the data folder.
    const fs::path cache = Engine::Application::TemporaryCachePath();
    const fs::path cacheFromData = cache.lexically_relative(data);
    // What the device keeps beside the data folder (the store's purchases, the activity's preferences, the cache) is
    // the device's, and goes back to how that day left it before each day that follows.
    const std::vector<fs::path> beside{Testing::ScratchDir() / "play-store", Testing::ScratchDir() / "shared-prefs",
                                       cache};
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
    // The analytics records that the day left waiting.
    const std::map<std::string, std::string> records = RecordsWaitingIn(sound);
    ASSERT_EQ(records.size(), static_cast<size_t>(DayRecords + DayLogRecords))
        << "The day left not every analytics record waiting.";
    // What the stream took since `before`: the broken invariant, if any, of a day after `damaged` took `damage`: each
    // record that waited, unless the damage may have lost it (as the sweeps' rules say), and each that the day logged
    // arrived, none that arrived still waits, and none came twice.
    const auto recordsBroken = [&](const std::map<std::string, int64_t>& before, const std::string& damaged,
                                   std::string_view damage, const Day& day) {
        return RecordsBroken(
            before, day.Status == 0 ? records : std::map<std::string, std::string>{},
            [&](const std::string& file) { return Testing::SweepRules::MayLoseTheRecord(damaged, damage, file); },
            day.Status == 0 ? std::vector<std::string>{day.Identity} : std::vector<std::string>{});
    };
    // The history grows past a sync page before the day that the cases are held to, which starts from the sound folder
    // as each case does: its sync and every case's go on across pages from the history that folder keeps.
    ASSERT_NO_FATAL_FAILURE(SendWhileAway(chat, character, AwayMessages, "while away"));
    const std::map<std::string, int64_t> beforeTheReference = m_Analytics.Arrived();
    const Day reference = play(deliver());
    ASSERT_EQ(recordsBroken(beforeTheReference, "", "", reference), "");
    ASSERT_EQ(reference.Status, 0) << reference.Text();
    ASSERT_EQ(reference.NotItsOwn, "") << "A day without damage ended with a token of another.";
    ASSERT_EQ(reference.HistoryBroken, "") << "A day without damage kept a private history not the proxy's.";
    ASSERT_GT(reference.SyncPages, 1u) << "The sync of a day without damage asked one page alone.";
    std::cout << fmt::format("The day without damage synced its private history in {} pages\n", reference.SyncPages);
    ASSERT_THAT(reference.Told,
                testing::StartsWith("login=done push=done chat=done purchase=done alipayv2=done paypal=done "
                                    "weixin=done weixinh5=done mail=done file=done avatar=done "
                                    "bind=done records=done paid=5"));
    ASSERT_EQ(reference.Identifier, waiting.Identifier) << "A day without damage changed the device identifier.";
    ASSERT_NE(sent(), unsent) << "The start after the day that kept its payments sent none of them.";
    // Each case's day starts from the chat history and the mails that this day left, as its data folder starts from
    // the sound one: each day sends a private message, hears one and is sent one while away, and is given a mail, all
    // kept at the services for the same character, so that without going back to these each case's sync and its
    // judge would take a longer history and mail box than the last case's, and a case's outcome and time would hang
    // on its place in the run.
    const DevServer::ChatServer::KeptHistory startingHistory = chat.Keep();
    const std::set<int64_t> startingMails = MailIdsOf(character);
    // The files of the folder that a day after no damage lets go, such as the payment caches it empties.
    std::vector<std::string> dropped;
    std::string unreadAfterNoDamage;
    std::ranges::set_difference(FilesUnder(sound, unreadAfterNoDamage), FilesUnder(data, unreadAfterNoDamage),
                                std::back_inserter(dropped));
    ASSERT_EQ(unreadAfterNoDamage, "") << "Folders of a day without damage could not be listed.";

    std::vector<std::string> cases;
    for (const std::string& damage : Testing::SweepRules::DamagesOf("data")) {
        cases.push_back(".:" + damage);
    }
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(sound)) {
        entries.push_back(fs::relative(entry.path(), sound));
    }
    if (const fs::path soundCache = copyOf(cache); fs::exists(soundCache)) {
        entries.push_back(cacheFromData);
        for (const auto& entry : fs::recursive_directory_iterator(soundCache)) {
            entries.push_back(cacheFromData / fs::relative(entry.path(), soundCache));
        }
    }
    std::ranges::sort(entries);
    // An entry as the sound copies hold it.
    const auto soundOf = [&](const fs::path& entry) {
        const std::string name = entry.string();
        const std::string root = cacheFromData.string();
        if (name == root || name.starts_with(root + "/")) {
            return fs::path(copyOf(cache)) / fs::path(name).lexically_relative(root);
        }
        return sound / entry;
    };
    const std::vector<std::string> folderDamages = Testing::SweepRules::DamagesOf("folder");
    const std::vector<std::string> fileDamages = Testing::SweepRules::DamagesOf("file");
    for (const fs::path& entry : entries) {
        const bool folder = fs::is_directory(fs::symlink_status(soundOf(entry)));
        // A file of no bytes has none to change: a damage of its bytes alone would leave it as it was; nor has a file
        // of zeros any to zero.
        std::error_code unsized;
        const bool empty = !folder && fs::file_size(soundOf(entry), unsized) == 0 && !unsized;
        const bool zeros = !folder && !empty && OnlyZeros(soundOf(entry));
        for (const std::string& damage : folder ? folderDamages : fileDamages) {
            if ((!empty || !Testing::SweepRules::BytesOnly(damage)) &&
                (!zeros || !Testing::SweepRules::WritesZeros(damage))) {
                cases.push_back(entry.string() + ":" + damage);
            }
        }
    }
    const char* only = std::getenv("KVN_SWEEP_CASE");
    if (only && *only) {
        if (!AmongTheCases(only, cases, "kept files", "sdk/ENTRY:DAMAGE")) {
            return;
        }
        cases = {only};
    } else if (const int sample = Testing::SoakNumber("KVN_SWEEP_SAMPLE", 3);
               sample > 0 && sample < static_cast<int>(cases.size())) {
        std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
        std::ranges::shuffle(cases, random);
        cases.resize(static_cast<size_t>(sample));
    }
    cases = Testing::ShardOf(std::move(cases));

    const int seed = Testing::SoakNumber("KVN_SOAK_SEED", 1);
    std::cout << fmt::format("Kept files of the SDK's day: {} entries, {} cases\n", entries.size() + 1, cases.size());
    std::cout << fmt::format("{:<56} {:<10} {}\n", "entry", "damage", "outcome");
    int failed = 0;
    // What the runs before this one, which a crash ended, settled: shown and counted as they ended.
    const std::map<std::string, std::string> settled = Testing::SettledCases();
    for (const std::string& test : cases) {
        const size_t colon = test.rfind(':');
        const std::string path = test.substr(0, colon);
        const std::string damage = test.substr(colon + 1);
        if (const auto earlier = SettledEarlier(settled, test, failed)) {
            std::cout << fmt::format("{:<56} {:<10} {}\n", path, damage, earlier->front());
            continue;
        }
        const Testing::SweepCase running(test, DayCaseLimit(limit));
        restore();
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        // A case's damage is its own: "--case" repeats it byte for byte, alone or among the others.
        const bool folderDamaged = fs::is_directory(fs::symlink_status(path == "." ? data : data / path));
        if (const std::string wrong = DamageEntry(data, path, damage, elsewhere, seed); !wrong.empty()) {
            TellBroken(test, "the damage could not be made: " + wrong, failed);
            Testing::TellSettled(test, "FAILED");
            continue;
        }
        // A folder that the judge could not list, before the day or after it, hides what it holds.
        std::string unread;
        const std::set<std::string> behind = FilesUnder(elsewhere, unread);
        const std::vector<int> before = sent();
        const std::map<std::string, int64_t> arrived = m_Analytics.Arrived();
        chat.Restore(startingHistory);
        ExpireMailsBeyond(character, startingMails);
        const Day day = play(deliver());
        const std::vector<int> after = sent();
        // With the data folder itself gone, the device keeps nothing of what it held, a charged purchase included.
        const bool wholeFolderGone = path == "." && (damage == "missing" || damage == "file");
        // A folder whose rights alone were taken keeps every file below it.
        const bool rightsOnly = folderDamaged && Testing::SweepRules::RightsOnly(damage);
        // The data folder is the host's to give the engine: with a file in its place the engine cannot start, and
        // says why.
        const bool noStart = path == "." && damage == "file" && day.Status != 0 && day.Told.empty();
        std::string broke;
        std::vector<std::string> lost;
        for (size_t index = 0; index < kept.size(); ++index) {
            if (after[index] == before[index]) {
                lost.push_back(kept[index]);
            }
        }
        std::vector<std::string> twice;
        for (const std::string& order : kept) {
            if (Pay().Honoured(order) > 1) {
                twice.push_back(order);
            }
        }
        if (day.Status == Testing::TimedOut) {
            broke = "the day was killed as hung: " + day.Bound;
        } else if (day.Status == 0 && day.Identifier != day.IdentifierAtStart) {
            broke = fmt::format("the device identifier changed during the day from '{}' to '{}'", day.IdentifierAtStart,
                                day.Identifier);
        } else if (day.Status == 0 && day.Identifier != waiting.Identifier && !HoldsTheIdentifier(path, damage)) {
            broke = fmt::format("the device identifier changed from '{}' to '{}'", waiting.Identifier, day.Identifier);
        } else if (day.PushUploads > 1) {
            broke = fmt::format("the device's push token was uploaded {} times in one day", day.PushUploads);
        } else if (!lost.empty() && !wholeFolderGone) {
            broke = "a kept payment never reached the pay service again: " + Base::Join(" ", lost);
        } else if (!twice.empty()) {
            broke = "a kept payment was granted twice: " + Base::Join(" ", twice);
        } else if (const std::string analytics = recordsBroken(arrived, path, damage, day); !analytics.empty()) {
            broke = analytics;
        } else if (!day.CollectedTwice.empty()) {
            broke = "a mail was collected twice: " + day.CollectedTwice;
        } else if (day.Status == 0 && !day.HistoryBroken.empty()) {
            broke = "the private history after the sync is not the proxy's: " + day.HistoryBroken;
        } else if (noStart) {
            // No day was played: what the engine said, and the file, which stays as it stood.
            if (!Base::Contains(day.Report, "'" + data.string() + "' cannot be made: a file stands in its place.")) {
                broke = "the day did not start, and did not say that a file stands in the data folder's place";
            } else if (!fs::is_regular_file(fs::symlink_status(data)) ||
                       Base::File::ReadText(data.string()) != "not a folder\n") {
                broke = "the file in the data folder's place did not stay as it stood";
            }
        } else if (day.Status != 0) {
            broke = "the day ended with status " + std::to_string(day.Status) + ": " + day.Text();
        } else if (!day.NotItsOwn.empty()) {
            broke = "the session holds a token of another: " + day.NotItsOwn;
        } else if (day.Character != reference.Character) {
            broke = "the day played the character '" + day.Character + "', not '" + reference.Character + "'";
        } else if (day.Text() != reference.Text()) {
            broke = "left " + day.Text() + "; a day without damage left " + reference.Text();
        } else if (std::vector<std::string> gone =
                       GoneBehindTheLink(behind, FilesUnder(elsewhere, unread), path, dropped);
                   !gone.empty()) {
            broke = "deleted behind the link: " + Base::Join(" ", gone);
        } else if (!unread.empty()) {
            broke = "the folders behind the link could not be listed: " + unread;
        } else if (!wholeFolderGone) {
            // Nothing outside the damaged entry goes that a day after no damage keeps. This asks more than the sweeps'
            // rules' cache folders, which the client's boot and the late-answer sweep hold to: the day is held to what
            // a day after no damage does, a cache's files too, since the same steps refill them. A folder whose rights
            // alone were taken holds its files whole: they are kept too, but those of a cache, which the client may
            // let go where it could not read them. They are looked at as their owner would, the rights given back.
            if (const fs::path damaged = path == "." ? data : data / path;
                rightsOnly && fs::is_directory(fs::symlink_status(damaged))) {
                std::error_code ignored;
                fs::permissions(damaged, fs::status(soundOf(path)).permissions(), ignored);
            }
            std::vector<std::string> gone;
            std::ranges::set_difference(FilesUnder(sound, unread), FilesUnder(data, unread), std::back_inserter(gone));
            std::erase_if(gone, [&](const std::string& file) {
                const bool below = path == "." || file == path || file.starts_with(path + "/");
                return (below && (!rightsOnly || Testing::SweepRules::InACache(file))) ||
                       std::ranges::binary_search(dropped, file);
            });
            if (!gone.empty()) {
                broke = "deleted beside the damaged entry: " + Base::Join(" ", gone);
            } else if (!unread.empty()) {
                broke = "the folders could not be listed to see what they keep: " + unread;
            }
        }
        std::string outcome = !broke.empty() ? "FAILED" : noStart ? "no start: the engine says why" : "the day again";
        if (broke.empty() && !lost.empty()) {
            outcome += fmt::format(", {} kept payments lost with the entry", lost.size());
        }
        std::cout << fmt::format("{:<56} {:<10} {}\n", path, damage, outcome);
        TellBroken(test, broke, failed);
        Testing::TellSettled(test, outcome);
    }
    std::cout << fmt::format("Kept files of the SDK's day: {} of {} cases held every invariant.\n",
                             cases.size() - failed, cases.size());
}

/// An operation of the write faults' log: "<n> <operation> <path> <outcome>".
struct Operation {
    std::string Name;
    std::string Path;
    std::string Outcome;
    /// Whether it was one of the further operations that a case fails once after its own ("then ...").
    bool Then = false;
};

std::vector<Operation> OperationsIn(const std::filesystem::path& log) {
    std::vector<Operation> operations;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find(' ');
        const size_t last = line.rfind(' ');
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos || last <= second || line.starts_with("total ")) {
            continue;
        }
        operations.push_back({.Name = line.substr(first + 1, second - first - 1),
                              .Path = line.substr(second + 1, last - second - 1),
                              .Outcome = line.substr(last + 1),
                              .Then = line.starts_with("then ")});
    }
    return operations;
}

/// The kind of an operation: its name and its path from "<data>" (or "<cache>", the cache folder beside it, as the
/// write faults name them), made alike as the sweeps' rules say.
std::string KindOf(const Operation& operation, const std::string& data, const std::string& cache) {
    std::string path = operation.Path;
    for (const auto& [root, name] : {std::pair{data, "<data>"}, std::pair{cache, "<cache>"}}) {
        if (path == root || path.starts_with(root + "/")) {
            path = name + path.substr(root.size());
            break;
        }
    }
    return Testing::SweepRules::KindOf(operation.Name + " " + path);
}

/// The path of an operation's kind (KIND or KIND#COUNT), without the operation's name and count.
std::string PathOfKind(const std::string& kind) {
    const size_t space = kind.find(' ');
    const std::string path = space == std::string::npos ? kind : kind.substr(space + 1);
    return path.substr(0, path.rfind('#'));
}

/// The ways a case fails its operation, by the name a case gives them: that one alone; that one and every later one
/// until space comes again, which it does once that one was refused while the day goes on; or the process killed as
/// that operation starts, so that nothing of it or after it lands; or that one refused once and the process killed as
/// its retry (the next operation on its path, or of its kind) starts, so that the next start finds what the refusal
/// left; or the process asked to quit as that operation starts (SIGTERM), the operation going on, so that the quit's
/// own writes run while the day's are half done.
constexpr std::array<const char*, 5> WriteWays{"once", "until", "kill", "once-kill", "quit"};
/// How a case beyond the count of a day without a fault is named: the case whose day met the operation, this, and the
/// operation as KIND#COUNT, which it fails once too.
constexpr std::string_view ThenWord = " then ";
/// How a day ends that the write faults killed as its operation started (see Testing::RunUnprivileged).
constexpr int KilledBySweep = 128 + SIGKILL;
/// The errors with which a file system refuses a lock, with each of which the sweep of the day's lock calls fails each
/// call once: a file system that takes no locks answers one of the first two, a lock another holds the third, a failing
/// disk the last.
constexpr std::array<const char*, 4> LockErrors{"ENOLCK", "EOPNOTSUPP", "EAGAIN", "EIO"};

/// What a sweep of the day fails, as the write faults' KVN_FAULT_OPS names it: its writes (the data folder's and the
/// cache's), in each of the ways above, or its lock calls, each once with each of the lock errors; and the title of
/// its table.
struct FaultFamily {
    const char* Ops;
    const char* Title;
    const char* What;
};
constexpr FaultFamily Writes{"writes", "Failed writes of the SDK's day", "operations"};
constexpr FaultFamily Locks{"locks", "Failed locks of the SDK's day", "lock calls"};

/// Creates the cue file that gives the disk space again once the step of the day that met the refusal of the at-th
/// operation has answered: the day notes each step's asking and answer in the faults' log, so the first answer after
/// that refusal is the step's that was on its way (or the next one's, for a refusal between two steps, or the day's end
/// for one after its last step). Until then the disk stays full, so that a write tried again at once, and never later,
/// is seen lost. Then, while the day plays on, it waits for `landed` (that what a day without a fault keeps is on the
/// disk, as far as the refusals allow) and creates the cue "<cue>.landed", which the day waits for before the player
/// leaves, for a minute of its clock at most. Stops with the day.
class SpaceAgain {
public:
    SpaceAgain(std::filesystem::path log, std::filesystem::path cue, std::string at, std::function<bool()> landed)
        : m_Watcher([log = std::move(log), cue = std::move(cue), at = std::move(at) + " ",
                     landed = std::move(landed)](std::stop_token stop) {
              // The log is the faulted process's, the data folder its: there is no other signal to wait on across it.
              constexpr std::chrono::milliseconds Poll(20);
              for (bool spaced = false; !spaced && !stop.stop_requested();) {
                  std::ifstream in(log);
                  bool refused = false;
                  for (std::string line; !spaced && std::getline(in, line);) {
                      refused = refused || (line.starts_with(at) && line.ends_with(" failed"));
                      spaced = refused && line.starts_with("answered ");
                  }
                  if (!spaced) {
                      std::this_thread::sleep_for(Poll);
                  }
              }
              if (stop.stop_requested()) {
                  return;
              }
              std::ofstream(cue) << "space again\n";
              while (!stop.stop_requested() && !landed()) {
                  std::this_thread::sleep_for(Poll);
              }
              if (!stop.stop_requested()) {
                  std::ofstream(cue.string() + ".landed") << "landed\n";
              }
          }) {}

private:
    std::jthread m_Watcher;
};

/// Whether a file's making (or its folder's) was refused, with nothing yet to write in it, as a database that a login
/// opens: it is made again where it is first used, on the next start at the latest.
bool RefusedItsMaking(const std::vector<Operation>& refused, const std::string& path) {
    return std::ranges::any_of(refused, [&](const Operation& each) {
        return each.Outcome == "failed" && (each.Name == "open" || each.Name == "mkdir") &&
               (each.Path == path || path.starts_with(each.Path + "/"));
    });
}

/// Whether a copy of the preferences (the file or the copy of its last save) holds the text: an identifier that a
/// killed day had made whole on the disk, which the next start must keep.
bool KeptInThePreferences(const std::string& text) {
    const std::string path = Engine::Preferences::FilePath();
    return !text.empty() && std::ranges::any_of(std::array{path, path + ".last"}, [&](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return Base::Contains(bytes, text);
    });
}

/// The SDK's day (KeptFilesDaySweep's) from an empty data folder, in a process of its own with every operation under
/// the data folder and the cache folder beside it that a full disk can refuse counted (a file opened to be written, a
/// write, a truncation, a sync, a rename, a folder made: the write faults library, preloaded), while the analytics
/// stream and log service turn down the first send of each record, so that the records' caches are written too; then
/// again from an empty data folder for each of them with that one failed for no space (and for one, with an I/O error),
/// or with every operation from it on failed until the step that met its refusal has answered (or the day has ended)
/// and then space again while the day plays on, or with the process killed as it starts; and once more after it, with
/// space, as the next start. Each step of a faulted day that was not killed answers once, a success or a failure the
/// game is told of in the words of the disk (no space, or an I/O error), unless the step is one the SDK gives the game
/// no words of and it landed later in the day, or it failed with no write of its own refused, after an earlier step's
/// refusal, for what that one left undone; such a day whose steps all succeeded keeps every file that a day without
/// a fault keeps (the refused write was held and tried again until it landed, by the day's end where the disk had space
/// again while it played on, else by the next start); no payment is granted twice, each that the game was told of is
/// granted, and each that the killed day left waiting is granted by the next start; each analytics record that a day
/// not killed logged, and each that a killed day left waiting, has reached its service by the end of the next start or
/// still waits whole on the device, none came three times, and none twice but one that its service took from the killed
/// day and that still waited on the device after it; a mail the game was told it claimed is claimed, and none is heard
/// collected twice nor asked for again; each day's private history after its sync is the chat proxy's; neither day ends
/// holding a token of another account or character; the next start plays the whole day as the same account and
/// character, with tokens whose account is as a day without a fault leaves it, keeps those files, and keeps the device
/// identifier that the faulted day made, unless it was killed or a write of the preferences refused before a whole copy
/// of them held it. No day may go KVN_SWEEP_LIMIT seconds without progress (its output, the faults' log and trace, or
/// what it tells), nor outlast ten times that, nor end with a sanitizer's report. A day that never came
/// to its operation met no fault, and is held to all of that, its own end included; only a day that the faults killed
/// as its operation started may end unfinished. Each faulted day that was not killed traces every operation it met, and
/// each that went beyond the count of two days without a fault (the more of its kind that either met) and so only a
/// faulted day makes (a retry, a repair, a file written again) adds a case that fails it too, once, after the case's
/// own ("CASE then KIND#COUNT"), until no case adds a new one, within the sweeps' rules' bounds (a few a case, and
/// fewer under a sample). scripts/soak --sweep writes runs every case (KVN_SWEEP_SAMPLE=0), those of one way
/// (KVN_SWEEP_WAY), a shard of them (KVN_SWEEP_SHARD=K/N) or one (KVN_SWEEP_CASE=KIND#COUNT:WAY:ERROR, as the table
/// prints it); the suite runs a sample chosen by KVN_SOAK_SEED. Each case runs and is told as the kept files' are, with
/// what it met beyond the count in its cell, so that a fresh run after a crash adds the cases that it added.
class WriteFaultsDaySweep : public KeptFilesDaySweep {
protected:
    /// Where the refusals of a faulted day fell among its steps, from the faults' log, in which the day notes each
    /// step's asking ("asked STEP") and answer ("answered STEP=HOW") in one order with the refusals: the steps during
    /// which a write was refused, and those asked after a refusal of an earlier step's (or of one between steps).
    struct RefusalsAmongSteps {
        std::set<std::string> During;
        std::set<std::string> After;
    };
    static RefusalsAmongSteps RefusalsIn(const std::filesystem::path& log) {
        RefusalsAmongSteps among;
        std::ifstream in(log);
        std::string step;
        bool refused = false;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("asked ")) {
                step = line.substr(std::string_view("asked ").size());
                if (refused) {
                    among.After.insert(step);
                }
            } else if (line.starts_with("answered ")) {
                step.clear();
            } else if (line.ends_with(" failed")) {
                refused = true;
                if (!step.empty()) {
                    among.During.insert(step);
                }
            }
        }
        return among;
    }

    /// The failed steps of a day whose write the disk refused with `error` (ENOSPC or EIO) that the game was told as
    /// something other than its disk, "step (code: message)" each: the SDK tells a refused write in the words of its
    /// own storage, "Disk full" for no space (the database's "disk is full" too), and the system's "Input/output error"
    /// (the database's "disk I/O error") for an I/O error, whatever code the operation answers with. A step's failure
    /// is the refusal's that caused it (`refusals`): a step during which no write was refused, asked after an earlier
    /// step's refusal, failed for what that refusal left undone (a login whose session was never kept, say), and is
    /// no step to tell the disk's words; one whose own write was refused is, whatever came before it.
    static std::string ToldAsAnotherFailure(const std::vector<DayOutcome::Failure>& failures, const std::string& error,
                                            const RefusalsAmongSteps& refusals) {
        const std::vector<std::string_view> words =
            error == "EIO" ? std::vector<std::string_view>{"input/output error", "disk i/o error"}
                           : std::vector<std::string_view>{"disk full", "disk is full"};
        std::vector<std::string> other;
        for (const auto& failure : failures) {
            if (!refusals.During.contains(failure.Step) && refusals.After.contains(failure.Step)) {
                continue;
            }
            if (std::ranges::none_of(
                    words, [&](std::string_view said) { return Base::ContainsIgnoreCase(failure.Message, said); })) {
                other.push_back(fmt::format("{} ({}: {})", failure.Step,
                                            failure.Code.empty() ? "no code" : failure.Code,
                                            failure.Message.empty() ? "no message" : failure.Message));
            }
        }
        return Base::Join(", ", other);
    }

    /// The day played once without a fault to count what the family fails, then again with each of those failed in
    /// turn (or a sample), and held after each to what a day without a fault keeps.
    void SweepTheDay(const FaultFamily& family);
};

// A failed step is judged by the refusal that caused it: its own write's, refused while it was on its way, must be told
// in the disk's words, even after an earlier refusal; one that failed only for an earlier step's refusal is not that
// step's to tell; a failure that no refusal came before is told as the disk's or flagged.
TEST_F(WriteFaultsDaySweep, AFailedStepIsJudgedByTheRefusalThatCausedIt) {
    const std::string log = "asked login\n"
                            "answered login=done\n"
                            "asked push\n"
                            "7 write <data>/prefs failed\n"
                            "answered push=failed\n"
                            "asked purchase\n"
                            "answered purchase=failed\n"
                            "asked mail\n"
                            "then write <data>/mail/box failed\n"
                            "answered mail=failed\n";
    const std::filesystem::path file = Testing::ScratchDir() / "refusals-among-steps";
    std::ofstream(file) << log;
    const RefusalsAmongSteps refusals = RefusalsIn(file);
    EXPECT_EQ(refusals.During, (std::set<std::string>{"push", "mail"}));
    EXPECT_EQ(refusals.After, (std::set<std::string>{"purchase", "mail"}));
    const struct {
        const char* Name;
        std::vector<DayOutcome::Failure> Failures;
        std::string Flagged;
    } cases[] = {
        {"the refused step told the disk, a later one failed for it",
         {{"push", "", "Disk full"}, {"purchase", "NOT_LOGGED_IN", "not logged in"}},
         ""},
        {"the refused step told another failure",
         {{"push", "NET", "network error"}, {"purchase", "NOT_LOGGED_IN", "not logged in"}},
         "push (NET: network error)"},
        {"a step refused its own write after an earlier refusal, and told nothing of the disk",
         {{"mail", "", ""}},
         "mail (no code: no message)"},
        {"a step refused its own write after an earlier refusal, told in the disk's words",
         {{"mail", "E", "disk is full"}},
         ""},
        {"a failure that came before any refusal", {{"login", "E", "timed out"}}, "login (E: timed out)"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ToldAsAnotherFailure(each.Failures, "ENOSPC", refusals), each.Flagged) << each.Name;
    }
}

TEST_F(WriteFaultsDaySweep, EveryWriteOfTheDayFailedInTurnIsTriedAgainOrToldAndTheNextStartIsSound) {
    SweepTheDay(Writes);
}

/// The sweep of the day's lock calls: the writes sweep's day and invariants, the lock calls counted instead.
class LockFaultsDaySweep : public WriteFaultsDaySweep {};

// Each lock call of the day under the data folder (the databases' byte-range locks, taken and let go) fails once with
// each error a file system gives a lock; the day must still answer every step, lose nothing paid, sent or claimed, and
// leave a sound next start.
TEST_F(LockFaultsDaySweep, EveryLockCallOfTheDayFailedInTurnIsTriedAgainOrToldAndTheNextStartIsSound) {
    SweepTheDay(Locks);
}

void WriteFaultsDaySweep::SweepTheDay(const FaultFamily& family) {
    namespace fs = std::filesystem;
    const bool locks = std::string_view(family.Ops) == Locks.Ops;
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        PlayTheDay(Base::Split(role, ' '));
        return;
    }
    const fs::path faults = Testing::BuildDir() / "lib" / "libkvn_write_faults.so";
    ASSERT_TRUE(fs::exists(faults)) << faults << " is not built.";
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    Server().Serve("*/heartbeat", DevServer::Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    Server().Serve(DayFile, DevServer::Response::Text(DayFileText));
    const fs::path data = Engine::Application::PersistentDataPath();
    // What a whole day tells, every step done.
    const std::string wholeDay = "login=done push=done chat=done purchase=done alipayv2=done paypal=done weixin=done "
                                 "weixinh5=done mail=done file=done avatar=done bind=done records=done";
    DevServer::ChatServer chat;
    const std::string trusted = ServeTheDaysChat(chat);
    const fs::path told = Testing::ScratchDir() / "told";
    const fs::path identifierFile = told.string() + ".identifier";
    const fs::path log = Testing::ScratchDir() / "faults";
    const fs::path cue = Testing::ScratchDir() / "space-again";
    // Every operation that a faulted day met, failed or not, as a count's log names them.
    const fs::path trace = Testing::ScratchDir() / "trace";
    // A day that shows no progress for the limit (its output, the faults' log and trace), or that outruns ten times the
    // limit, a livelock, is killed as hung (see Testing::Bounds).
    const std::chrono::seconds limit(Testing::SoakNumber("KVN_SWEEP_LIMIT", 300));
    // What the device keeps beside the data folder too: a day from an empty data folder is a new device's.
    const fs::path cache = Engine::Application::TemporaryCachePath();
    const std::vector<fs::path> beside{Testing::ScratchDir() / "play-store", Testing::ScratchDir() / "shared-prefs",
                                       cache};
    const auto newDevice = [&] {
        fs::remove_all(data);
        for (const fs::path& folder : beside) {
            fs::remove_all(folder);
        }
    };
    // With KVN_SWEEP_START=warm the days swept are a returning player's second: each starts from what the first day
    // left in the data folder and beside it, kept in `returning`.
    const char* start = std::getenv("KVN_SWEEP_START");
    const bool warm = start && std::string_view(start) == "warm";
    const std::string label = warm ? "warm " : "";
    std::string title = family.Title;
    if (warm) {
        title.insert(title.rfind("day"), "second ");
    }
    const fs::path returning = Testing::ScratchDir() / "returning";
    std::vector<fs::path> kept{data};
    kept.insert(kept.end(), beside.begin(), beside.end());
    const auto keepTheDevice = [&] {
        fs::remove_all(returning);
        for (size_t each = 0; each < kept.size(); ++each) {
            if (fs::exists(kept[each])) {
                fs::create_directories(returning);
                fs::copy(kept[each], returning / std::to_string(each),
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            }
        }
    };
    // The device that a swept day starts on: a new one, or the returning player's.
    const auto startingDevice = [&] {
        newDevice();
        for (size_t each = 0; warm && each < kept.size(); ++each) {
            if (fs::exists(returning / std::to_string(each))) {
                fs::create_directories(kept[each].parent_path());
                fs::copy(returning / std::to_string(each), kept[each],
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            }
        }
    };

    struct Day : DayOutcome {
        int Status = 0;
        /// For a day killed as hung, the bound it outran.
        std::string Bound;
        /// What the device's private history after the sync holds that is not the proxy's, or lacks of it.
        std::string HistoryBroken;
        /// The mail that came for the day, 0 for none, and how often the day heard each mail listed as collected.
        int64_t Mail = 0;
        std::map<std::string, int> Collected;
        /// The orders the day made, and how many of them the pay service granted.
        std::vector<std::string> Orders;
        int Paid = 0;
        /// Whose the session's tokens were at the day's end, and each that was not of its own account and character.
        std::string Whose;
        std::string NotItsOwn;
        /// The pages of private history that the day's sync asked the proxy for.
        size_t SyncPages = 0;
    };
    int days = 0;
    std::string character;
    // A day with the faults set as `environment` says (none without it).
    const auto play = [&](std::vector<std::string> environment) {
        fs::remove(told);
        fs::remove(identifierFile);
        fs::remove(told.string() + ".collected");
        fs::remove(told.string() + ".tokens");
        fs::remove(told.string() + ".failures");
        fs::remove(log);
        fs::remove(trace);
        fs::remove(cue);
        fs::remove(cue.string() + ".landed");
        const size_t ordersBefore = Pay().Orders().size();
        const int64_t mail =
            character.empty()
                ? 0
                : Mails().Deliver(character, {.HasAttachment = 1, .Subject = "supplies", .Attachment = "wood"});
        const std::string identity = "write-bind-" + std::to_string(++days) + "@q9";
        const size_t pagesBefore = chat.Received("sync_private_chat");
        if (!environment.empty()) {
            environment.push_back("LD_PRELOAD=" + faults.string());
            environment.push_back(std::string("KVN_FAULT_OPS=") + family.Ops);
            // The data folder, and the cache folder beside it, whose files (the avatars) are written as the day plays.
            environment.push_back("KVN_FAULT_ROOT=" + data.string() + ":" + cache.string());
            environment.push_back("KVN_FAULT_LOG=" + log.string());
            environment.push_back("KVN_FAULT_TRACE=" + trace.string());
            environment.push_back("KVN_FAULT_CUE=" + cue.string());
            // The stream and the log service turn down the first send of each record that the day logs, so that each
            // is written to the device's cache and sent again from there: those writes are the day's too.
            Server().Inject(DevServer::Analytics::StreamRoute, {.Status = 429}, DayRecords);
            Server().Inject(DevServer::Analytics::LogRoute, {.Status = 429}, DayLogRecords);
        }
        const Testing::Watched watched =
            Testing::RunUnprivileged(fmt::format("day {} {} {} {} accepted {} {}", Server().Url(), mail, told.string(),
                                                 identity, trusted, chat.Port()),
                                     {.Limit = limit, .Progress = {log, trace, told}}, environment);
        Server().ClearFaults();
        Day day;
        static_cast<DayOutcome&>(day) = ReadTheDay(told);
        day.Identity = identity;
        day.Status = watched.Status;
        day.Bound = watched.Bound;
        day.Mail = mail;
        day.SyncPages = chat.Received("sync_private_chat") - pagesBefore;
        day.Collected = CollectedBy(told);
        // Told at once, so also by a day that was killed before its outcome.
        std::getline(std::ifstream(identifierFile), day.IdentifierAtStart);
        if (fs::exists(told)) {
            day.HistoryBroken = HistoryBroken(chat, day.Character, day.History);
            Outcome whose;
            Judge(day.Held, day.Account, day.Character, whose);
            day.Whose = fmt::format("token={} refresh={} stored={} character-token={}", whose.TokenOf, whose.RefreshOf,
                                    whose.StoredOf, whose.CharacterTokenOf);
            day.NotItsOwn = whose.NotItsOwn;
        }
        const Base::ValueList orders = Pay().Orders();
        for (size_t index = ordersBefore; index < orders.size(); ++index) {
            day.Orders.push_back(Base::ToText(orders[index]["order_id"]));
        }
        const size_t paid = day.Told.find("paid=");
        day.Paid = paid == std::string::npos ? 0 : std::stoi(day.Told.substr(paid + 5));
        return day;
    };
    // What a day leaves that a day after it must still find: the data folder's files, but the logs, whose names
    // carry the day's date and number. A file named by a moment (the network statistics', by the run's first request,
    // which moves with the machine's pace) counts by its folder. A folder that could not be listed is added to
    // `unread`.
    const auto files = [&](std::string& unread) {
        std::set<std::string> kept;
        for (const std::string& file : FilesUnder(data, unread)) {
            if (Base::Contains(file, "log/")) {
                continue;
            }
            const size_t name = file.rfind('/') + 1;
            const bool timed = file.find_first_not_of("0123456789", name) == std::string::npos && name < file.size();
            kept.insert(timed ? file.substr(0, name) + "<the run's start>" : file);
        }
        return kept;
    };

    // The first day makes the account and its character, and its data folder is the returning player's; the second,
    // from an empty data folder (or the returning player's) with every write counted, is the day that every faulted
    // one is held to.
    newDevice();
    const Day first = play({});
    ASSERT_EQ(first.Status, 0) << first.Told << " " << first.Bound;
    character = first.Character;
    ASSERT_FALSE(character.empty()) << first.Told;
    if (warm) {
        keepTheDevice();
    }
    // The history grows past a sync page before the history that the cases start from is kept: a new device's sync
    // from nothing, and a returning player's from the first day's history, go on across pages in every case as in the
    // days it is held to.
    ASSERT_NO_FATAL_FAILURE(SendWhileAway(chat, character, AwayMessages, "while away"));
    // The chat proxy's history that each case's days start from: as the first day left it for a returning player,
    // whose data folder holds that history; for a new device, as the days before the cases leave it. Each day sends a
    // private message, hears one and is sent one while away, and the proxy keeps them for the same character: without
    // going back to this, each case's sync and its judge would take a history longer than the last case's, and a
    // case's outcome and time would hang on its place in the run.
    DevServer::ChatServer::KeptHistory startingHistory = chat.Keep();
    // The character's avatar, which the days download.
    m_Files.SetAvatar(character, DevServer::FileService::SamplePng(8, 8, 0x3366CCFF));
    startingDevice();
    const Day reference = play({"KVN_FAULT_AT=1", "KVN_FAULT_MODE=list"});
    ASSERT_EQ(reference.Status, 0) << reference.Told << " " << reference.Bound;
    ASSERT_EQ(reference.NotItsOwn, "") << "A day without a fault ended with a token of another.";
    ASSERT_THAT(reference.Told, testing::StartsWith(wholeDay + " paid=5"));
    ASSERT_GT(reference.SyncPages, 1u) << "The sync of a day without a fault asked one page alone.";
    std::cout << fmt::format("The day without a fault synced its private history in {} pages\n", reference.SyncPages);
    std::string unreadWithoutAFault;
    const std::set<std::string> landed = files(unreadWithoutAFault);
    ASSERT_EQ(unreadWithoutAFault, "") << "Folders of a day without a fault could not be listed.";
    const std::string folder = data.string();
    // Each operation of a log by its kind and its count among that kind.
    const auto kindsIn = [&](const fs::path& file) {
        std::vector<std::string> named;
        std::map<std::string, int> counted;
        for (const Operation& operation : OperationsIn(file)) {
            const std::string kind = KindOf(operation, folder, cache.string());
            named.push_back(kind + "#" + std::to_string(++counted[kind]));
        }
        return std::pair{named, counted};
    };
    const std::vector<std::string> counted = kindsIn(log).first;
    ASSERT_FALSE(counted.empty()) << "The write faults met no operation under " << folder;
    // A second day without a fault: what the threads' pace alone changes (a mail box written once more, a record sent
    // in another batch) is no operation beyond the count.
    startingDevice();
    const Day again = play({"KVN_FAULT_AT=1", "KVN_FAULT_MODE=list"});
    ASSERT_EQ(again.Status, 0) << again.Told << " " << again.Bound;
    if (!warm) {
        startingHistory = chat.Keep();
    }
    // So too the character's mails, those of the days without a fault for either start: a returning player's data
    // folder holds the first day's alone, but a day without a fault found those of the days before it too, and keeps a
    // file of each.
    const std::set<int64_t> startingMails = MailIdsOf(character);
    // The cases are named from the day of the two that met more, or from the count that KVN_SWEEP_COUNT keeps for
    // every shard and every run of the build, so that they all list the same cases.
    const char* keptIn = std::getenv("KVN_SWEEP_COUNT");
    const Testing::SweepRules::Count count =
        Testing::SweepRules::KeptCount(keptIn ? keptIn : "", {counted, kindsIn(log).first});
    const std::vector<std::string>& kinds = count.Kinds;
    const std::set<std::string>& sound = count.Sound;
    std::set<std::string> seen;
    for (const std::string& kind : kinds) {
        seen.insert(kind.substr(0, kind.rfind('#')));
    }
    // What a day without a fault keeps that the data folder lacks, but a file whose making a refusal left to its first
    // use. A folder that could not be listed is added to `unread`.
    const auto unlanded = [&](const std::vector<Operation>& refused, std::string& unread) {
        std::vector<std::string> lacking;
        std::ranges::set_difference(landed, files(unread), std::back_inserter(lacking));
        std::erase_if(lacking,
                      [&](const std::string& file) { return RefusedItsMaking(refused, (data / file).string()); });
        return lacking;
    };

    // The ways to try: every one, or the one that KVN_SWEEP_WAY names.
    std::vector<std::string> ways(WriteWays.begin(), WriteWays.end());
    if (const char* way = std::getenv("KVN_SWEEP_WAY"); way && *way) {
        ASSERT_TRUE(std::ranges::find(ways, std::string(way)) != ways.end()) << "No way of failing is named " << way;
        ways = {way};
    }
    std::vector<std::string> cases;
    // A case of the second day is named with its label before the operation, which the cases below leave out; one
    // without it is none of the second day's.
    const char* asked = std::getenv("KVN_SWEEP_CASE");
    const std::string unlabelled = asked && std::string_view(asked).starts_with(label) ? asked + label.size() : "\n";
    const char* only = asked && *asked ? unlabelled.c_str() : asked;
    // How many cases beyond the count of a day without a fault one case may add, and all together: none bound a whole
    // sweep, which tries each it meets; a sample adds a quarter of its size (see BeyondBounds), so that the suite's and
    // CI's samples keep their time.
    Testing::SweepRules::Beyond beyondBounds = Testing::SweepRules::BeyondBounds(0);
    std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    std::vector<std::string> firsts;
    std::ranges::copy_if(kinds, std::back_inserter(firsts),
                         [](const std::string& kind) { return kind.ends_with("#1"); });
    const auto pick = [&](size_t count) {
        std::vector<std::string> picked = firsts;
        std::ranges::shuffle(picked, random);
        picked.resize(std::min(picked.size(), count));
        return picked;
    };
    if (only && *only) {
        // The cases that the day's operations make, each way it fails them, and the named one when it adds to one of
        // those further operations, each KIND#COUNT: those beyond the count never come in a day without a fault.
        std::vector<std::string> made;
        for (const std::string& kind : sound) {
            for (const char* way : WriteWays) {
                made.push_back(kind + ":" + way + ":ENOSPC");
            }
            made.push_back(kind + ":once:EIO");
        }
        if (locks) {
            // A lock call fails once, with each error that a file system gives a lock.
            made.clear();
            for (const std::string& kind : sound) {
                for (const char* error : LockErrors) {
                    made.push_back(kind + ":once:" + error);
                }
            }
        }
        const std::vector<std::string> parts = Base::Split(std::string(only), ThenWord);
        static const std::regex further(R"([a-z]+ .+#[0-9]+)");
        if (parts.size() > 1 && std::ranges::find(made, parts.front()) != made.end() &&
            std::all_of(parts.begin() + 1, parts.end(),
                        [](const std::string& part) { return std::regex_match(part, further); })) {
            made.emplace_back(only);
        }
        for (std::string& each : made) {
            each.insert(0, label);
        }
        if (!AmongTheCases(asked, made, locks ? "failed locks" : "failed writes",
                           "sdk/" + label + "KIND#COUNT:WAY:ERROR, each further operation after '" +
                               std::string(ThenWord) + "' as KIND#COUNT")) {
            return;
        }
        cases = {only};
    } else if (const int sample = Testing::SoakNumber("KVN_SWEEP_SAMPLE", 3); locks) {
        // Each lock call once with each error; a sample takes the first call of each kind in an order that the seed
        // chooses, each with one error, in turn.
        const bool some = sample > 0 && sample < static_cast<int>(kinds.size() * LockErrors.size());
        if (some) {
            beyondBounds = Testing::SweepRules::BeyondBounds(static_cast<size_t>(sample));
        }
        const std::vector<std::string> picked = some ? pick(static_cast<size_t>(sample)) : kinds;
        for (size_t index = 0; index < picked.size(); ++index) {
            for (size_t error = 0; error < LockErrors.size(); ++error) {
                if (!some || error == index % LockErrors.size()) {
                    cases.push_back(picked[index] + ":once:" + LockErrors.at(error));
                }
            }
        }
    } else if (sample > 0 && sample < static_cast<int>(kinds.size())) {
        // The first operation of each kind in an order that the seed chooses: of one way alone, that many; of all
        // ways, that many failed once, the last of them with an I/O error, half as many of each other way, and an
        // eighth as many quit and refused then killed at the retry.
        beyondBounds = Testing::SweepRules::BeyondBounds(static_cast<size_t>(sample));
        for (const std::string& way : ways) {
            // A quit and a refusal killed at its retry are tried an eighth as often, none in a sample of fewer than
            // eight (the suite's own), so that the suite keeps its time; the whole sweep and one way alone try each.
            const bool rarer = way == "once-kill" || way == "quit";
            const size_t count = ways.size() == 1 || way == "once" ? static_cast<size_t>(sample)
                                 : rarer                           ? static_cast<size_t>(sample) / 8
                                         : std::max<size_t>(1, static_cast<size_t>(sample) / 2);
            if (count == 0) {
                continue;
            }
            const std::vector<std::string> picked = pick(count);
            for (const std::string& kind : picked) {
                const bool eio = way == "once" && &kind == &picked.back() && picked.size() > 1;
                cases.push_back(kind + ":" + way + ":" + (eio ? "EIO" : "ENOSPC"));
            }
        }
    } else {
        for (const std::string& way : ways) {
            if (way == "once" || ways.size() == 1) {
                // Every operation, and for failed once, one that the seed chooses with an I/O error.
                for (const std::string& kind : kinds) {
                    cases.push_back(kind + ":" + way + ":ENOSPC");
                }
                if (way == "once") {
                    cases.push_back(kinds[std::uniform_int_distribution<size_t>(0, kinds.size() - 1)(random)] +
                                    ":once:EIO");
                }
                continue;
            }
            // The other ways at the first operation of each kind and a sample of the rest, as the boot's sweep does:
            // a whole sweep of each, which one way alone gives, is as long as that of failed once.
            std::vector<std::string> others = kinds;
            std::ranges::shuffle(others, random);
            others.resize(std::min<size_t>(others.size(), 20));
            std::set<std::string> chosen;
            for (const std::string& kind : firsts) {
                if (chosen.insert(kind).second) {
                    cases.push_back(kind + ":" + way + ":ENOSPC");
                }
            }
            for (const std::string& kind : others) {
                if (chosen.insert(kind).second) {
                    cases.push_back(kind + ":" + way + ":ENOSPC");
                }
            }
        }
    }
    cases = Testing::ShardOf(std::move(cases));

    std::cout << fmt::format("{}: {} {} of {} kinds, {} cases\n", title, kinds.size(), family.What, seen.size(),
                             cases.size());
    std::cout << fmt::format("{:<96} {}\n", "operation of a kind#its count:way:error", "outcome");
    int failed = 0;
    // A case whose day met an operation beyond the count of a day without a fault (a retry, a repair, a manifest
    // written again) adds a case that fails that one too, once, after its own (see BeyondCases): a whole sweep each
    // that it meets but those of a train between a chain of refusals in a row from its first and its last, which it
    // folds, a sample within its bounds. An added case goes with the shard of the case that added it. A case that
    // KVN_SWEEP_CASE names adds none, so that it repeats alone.
    Testing::SweepRules::BeyondCases added(beyondBounds, ThenWord);
    const size_t planned = cases.size();
    // After a case whose day met `beyond`, the operations beyond the count that it adds cases for, in the order met.
    const auto addAfter = [&](const std::string& whole, const std::vector<std::string>& beyond) {
        if (only && *only) {
            // A case repeated alone adds none, but tells what it met beyond the count, so that its further cases can
            // be named.
            for (const std::string& each : beyond) {
                std::cout << "    beyond the count: " << each << "\n";
            }
            return;
        }
        std::ranges::move(added.After(whole, beyond), std::back_inserter(cases));
        for (const std::string& each : added.Folded()) {
            std::cout << "    " << each << "\n";
        }
    };
    // What the runs before this one, which a crash ended, settled: shown and counted as they ended, each adding the
    // cases that it added then.
    const std::map<std::string, std::string> settled = Testing::SettledCases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const std::string whole = cases[index];
        if (const auto earlier = SettledEarlier(settled, label + whole, failed)) {
            std::cout << fmt::format("{:<96} {}\n", label + whole, earlier->front());
            addAfter(whole, std::vector<std::string>(earlier->begin() + 1, earlier->end()));
            continue;
        }
        const Testing::SweepCase running(label + whole, DayCaseLimit(limit));
        const std::vector<std::string> parts = Base::Split(whole, std::string_view(ThenWord));
        const std::string& test = parts.front();
        std::string thens;
        for (size_t part = 1; part < parts.size(); ++part) {
            const size_t mark = parts[part].rfind('#');
            ASSERT_NE(mark, std::string::npos) << "A further operation is KIND#COUNT: " << parts[part];
            thens +=
                parts[part].substr(mark + 1) + " " + Testing::SweepRules::PatternOf(parts[part].substr(0, mark)) + "\n";
        }
        const size_t colon = test.rfind(':');
        const size_t second = colon == std::string::npos || colon == 0 ? std::string::npos : test.rfind(':', colon - 1);
        const size_t hash = second == std::string::npos ? second : test.rfind('#', second);
        ASSERT_TRUE(hash != std::string::npos) << "A case is KIND#COUNT:WAY:ERROR: " << test;
        const std::string kind = test.substr(0, hash);
        const std::string at = test.substr(hash + 1, second - hash - 1);
        const std::string way = test.substr(second + 1, colon - second - 1);
        const std::string error = test.substr(colon + 1);
        ASSERT_TRUE(std::ranges::find(WriteWays, way) != WriteWays.end()) << "No way of failing is named " << way;
        const bool killing = way == "kill";
        const bool quitting = way == "quit";
        startingDevice();
        chat.Restore(startingHistory);
        ExpireMailsBeyond(character, startingMails);
        const std::map<std::string, int64_t> arrived = m_Analytics.Arrived();
        Day faulted;
        {
            fs::remove(log);
            fs::remove(cue);
            std::optional<SpaceAgain> space;
            if (way == "until") {
                // Space comes again once all has landed: a folder not listed yet lacks what it holds.
                space.emplace(log, cue, at, [&] {
                    std::string notYet;
                    return unlanded(OperationsIn(log), notYet).empty();
                });
            }
            faulted = play({"KVN_FAULT_AT=" + at, "KVN_FAULT_MODE=" + way, "KVN_FAULT_ERROR=" + error,
                            "KVN_FAULT_MATCH=" + Testing::SweepRules::PatternOf(kind), "KVN_FAULT_THEN=" + thens});
        }
        const std::vector<Operation> refused = OperationsIn(log);
        // Read now: the next start's day begins with a log of its own.
        const RefusalsAmongSteps refusalsAmongSteps = RefusalsIn(log);
        // What the day met beyond the count of a day without a fault, in the order it met them, but those on a path
        // that the case failed first: the retries of what it refused.
        std::vector<std::string> beyond;
        std::ranges::copy_if(kindsIn(trace).first, std::back_inserter(beyond),
                             [&](const std::string& each) { return !sound.contains(each); });
        std::ranges::stable_partition(beyond, [&](const std::string& each) {
            return std::ranges::any_of(parts, [&](const std::string& part) {
                return PathOfKind(part.substr(0, part.find(':'))) == PathOfKind(each);
            });
        });
        const auto thenFailed =
            static_cast<size_t>(std::ranges::count_if(refused, [](const Operation& each) { return each.Then; }));
        // Whether the disk had space again while the faulted day played on.
        const bool spaceAgain = fs::exists(cue);
        const bool met = std::ranges::any_of(refused, [&](const Operation& each) {
            return each.Outcome == (killing ? "killed" : quitting ? "quit" : "failed");
        });
        // A day whose kill never came met no fault at all: it is held to all that a day without one keeps, its own
        // end included, so that one which crashed or died of itself before its operation fails. A day refused once
        // whose retry never came is one refused once. A day asked to quit is held to what a killed one is, and must
        // end with status 0 besides.
        const bool quit = quitting && met;
        const bool killed = ((killing || quitting) && met) ||
                            (way == "once-kill" && std::ranges::any_of(refused, [](const Operation& each) {
                                 return each.Outcome == "killed";
                             }));
        // A folder that the judge could not list hides what it holds.
        std::string unread;
        const std::set<std::string> afterTheFault = files(unread);
        // The analytics records that the faulted day left waiting, which the next start must send.
        const std::map<std::string, std::string> leftWaiting = RecordsWaitingIn(data);
        // Those of them that their services took from the killed day, whose answers the kill cut: the next start sends
        // each again, and only these may come twice.
        const std::set<std::string> cut = killed ? CutAnswers(arrived, leftWaiting) : std::set<std::string>();
        // The identifier that the faulted day made is the device's from then on: a new one is allowed only where the
        // day was killed, or the preferences' own write refused, before a whole copy of them held it.
        const std::string made = faulted.Identifier.empty() ? faulted.IdentifierAtStart : faulted.Identifier;
        const std::string preferences = Engine::Preferences::FilePath();
        const bool preferencesRefused =
            std::ranges::any_of(refused, [&](const Operation& each) { return each.Path.starts_with(preferences); });
        const std::string keptIdentifier = (killed || preferencesRefused) && !KeptInThePreferences(made) ? "" : made;
        const Day next = play({});
        std::string broke;
        std::vector<std::string> lacking;
        std::vector<std::string> twice;
        std::vector<std::string> lost;
        int granted = 0;
        for (const Day* day : std::array<const Day*, 2>{&faulted, &next}) {
            for (const std::string& order : day->Orders) {
                granted += Pay().Honoured(order) > 0 ? 1 : 0;
                if (Pay().Honoured(order) > 1) {
                    twice.push_back(order);
                }
            }
        }
        // What the killed day left waiting on the device is a paid purchase, which the next start must bring.
        for (const std::string& order : next.Waiting) {
            if (Pay().Honoured(order) != 1) {
                lost.push_back(order);
            }
        }
        const bool toldEveryStep = !Base::Contains(faulted.Told, "unanswered") && !faulted.Told.empty();
        // The days whose analytics records must each reach its service or wait whole by the end of the next start: each
        // that logged them and was not killed, as a kill may come before a record is whole on the disk (what it left
        // waiting is held to that too).
        const auto loggedBy = [&](std::initializer_list<const Day*> each) {
            std::vector<std::string> logged;
            for (const Day* day : each) {
                if (Base::Contains(day->Told, "records=done") && !(killed && day == &faulted)) {
                    logged.push_back(day->Identity);
                }
            }
            return logged;
        };
        // A mail whose claim the game was told of is taken at the service.
        const auto unclaimed = [&](const Day& day) {
            return day.Mail != 0 && Base::Contains(day.Told, "mail=done") && !Claimed(character, day.Mail)
                       ? fmt::format(" {}", day.Mail)
                       : std::string();
        };
        const bool allDone = faulted.Told.starts_with(wholeDay);
        // A file whose making (or its folder's) was refused, with nothing yet to write in it, as a database that a
        // login opens: it is made again where it is first used, on the next start at the latest.
        std::vector<std::string> unmade;
        std::ranges::set_difference(landed, afterTheFault, std::back_inserter(unmade));
        std::erase_if(unmade,
                      [&](const std::string& file) { return !RefusedItsMaking(refused, (data / file).string()); });
        // The data folder is the device's to give an application, as the host that starts the engine does: where it
        // cannot be made there is no SDK to tell the player, and the host's start fails with the disk's error.
        const bool noStart = met && !killed && kind == "mkdir <data>" && faulted.Told.empty();
        if (faulted.Status == Testing::TimedOut || next.Status == Testing::TimedOut) {
            broke = fmt::format("a day was killed as hung: {}",
                                faulted.Status == Testing::TimedOut ? faulted.Bound : next.Bound);
        } else if (quit && faulted.Status != 0) {
            broke = fmt::format("the day asked to quit as its operation started ended with status {}: {}",
                                faulted.Status, faulted.Told);
        } else if (killed && !quit && faulted.Status != KilledBySweep) {
            broke = fmt::format("the day killed as its operation started ended with status {}: {}", faulted.Status,
                                faulted.Told);
        } else if (!killed && faulted.Status != 0 && !noStart) {
            broke = "the faulted day ended with status " + std::to_string(faulted.Status) + ": " + faulted.Told;
        } else if (!twice.empty()) {
            broke = "a payment was granted twice: " + Base::Join(" ", twice);
        } else if (granted < faulted.Paid + next.Paid) {
            broke = fmt::format("{} payments the game was told of, {} granted", faulted.Paid + next.Paid, granted);
        } else if (!lost.empty()) {
            broke = "a payment left waiting was not granted once by the next start: " + Base::Join(" ", lost);
        } else if (const std::string analytics = RecordsBroken(
                       arrived, leftWaiting, [](const std::string&) { return false; }, loggedBy({&faulted, &next}),
                       cut);
                   !analytics.empty()) {
            broke = analytics;
        } else if (!killed && !toldEveryStep && !noStart) {
            broke = "a step of the faulted day was never answered: " + faulted.Told;
        } else if (const std::string other = met && !killed && (error == "ENOSPC" || error == "EIO")
                                                 ? ToldAsAnotherFailure(faulted.Failures, error, refusalsAmongSteps)
                                                 : "";
                   !other.empty()) {
            broke = "a refused write was told to the game as another failure: " + other;
        } else if (const std::string collectedTwice = CollectedTwice({faulted.Collected, next.Collected},
                                                                     // A killed day's collection may be asked again.
                                                                     {killed ? 0 : faulted.Mail, next.Mail});
                   !collectedTwice.empty()) {
            broke = "a mail was collected twice across the faulted day and the next start: " + collectedTwice;
        } else if (const std::string claimed = unclaimed(faulted) + unclaimed(next); !claimed.empty()) {
            broke = "a mail the game was told it had claimed is not claimed at the service:" + claimed;
        } else if (!killed && faulted.Status == 0 && Base::Contains(faulted.Told, "chat=done") &&
                   !faulted.HistoryBroken.empty()) {
            // A chat that told the game it failed leaves its history to the next start's sync, which is checked below.
            broke = "the faulted day's private history after the sync is not the proxy's: " + faulted.HistoryBroken +
                    "; it told " + faulted.Told;
        } else if (!killed && faulted.Status == 0 && faulted.Identifier != faulted.IdentifierAtStart) {
            broke = fmt::format("the device identifier changed during the faulted day from '{}' to '{}'",
                                faulted.IdentifierAtStart, faulted.Identifier);
        } else if (warm && !faulted.IdentifierAtStart.empty() && faulted.IdentifierAtStart != first.Identifier) {
            broke = fmt::format("the returning player's day started with the device identifier '{}', though the "
                                "first day had made '{}'",
                                faulted.IdentifierAtStart, first.Identifier);
        } else if (lacking = unlanded(refused, unread);
                   // Where the disk stayed full to the day's end, the write may land at the next start, which the last
                   // check holds it to.
                   !killed && (way != "until" || spaceAgain) && allDone && !lacking.empty()) {
            broke = fmt::format("a refused write {} landed, though there was space again: {}",
                                way == "until" ? "had not by the day's end" : "never", Base::Join(" ", lacking));
        } else if (next.Status != 0) {
            broke = "the next start ended with status " + std::to_string(next.Status) + ": " + next.Told;
        } else if (!next.Told.starts_with(wholeDay + " paid=5") || next.Character != reference.Character ||
                   next.Account != reference.Account) {
            broke = "the next start played " + next.Told + " as " + next.Account + "/" + next.Character +
                    "; a day without a fault " + reference.Told;
        } else if (!faulted.NotItsOwn.empty() || !next.NotItsOwn.empty()) {
            broke = "the session holds a token of another: " + (faulted.NotItsOwn.empty()
                                                                    ? "at the next start, " + next.NotItsOwn
                                                                    : "after the faulted day, " + faulted.NotItsOwn);
        } else if (next.Whose != reference.Whose) {
            broke = "the next start ended with " + next.Whose + "; a day without a fault with " + reference.Whose;
        } else if (!next.HistoryBroken.empty()) {
            broke = "the next start's private history after the sync is not the proxy's: " + next.HistoryBroken;
        } else if (!keptIdentifier.empty() && next.IdentifierAtStart != keptIdentifier) {
            broke = fmt::format("the next start made the device identifier '{}', though the faulted day had made '{}'",
                                next.IdentifierAtStart, keptIdentifier);
        } else if (lacking.clear(), std::ranges::set_difference(landed, files(unread), std::back_inserter(lacking));
                   !lacking.empty()) {
            broke = "the next start lacks what a day without a fault keeps: " + Base::Join(" ", lacking);
        } else if (!unread.empty()) {
            broke = "the data folder's folders could not be listed to see what they keep: " + unread;
        }
        const std::string afterTheKill = next.Waiting.empty()
                                             ? fmt::format("{}, then the day", quit ? "quit" : "killed")
                                             : fmt::format("{}, then the day with {} waiting payments",
                                                           quit ? "quit" : "killed", next.Waiting.size());
        if (only && *only && !met && broke.empty()) {
            // Repeated alone, a case whose operation never came tried nothing, as the day no longer meets it.
            broke = "the operation never came, so the case tried nothing";
        }
        std::string outcome = !broke.empty()    ? "FAILED"
                              : !met            ? "(not met)"
                              : killed          ? (killing || quitting ? "" : "refused, then ") + afterTheKill
                              : noStart         ? "no start, then the day"
                              : !unmade.empty() ? "the day, " + Base::Join(" ", unmade) + " made on its first use"
                              : allDone         ? "the day"
                                                : "told, then the day";
        if (met && broke.empty() && way == "until") {
            outcome += fmt::format(" ({} refused before space again)",
                                   std::ranges::count(refused, std::string("failed"), &Operation::Outcome));
        }
        if (broke.empty() && met && thenFailed + 1 < parts.size()) {
            outcome += ", a further operation never came";
        }
        std::cout << fmt::format("{:<96} {}\n", label + whole, outcome);
        TellBroken(label + whole, broke, failed);
        // A killed day, or one that never met its operation, adds no case.
        if ((!only || !*only) && (killing || quitting || way == "once-kill" || !met)) {
            beyond.clear();
        }
        // Told with what it met beyond the count, so that a run after a crash in a later case adds what it added.
        std::string cell = outcome;
        for (const std::string& each : beyond) {
            cell += "\t" + each;
        }
        Testing::TellSettled(label + whole, cell);
        addAfter(whole, beyond);
    }
    std::cout << fmt::format(
        "{}: {} cases added for operations beyond the count of the days without a fault, after {} planned.\n", title,
        added.Added(), planned);
    // Only a sample's bounds leave any: a whole sweep tries each operation that it meets.
    if (const std::vector<std::string> left = added.Left(); !left.empty()) {
        std::cout << fmt::format(
            "{}: the caps of a sample ({} added cases a case, {} in all) left {} operations beyond "
            "the count untried:\n",
            title, beyondBounds.PerCase, beyondBounds.Cap, left.size());
        for (const std::string& each : left) {
            std::cout << "    left untried: " << each << "\n";
        }
    }
    std::cout << fmt::format("{}: {} of {} cases held every invariant.\n", title, cases.size() - failed, cases.size());
}

// The script's half of a day's sweep that a crash ended: over a stand-in for the SDK's test process, which plays the
// cases a, b and c as the kept files' test does (a breaks an invariant, b aborts the process as it starts, unless a
// run before settled it), the table shown is the fresh run's, which holds every case as it ended, and each case that
// broke is told once with the command that repeats it, the crashed one as crashed.
TEST(DaySweeps, TheTableOfADaySweepThatACrashEndedIsTheFreshRunsWithEachBrokenCaseToldOnce) {
    const std::filesystem::path folder = Testing::ScratchDir() / "day-sweep-stand-in";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "bin");
    const std::filesystem::path fake = folder / "bin" / "sdk-tests";
    std::ofstream(fake) << R"sh(#!/usr/bin/env bash
echo "Kept files of the SDK's day: 4 entries, 3 cases"
printf '%-8s %-8s %s\n' entry damage outcome
failed=0
for test in a:missing b:empty c:link; do
    cell=$(awk -F'\t' -v name="$test" '$1 == name { cell = $2 } END { print cell }' "$KVN_SWEEP_SETTLED")
    if [[ -z $cell ]]; then
        echo "case: $test"
        [[ $test != b:* ]] || exit 134
        cell="the day again"
        [[ $test != a:* ]] || { cell=FAILED && echo "broke: $test: a kept payment was lost"; }
        printf 'settled: %s\t%s\n' "$test" "$cell"
    fi
    [[ $cell == "the day again" ]] || failed=$((failed + 1))
    printf '%-8s %-8s %s\n' "${test%:*}" "${test#*:}" "$cell"
done
echo "Kept files of the SDK's day: $((3 - failed)) of 3 cases held every invariant."
((failed == 0))
)sh";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const std::string script =
        fmt::format("source {} && logs={} bin={} limit=60 seed=1 preset=asan shard= sweep_sample=0 files_one_a_kind=0 "
                    "sweep_case= && sweep_files_day; echo \"status $?\"",
                    Testing::ShellWord((Testing::SourceDir() / "scripts" / "sweeps.sh").string()),
                    Testing::ShellWord(folder.string()), Testing::ShellWord((folder / "bin").string()));
    const std::string again = "    again: scripts/soak --sweep files --case 'sdk/{}' --preset asan --seed 1\n";
    EXPECT_EQ(Testing::RunShell("bash -c " + Testing::ShellWord(script) + " 2>&1").Said,
              "Kept files of the SDK's day: 4 entries, 3 cases\n"
              "entry    damage   outcome\n"
              "a        missing  FAILED\n"
              "b        empty    crashed\n"
              "c        link     the day again\n"
              "    broke: a:missing: a kept payment was lost\n" +
                  fmt::format(fmt::runtime(again), "a:missing") + "    broke: b:empty: crashed\n" +
                  fmt::format(fmt::runtime(again), "b:empty") +
                  "Kept files of the SDK's day: 1 of 3 cases held every invariant.\n"
                  "The files sweep of the SDK's day went on past each of 1 cases that ended its process: see " +
                  (folder / "sweep-files-day.txt").string() + "\nstatus 1\n");
}

/// What the sweeps' script says of a day's sweep that `call` runs (a shell command, the script sourced and its settings
/// made: a sample of two, seed 1), its logs in `logs`, with KVN_SWEEP_CRASH_IN naming `crashIn`; ends with its status.
std::string RunDaySweep(const std::string& call, const std::filesystem::path& logs, const std::string& crashIn) {
    std::filesystem::create_directories(logs);
    const std::string script = fmt::format(
        "source {} && logs={} bin={} limit=60 seed=1 preset=asan shard= sweep_sample=2 files_one_a_kind=0 sweep_case= "
        "&& export KVN_SWEEP_CRASH_IN={} && {}; echo \"status $?\"",
        Testing::ShellWord((Testing::SourceDir() / "scripts" / "sweeps.sh").string()),
        Testing::ShellWord(logs.string()), Testing::ShellWord((Testing::BuildDir() / "bin").string()),
        Testing::ShellWord(crashIn), call);
    return Testing::RunShell("bash -c " + Testing::ShellWord(script) + " 2>&1").Said;
}

/// The lines of a text, each run of spaces made one, as a table's padded columns are compared.
std::vector<std::string> SpacedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : Base::SplitLines(text)) {
        lines.push_back(std::regex_replace(line, std::regex(" +"), " "));
    }
    return lines;
}

// A day's case that ends the sweep's process hides none after it, in either sweep of the SDK's day: the script tells
// that case crashed with the command that repeats it, and goes on in a fresh process, whose table shows the case
// before it as it settled and the crashed one as crashed, and plays neither again. The cases are a sample of two,
// learned from a run without a crash.
TEST(DaySweeps, ACaseThatEndsItsProcessIsToldCrashedAndTheSweepGoesOnInAFreshProcess) {
    struct Sweep {
        std::string Name;
        std::string Call;
        /// Whether a case's row names its entry and damage in two columns, as the kept files' table does.
        bool EntryAndDamage = false;
        /// Whether its cases add cases for the operations beyond the count that they meet, within a sample's caps.
        bool AddsBeyond = false;
    };
    // The writes' count, made once and shared by both runs, in a folder of its own: what stands beside it under the
    // same stem goes as it is made.
    const std::string count = Testing::ShellWord((Testing::ScratchDir() / "counts" / "writes-day").string());
    for (const Sweep& sweep : {
             Sweep{"files", "sweep_files_day", true},
             Sweep{.Name = "writes",
                   .Call = "KVN_SWEEP_COUNT=" + count +
                           " KVN_SWEEP_START=cold sweep_way=once sweep_faults_day writes WriteFaultsDaySweep "
                           "\"Failed writes of the SDK's day\" operations",
                   .AddsBeyond = true},
         }) {
        const std::filesystem::path learned = Testing::ScratchDir() / (sweep.Name + "-learned");
        const std::string log = "sweep-" + sweep.Name + "-day";
        const std::string taught = RunDaySweep(sweep.Call, learned, "");
        ASSERT_TRUE(std::filesystem::exists(learned / (log + ".txt"))) << sweep.Name << ": " << taught;
        std::vector<std::string> names;
        for (const std::string& line : Base::SplitLines(Base::File::ReadText((learned / (log + ".txt")).string()))) {
            if (line.starts_with("case: ")) {
                names.push_back(line.substr(std::string_view("case: ").size()));
            }
        }
        ASSERT_GE(names.size(), 2u) << sweep.Name;
        const std::filesystem::path logs = Testing::ScratchDir() / (sweep.Name + "-crashed");
        const std::string said = RunDaySweep(sweep.Call, logs, names[1]);
        const std::string first = Base::File::ReadText((logs / (log + ".txt")).string());
        ASSERT_TRUE(std::filesystem::exists(logs / (log + "-2.txt"))) << sweep.Name << ": " << said;
        const std::string fresh = Base::File::ReadText((logs / (log + "-2.txt")).string());
        // The first case's cell as it settled, and what it told after it.
        const std::string settled = "\nsettled: " + names[0] + "\t";
        const size_t at = first.find(settled);
        ASSERT_NE(at, std::string::npos) << sweep.Name << ": " << first;
        const std::vector<std::string> told = Base::Split(
            first.substr(at + settled.size(), first.find('\n', at + settled.size()) - at - settled.size()), '\t');
        const std::string& cell = told.front();
        if (told.size() > 1) {
            // What the first case met beyond the count: the fresh run adds the case that it added, and plays it.
            EXPECT_THAT(fresh, testing::HasSubstr("\ncase: " + names[0] + std::string(ThenWord) + told[1] + "\n"))
                << sweep.Name << ": " << fresh;
        }
        EXPECT_THAT(first, testing::HasSubstr("\ncase: " + names[1] + "\n")) << sweep.Name;
        for (const std::string& name : {names[0], names[1]}) {
            EXPECT_THAT(fresh, testing::Not(testing::HasSubstr("\ncase: " + name + "\n"))) << sweep.Name;
        }
        const auto row = [&](std::string name, const std::string& outcome) {
            if (sweep.EntryAndDamage) {
                name[name.rfind(':')] = ' ';
            }
            return name + " " + outcome;
        };
        EXPECT_THAT(SpacedLines(said), testing::IsSupersetOf({row(names[0], cell), row(names[1], "crashed")}))
            << sweep.Name << ": " << said;
        EXPECT_THAT(said, testing::HasSubstr(fmt::format("    broke: {0}: crashed\n    again: scripts/soak --sweep {1} "
                                                         "--case 'sdk/{0}' --preset asan --seed 1\n",
                                                         names[1], sweep.Name)));
        EXPECT_THAT(said, testing::EndsWith("status 1\n")) << sweep.Name;
        if (!sweep.AddsBeyond) {
            continue;
        }
        // A sample of two adds one case in all beyond the count, and the first case's day (that of seed 1) met two
        // operations beyond it at least, of which a case adds two alone at least (a train's two ends, or two trains'
        // firsts), so its caps leave some untried: the table must say so and list each, as many as it says.
        ASSERT_EQ(Testing::SweepRules::BeyondBounds(2).Cap, 1u) << "the sample below is counted for one in all";
        ASSERT_GT(told.size(), 2u) << sweep.Name << ": the first case met fewer than two operations beyond the count, "
                                   << "which leaves nothing untried: " << first;
        std::smatch caps;
        ASSERT_TRUE(
            std::regex_search(said, caps, std::regex(R"(the caps of a sample \(.*\) left ([0-9]+) operations)")))
            << sweep.Name << ": " << said;
        const std::vector<std::string> lines = Base::SplitLines(said);
        EXPECT_EQ(std::ranges::count_if(lines,
                                        [](const std::string& line) { return line.starts_with("    left untried: "); }),
                  std::stol(caps[1].str()))
            << sweep.Name << ": " << said;
        EXPECT_GE(std::stol(caps[1].str()), 1) << sweep.Name << ": " << said;
    }
}

/// While it lives, the database library's own file layer meets a full disk at every write of a database's own file
/// (its journal's still land), as a disk that has room for a journal's pages but not for the database's grown ones.
class DatabaseFileWritesRefused {
public:
    DatabaseFileWritesRefused() {
        s_Met = 0;
        m_Calls.RefuseWrites(&Refuses);
    }
    [[nodiscard]] static int Met() { return s_Met; }

private:
    static bool Refuses(int descriptor) {
        if (!Testing::DatabaseSystemCalls::PathOf(descriptor).ends_with(".realm")) {
            return false;
        }
        ++s_Met;
        errno = ENOSPC;
        return true;
    }

    static inline std::atomic<int> s_Met = 0;
    Testing::DatabaseSystemCalls m_Calls;
};

class KeptHistoryRead : public Testing::SdkTest {
protected:
    KeptHistoryRead() { StartPump(); }
};

// The day reads the private history that the device keeps while the disk may refuse a write: a transaction whose commit
// and whose undoing the disk refused leaves its journal to be put back by the next read, which the disk refuses too.
// That read tells nothing yet, and the day reads again rather than ending; once the disk takes writes again the read
// gives the history as it stood before the refused transaction. What does not pass still ends the day.
TEST_F(KeptHistoryRead, AReadThatAFullDiskRefusesIsNoneYetAndTheNextReadsTheHistoryAsItStood) {
    const std::shared_ptr<ObjectDatabase> database =
        ObjectDatabase::Open((Testing::ScratchDir() / "1001.realm").string(), 1);
    const auto store =
        std::make_shared<Chat::ChatHistoryStore>(Chat::WsChatManager::Instance(), [database] { return database; });
    std::vector<Chat::ChatMessageDataBaseModel> rows;
    for (const char* text : {"first", "second"}) {
        rows.push_back(
            {.Dbid = std::to_string(rows.size() + 1),
             .TimeStamp = static_cast<int64_t>(rows.size() + 1),
             .From = "1001",
             .To = "1002",
             .Body = Base::Json::Write(Base::ValueMap{{"textPayloadValue", Base::ValueMap{{"content", text}}}})});
    }
    bool added = false;
    store->AddPrivateChatToDB(rows, [&added] { added = true; });
    ASSERT_TRUE(StepUntil([&] { return added; }, 10));
    const std::vector<std::string> stood{"1:first", "2:second"};
    ASSERT_EQ(KeptHistoryOf(*store), stood);
    {
        const DatabaseFileWritesRefused refused;
        // A message long enough to spill past the cache: its commit writes the database's own file.
        Chat::ChatMessageDataBaseModel third = rows.back();
        third.Dbid = "3";
        third.TimeStamp = 3;
        third.Body = Base::Json::Write(
            Base::ValueMap{{"textPayloadValue", Base::ValueMap{{"content", std::string(100'000, 'x')}}}});
        added = false;
        store->AddPrivateChatToDB(std::vector{third}, [&added] { added = true; });
        ASSERT_TRUE(StepUntil([&] { return added; }, 10));
        ASSERT_GT(DatabaseFileWritesRefused::Met(), 0) << "the disk refused no commit";
        const int before = DatabaseFileWritesRefused::Met();
        std::optional<std::vector<std::string>> kept = stood;
        EXPECT_NO_THROW(kept = KeptHistoryOf(*store));
        EXPECT_EQ(kept, std::nullopt) << "a read that the disk refused is told as a history";
        EXPECT_GT(DatabaseFileWritesRefused::Met(), before) << "the read made no write that the disk could refuse";
    }
    EXPECT_EQ(KeptHistoryOf(*store), stood);
    // A database that is gone for good is no read to make again.
    database->Close();
    EXPECT_THROW((void)KeptHistoryOf(*store), DatabaseException);
}

} // namespace
} // namespace NYX
