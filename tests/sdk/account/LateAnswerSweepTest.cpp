// The SDK's day against the services (a login with a character, a refresh, the character set again, analytics records
// logged, the push token's upload, a purchase at the store and one with each wallet, a mail's attachment claimed, a
// file and the character's avatar downloaded, a bind) and the game's chat after it (its login, a private message, the
// private history), then a minute in which the game plays on and its timers come round, and two sweeps over it.
//
// Every answer of the day, held across every event that ends or changes the session: the day runs twice with nothing
// held, from the SDK's start in a new process to the next start (its SDK start and login, the shop opened and each
// wallet set up), and every route that the second asked, the SDK's start's, the purchase's order, payment report and
// verification, the mail box's and the chat's among them, as the services' own log names them (a chat route is "chat:"
// and the type of the frame that asks it), at each step that asked it (a later step only when both days asked it
// there), is a row: the next start asks the SDK's start and the login again. So is each route that a day whose payments
// the device keeps asks at a step where the plain day asks it not (the pay service verifies nothing until the next
// start, which sends each kept payment again and asks the state of the kept web payment): such a row is named
// "ROUTE@STEP" even at the first step that asks the route, and its case and the days it is held to keep the day's
// payments so too. Each day begins from the first day's state, with no avatar cached, and a route that a day no longer
// asks from its step on fails its case: its late answer there was never tried. For each row and each event (a logout,
// another account's login, a switch of account, a bind of another identity, an unbind of the day's identity at the
// account service, a quit of the game and its start again on the same data folder) the day runs again with that route's
// first answer in that step made and held on its way back; the event is made while it is held, and the answer, made
// from the state before the event, then let go. No token that the session then holds (the account token, the refresh
// token, the stored one, the character token) may be another account's or another character's at the services; the
// session, whose account each of them is, the character, the remembered channel login, the bindings and the claim must
// equal those of the day in which the held step answered before the event, or of the day in which it was never asked
// (or, when the game was told that the event failed, of the day that ended with the held step and no event); when the
// device keeps a payment the next start is played, and then every purchase the store or a wallet charged is granted
// once, as many as in those days; the day's mail is collected at most once and the device identifier kept; no file
// that the day found outside a cache (the analytics records that wait, the mail box's) is gone that one of those days
// whose session the case's equals keeps, as a day whose event removes what the session kept has removed it too; the
// chat server keeps the day's message at most once, and has it when the game heard it sent; the private history of the
// chat in force (the day's, or the next one's after a quit), once the sync of its login has ended, holds each of the
// chat server's messages between that character and its peer exactly once and none else; the push token's upload of
// each set of the character is asked while the session that owes it stands; each analytics record that the day logged
// reaches its service once by the end of the next start, none waiting on the device once the uploaders have had a
// minute to send it (twice, and no more, only where its service took it from a process that a quit ended, whatever
// answer was held, and it still waited on the device after the quit: the answer never reached the process, so the next
// start sends it again); and the game hears no success for a session that has gone (but for the SDK's start, a file of
// the game's, an avatar, its analytics records and its playing on, which are no session's), nor a mail of that
// session's character from the events of its mail box (a mail comes once the box is open, which the box's poll brings
// as new), nor does the chat it quit with that session, nor the chat of the session after it of the last one's
// requests. scripts/soak --sweep late runs every case (KVN_SWEEP_SAMPLE=0) or one (KVN_SWEEP_CASE=route:event, or
// route@step:event for a step after the first that asks the route and for each row of the day that keeps its payments,
// with a dash for each space of the step's name; a case whose route, step or event is none of the learned table's is
// refused, as scripts/soak reads, and one of it that the day no longer meets fails); the suite, which asks for no
// sweep, runs a sample of the plain day's cases chosen by KVN_SOAK_SEED. Under KVN_SWEEP_SHARD a case's shard is
// chosen by its route, step and event, not by its row's name (see ShardNameOf), and under KVN_SWEEP_TABLES the shards
// play the cases of one table, the first learned (see SharedTable).
//
// Every call of the device on a listener of the SDK's, late: the outside SDKs (the stores, the wallets, the channel
// logins, push) answer through listeners that the SDK hands the Java side, which may keep one past the game's quit and
// call it then. The simulated device watches each listener it is handed and logs each call made on it; the same days
// are learned from that log (a row is "listener:CLASS.METHOD/CALLED", the stand-in's class and method that took the
// listener and the listener's method that was called, never a list of the code's, so that a listener a later change
// hands joins by itself), and each case keeps that call back where the route's answer would be held, makes the event,
// and then the call, on the listener the device kept, from the kind of thread that the device used; one more column,
// quit-as-it-ends, makes the call as the quit ends the run (its main thread's queue dropped, its state not yet gone),
// and the run ends once it has been made. The invariants are those above. KVN_SWEEP_CASE takes
// listener:CLASS.METHOD/CALLED:EVENT (with @STEP as a route's); the suite runs a smaller sample than of the routes.
//
// Every answer of the day, spoiled: the same days are learned (the chat's routes aside, whose frames are no HTTP
// answers), and each case plays the day with one route's first answer at its step spoiled one way and every other
// answer sound, with no event: the answer empty, cut halfway though its length says the whole, its JSON's top-level
// value set in a list, each top-level member of its JSON object given a value of another type, an error page of status
// 500 in its place, a body far longer than its length says, or the connection reset once the headers are out. Every
// step must answer once, each upload that the day waits for come (the push token's after each set of the character
// that succeeded, the records'), no token of another account be held, every charged purchase be granted once, the mail
// collected at most once, each analytics record reach its service once or wait whole, the chat keep its message at
// most once and the device its identifier; then a day of sound answers is played as the next start, which must hold
// the same and end with the session, the claim and the grants of a day with nothing spoiled. Neither day may delete a
// file that it found outside a cache and that a day with nothing spoiled keeps, judged as the late answers' days are. A
// spoiling that finds nothing to change (a body that is no JSON, or no JSON object) is told "n/a". KVN_SWEEP_CASE takes
// ROUTE:SPOILING (with @STEP as a late answer's case); the suite runs a smaller sample.
//
// Every frame of the chat, spoiled: a second table has a row for each kind of frame that the chat proxy sent the game
// in those days (by the frame's type, "chat:TYPE", from the proxy's own account of what it sent, so that a kind added
// later joins by itself), and each case plays the day with the first frame of that kind spoiled one way and every other
// frame and answer sound: its text empty, cut halfway, its JSON object set in a list, each top-level member given a
// value of another type, padded past the chat's cap, sent twice, or a frame of a kind no client knows in its place.
// Beside the invariants above, the game hears no login again but after a drop, no message received twice, and its own
// message sent or failed, not both nor twice; as the next start quits the chat, its connection is up again or the game
// last heard that it is down; and after the next start, a day of sound frames, its message is kept once and the
// device's private history after its sync holds each of the proxy's messages between the character and its peer exactly
// once, and none that is not the proxy's. KVN_SWEEP_CASE takes chat:TYPE:SPOILING.
//
// Every file the day keeps, damaged in every way: see KeptFilesDaySweepTest.cpp.
#include "AccountDay.h"

#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/time/DateTime.h"
#include "devserver/chat/ChatServer.h"
#include "devserver/services/Analytics.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Listeners.h"
#include "host/simulated/studio/PlayGames.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/KinesisConfig.h"
#include "sdk/chat/ChatClient.h"
#include "sdk/chat/ChatFixture.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/ChatJson.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "sdk/services/push/PushChannels.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <tuple>

namespace NYX {
namespace {

/// What the chat of a day left: whether the message was sent once, whether the game heard what it should not.
struct ChatOutcome {
    /// How many times the chat server keeps the day's message, and whether the game heard it was sent.
    size_t Kept = 0;
    bool HeardSent = false;
    /// Callbacks that the chat of an ended session or a quit game heard after it was quit.
    std::vector<std::string> HeardAfterTheQuit;
    /// Answers of the first chat's requests that the chat of the session in force after the event heard.
    std::vector<std::string> HeardByTheNext;
};

/// A route that the day asks, by the services' own log, and a step that asks it. The case of the first step that asks
/// a route is named by the route alone; a later step's by the route and the step, "ROUTE@STEP", with a dash for each
/// space of the step's name.
struct Route {
    std::string Path;
    int Step;
    std::string Name;
    /// The step from which a later step's case holds the route: the one after the last step before it that asked the
    /// route, so that an ask of the step's that comes a little sooner, as the last step ends, is held all the same.
    int From = 0;
    /// Whether the route is one of the day whose payments the device keeps (see m_KeptPay) and the plain day lacks at
    /// that step. Its case is named "ROUTE@STEP" even at the first step that asks the route, so that it is told apart
    /// from the plain day's.
    bool KeptPay = false;
    /// The name of the step, a dash for each space.
    std::string At;
};

/// The name by which the shard of a case, a row and its column, is chosen: the route and the step that asks it, never
/// the row's name. Each shard learns its rows from days of its own, and a route that an earlier step asked in one
/// shard's days and not in another's names the same step's row "ROUTE@STEP" in the first and "ROUTE" in the second;
/// by that name the two would give the case to two shards, which would both run it or both leave it. A row that a
/// shard learned and another did not is run by the one shard whose it is, under the name the table that shard
/// learned gives it, and left by every other.
std::string ShardNameOf(const Route& route, std::string_view column) {
    return fmt::format("{}@{}:{}", route.Path, route.At, column);
}

/// Of a sweep's cases, each a row (`first`) and its column as `columnOf` names it, those of the shard that
/// KVN_SWEEP_SHARD names, each chosen by ShardNameOf.
template <class Case, class ColumnOf>
std::vector<Case> ShardOfRows(std::vector<Case> cases, ColumnOf columnOf) {
    return Testing::ShardOf(std::move(cases),
                            [&](const Case& each) { return ShardNameOf(each.first, columnOf(each)); });
}

/// The build of this test process, by its binary's time and size: a table that another build learned is none of its.
std::string ThisBuild() {
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe");
    return fmt::format("build {} {}", std::filesystem::last_write_time(binary).time_since_epoch().count(),
                       std::filesystem::file_size(binary));
}

/// The table of a sweep that its shards share, so that every shard's cases come from one table whatever the days of
/// each taught it, and each row runs in the one shard whose it is: `learned` is this shard's. Under KVN_SWEEP_TABLES, a
/// folder that scripts/soak names for the shards of one sweep (by its seed and count), the first shard to have learned
/// its table makes it there once (see Testing::MadeOnce), in a folder named by `name` and this build of the tests, and
/// every other takes that one in place of its own; a table of another build is dropped and learned again. Each shard
/// still plays the days that learn it, as every case's day begins after them. Without KVN_SWEEP_TABLES, `learned`
/// itself.
std::vector<Route> SharedTable(const std::string& name, std::vector<Route> learned) {
    const char* folder = std::getenv("KVN_SWEEP_TABLES");
    if (folder == nullptr || *folder == 0) {
        return learned;
    }
    const std::filesystem::path shared =
        std::filesystem::path(folder) / fmt::format("{}-{:016x}", name, std::hash<std::string>{}(ThisBuild()));
    const std::filesystem::path file = shared / "table.tsv";
    try {
        Testing::MadeOnce(shared, [&](const std::filesystem::path& fresh) {
            std::ofstream out(fresh / file.filename());
            for (const Route& route : learned) {
                out << fmt::format("{}\t{}\t{}\t{}\t{}\t{}\n", route.Path, route.Step, route.Name, route.From,
                                   route.KeptPay ? 1 : 0, route.At);
            }
            if (!out.flush()) {
                throw std::runtime_error("Cannot write the shared table in " + fresh.string());
            }
        });
    } catch (const std::exception& error) {
        ADD_FAILURE() << "The table cannot be shared in " << shared << ": " << error.what();
        return learned;
    }
    std::ifstream in(file);
    std::vector<Route> read;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = Base::Split(line, '\t');
        if (fields.size() != 6) {
            ADD_FAILURE() << "A row of the shared table " << file << " is not whole: " << line;
            return learned;
        }
        read.push_back({.Path = fields[0],
                        .Step = std::stoi(fields[1]),
                        .Name = fields[2],
                        .From = std::stoi(fields[3]),
                        .KeptPay = fields[4] == "1",
                        .At = fields[5]});
    }
    return read;
}

/// The line that tells that KVN_SWEEP_CASE, `only`, names none of the sweep's cases, which are `like`, such as
/// `example`: scripts/soak reads it to end with status 2, as a mistyped or stale case would otherwise try nothing and
/// fail as a case that the day no longer meets.
std::string NoSuchCase(std::string_view only, std::string_view sweep, std::string_view like, std::string_view example) {
    return fmt::format("No case '{}' in the {} sweep: its cases are {}, such as '{}'", only, sweep, like, example);
}

/// The line of NoSuchCase for a case whose column (what follows its last ':') is none of `columns`, which the sweep
/// tells before it learns the day; empty when the column is one of them.
std::string NoSuchColumn(std::string_view only, const std::vector<std::string>& columns, std::string_view sweep,
                         std::string_view like) {
    const size_t colon = only.rfind(':');
    if (colon != std::string_view::npos && std::ranges::find(columns, only.substr(colon + 1)) != columns.end()) {
        return "";
    }
    return NoSuchCase(only, sweep, like, fmt::format("{}:{}", only.substr(0, colon), columns.front()));
}

/// Tells a case that is none of the sweep's own, on the line that scripts/soak reads, and fails the sweep's test.
void Refuse(const std::string& told) {
    std::cout << told << "\n";
    ADD_FAILURE() << told;
}

/// Whether `row`, a case's name less its column, which the table learned this time has not, is of the form of a row
/// of the sweep: a route ("/PATH"), a chat frame's type ("chat:TYPE", where `chat` says the sweep has the chat's rows)
/// or, in the table of the listener calls (`listeners`), "listener:CLASS.METHOD/CALLED", each alone or with "@STEP"
/// for one of the day's `steps` (a dash for each space). Days differ from run to run (a listener's call, a poll that
/// comes round or not), so such a row may be one that other days asked and this one did not: its case fails as not
/// met. A row of no such form is a mistyped case, and is refused.
bool OfTheFormOfARow(std::string_view row, bool listeners, bool chat, const std::set<std::string>& steps) {
    const size_t at = row.find('@');
    if (at != std::string_view::npos && !steps.contains(std::string(row.substr(at + 1)))) {
        return false;
    }
    const std::string route(row.substr(0, at));
    static const std::regex listener(R"(listener:[A-Za-z_$][\w$]*\.[A-Za-z_<][\w<>$]*/[A-Za-z_][\w$]*)");
    static const std::regex path(R"(/[^\s:@]*)");
    static const std::regex frame(R"(chat:[\w.]+)");
    if (listeners) {
        return std::regex_match(route, listener);
    }
    return std::regex_match(route, path) || (chat && std::regex_match(route, frame));
}

/// The table's row of the case `name`, whose row the table learned this time has not: "not met" in its column of
/// `columns`, each `width` wide, and "-" in the others.
std::string NotLearnedRow(std::string_view name, const std::vector<std::string>& columns, size_t width) {
    const size_t colon = name.rfind(':');
    std::string row = fmt::format("{:<56}", name.substr(0, colon));
    for (const std::string& column : columns) {
        row += fmt::format(" {:<{}}", column == name.substr(colon + 1) ? "not met" : "-", width);
    }
    return row;
}

/// Tells the case `name`, whose row the table learned this time has not, as not met (see OfTheFormOfARow), and fails
/// the sweep's test with it.
void TellNotLearned(const std::string& name) {
    const std::string told =
        fmt::format("broke: {}: the day never asked the route from its step on (the table learned this time has "
                    "no such row)",
                    name);
    ADD_FAILURE() << told;
    std::cout << told << "\n";
}

/// The broken invariant, if any, of a day that found `before` outside the caches as it began and left `after`, held
/// to the days `alike` (`what`: "nothing late", say) whose session it equals: it deletes no file that it found and
/// that one of them at least keeps; a folder that could not be listed as it began or ended breaks it too, as what
/// that folder holds goes unseen. A file that such a day, played after this one, made of its own is none of its.
std::string DeletedOutsideCaches(const Testing::SweepRules::Walk& before, const Testing::SweepRules::Walk& after,
                                 const std::vector<const Testing::SweepRules::Walk*>& alike, std::string_view what) {
    if (!before.Unread.empty() || !after.Unread.empty()) {
        return "the data folder's folders could not be listed to see what the day kept: " +
               Base::Join(" ", before.Unread) + (before.Unread.empty() ? "" : " ") + Base::Join(" ", after.Unread);
    }
    std::vector<std::string> deleted;
    for (const Testing::SweepRules::Walk* held : alike) {
        std::vector<std::string> gone;
        std::ranges::copy_if(held->Files, std::back_inserter(gone), [&](const std::string& file) {
            return before.Files.contains(file) && !after.Files.contains(file);
        });
        if (held == alike.front() || gone.size() < deleted.size()) {
            deleted = std::move(gone);
        }
    }
    return deleted.empty()
               ? std::string()
               : fmt::format("deleted outside a cache, which a day with {} keeps: {}", what, Base::Join(" ", deleted));
}

/// The account day, then the game's chat: the character in force logs in, sends a private message and reads that
/// conversation's history. When the session ends the game quits its chat (a quit of the game ends it with the
/// process), and once a character is in force again the game logs that one in to a chat of its own.
class LateAnswerSweep : public AccountDay {
protected:
    /// The chat's routes are named by the frame type that asks them.
    static constexpr std::string_view ChatRoute = "chat:";
    /// A call that a stand-in of the device made on a listener of the SDK's is named by the stand-in's class and method
    /// that the listener was handed to and the listener's method that was called.
    static constexpr std::string_view ListenerRoute = "listener:";

    /// The rows of a sweep: the routes of the services and the chat, or the calls of the device on the SDK's listeners.
    enum class Rows { Routes, Listeners };
    /// Every case of those rows, each event a column (see the file's header), its table printed.
    void Sweep(Rows rows);
    /// Learns the rows of the day with nothing held (see Sweep), `run` counting the days played.
    void LearnTheDay(Rows rows, int& run, std::vector<Route>& routes);
    void LearnTheKeptPayDay(Rows rows, int& run, std::vector<Route>& routes);

    LateAnswerSweep() {
        Testing::ConnectChat(m_Chat, Services(), Gateway());
        Push::BootstrapChannels();
        StartTheWallets();
    }
    ~LateAnswerSweep() override { EndChat(); }

    std::vector<std::pair<std::string, Step>> Steps(int run) override {
        auto steps = Day(run);
        // The game's process starts again on the day's data folder, as every day begins.
        steps.insert(steps.begin(), {"start", [this](Done done) { StartAgain(std::move(done)); }});
        // The game logs its analytics records once the character is in force, before anything that an event can
        // meet, so that the sends of the stream and the log service are routes of the day; the step is over once each
        // service has answered each of its own.
        const auto character = std::ranges::find_if(steps, [](const auto& step) { return step.first == "character"; });
        steps.insert(character == steps.end() ? character : character + 1,
                     {"records", [this, run](Done done) {
                          m_RecordsLogged = run;
                          LogRecords(RecordsOf(run));
                          auto looks = std::make_shared<int>(600);
                          const uint64_t process = Simulated::DeviceThreads::Process();
                          TimerManager::Instance().RegisterTimer(RecordsLook, 0.1F, [this, done, looks, process] {
                              const bool idle = RecordsIdle();
                              if (idle || --*looks == 0) {
                                  TimerManager::Instance().UnregisterTimer(RecordsLook);
                                  // The records are the game's, which no event of the session cuts short: their
                                  // services' answers are due while the process that logged them runs, held or
                                  // not, and a wait that runs out fails the case.
                                  if (!idle && process == Simulated::DeviceThreads::Process()) {
                                      NoteWaitRanOut("the analytics uploaders were still sending the day's records a "
                                                     "minute after it logged them");
                                  }
                                  done(idle);
                              }
                          });
                      }});
        // Each set of the character, the login's and the step's, starts an upload of the push token after a random
        // delay of up to a few seconds, which a later step would meet at random: a step after each waits until the
        // service has been asked its upload, the login's the first of the day and the step's the second (the day
        // begins with a minute of the calendar, so that the SDK, which spares only an upload made in an earlier
        // minute, asks both). The wait is the day's own, and answers nothing of the session's; one that runs out while
        // the session that owes the upload stands fails the case.
        // A set of the character that the game was told failed (its answer spoiled, say) owes no upload: the uploads
        // due are those of the sets that succeeded.
        const auto owed = std::make_shared<size_t>(0);
        for (const char* after : {"login", "character"}) {
            const auto set = std::ranges::find_if(steps, [&](const auto& step) { return step.first == after; });
            if (set == steps.end()) {
                continue;
            }
            const auto told = std::make_shared<bool>(false);
            set->second = [owed, told, step = std::move(set->second)](Done done) {
                *told = false;
                step([owed, told, done = std::move(done)](const Ended& ended) {
                    *told = ended.Success;
                    *owed += ended.Success ? 1 : 0;
                    done(ended);
                });
            };
            steps.insert(
                set + 1,
                {std::string(after) + " upload", [this, after, owed, told](Done done) {
                     auto looks = std::make_shared<int>(100);
                     TimerManager::Instance().RegisterTimer(UploadLook, 0.1F, [this, after, done, owed, looks, told] {
                         const bool asked = UploadsAsked() >= *owed;
                         if (asked || --*looks == 0) {
                             TimerManager::Instance().UnregisterTimer(UploadLook);
                             // The day goes on, and its case is told that this step never met the upload, which
                             // was due while the session that asked it stood: an event that ends the session, made
                             // before the wait ran out (another login, say, ahead of the upload's delay), leaves no
                             // upload due.
                             if (!asked && !m_SessionEnded && *told) {
                                 NoteWaitRanOut(fmt::format(
                                     "the services were never asked the push token's upload after the {}", after));
                             }
                             done(true);
                         }
                     });
                 }});
        }
        // The character that the day logs in has an avatar at the file service.
        for (auto& [name, step] : steps) {
            if (name == "avatar") {
                step = [this, download = std::move(step)](Done done) {
                    m_Files.SetAvatar(Hub().CharacterInfo().CharacterId,
                                      DevServer::FileService::SamplePng(8, 8, 0x3366CCFF));
                    download(std::move(done));
                };
            }
        }
        // A mail comes for the character once its box is open, which the box's poll, first asked as the chat logs in,
        // brings as new.
        steps.emplace_back("chat login", [this](Done done) {
            m_ChatCharacter = Hub().CharacterInfo().CharacterId;
            if (!m_ChatCharacter.empty()) {
                Mails().Deliver(m_ChatCharacter, {.Subject = "news"});
            }
            m_InForceCharacter = m_ChatCharacter;
            StartChat(m_First, std::move(done));
        });
        steps.emplace_back("chat send", [this, run](Done done) {
            Await(m_First, {"OnSendMessageComplete", "OnSendMessageFailed"}, std::move(done));
            const Chat::TextPayloadVal payload = Chat::PayloadHelper::CreateTextPayloadValue(Text(run), std::nullopt);
            m_Client->SendMessage(Peer(), Chat::MsgType::PeerToPeer, &payload, std::nullopt, nullptr, std::nullopt);
        });
        steps.emplace_back("chat history", [this](Done done) {
            Await(m_First, {"OnHistoryMessage"}, std::move(done));
            m_Client->GetHistoryMessageByTimeStamp(Peer(), Base::DateTime::MaxValue().Ticks(), false, 10);
        });
        // The game plays on before it quits, as a player's game does, so that every timer of the day comes round while
        // the character, its mail box and its chat are in force and asks what it asks: the mail box's poll and the
        // character's heartbeat come every 30 seconds, the chat's heartbeat and the wallets' resend of kept payments
        // every 15. It plays on for twice the longest period, so that what the last of them asks is on its way long
        // before the game quits.
        steps.emplace_back("play on", [](Done done) {
            TimerManager::Instance().RegisterTimer(
                PlayOnTimer, static_cast<float>(2 * SDKMailImplement::HeartbeatInterval), [done] { done(true); }, 1);
        });
        // The next start, whose process ends the day's with its chat (see BeforeTheNextStart).
        for (auto& [name, step] : NextStart()) {
            steps.emplace_back(std::move(name), std::move(step));
        }
        return steps;
    }

    /// The SDK started against the services, which serve what the day asks of them.
    void StartTheDay() {
        Services().SetSwitch("disable_gplay_account_sync_resolve", true);
        ASSERT_TRUE(StartSdk().Success);
        SetThePayConfig();
        Server().Serve("*/heartbeat", DevServer::Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
        Server().Serve(DayFile, DevServer::Response::Text(DayFileText));
    }

    void Hold(const std::string& route) override {
        if (route.starts_with(ChatRoute)) {
            m_Chat.HoldAnswers(route.substr(ChatRoute.size()));
        } else if (route.starts_with(ListenerRoute)) {
            Simulated::KeepBack(route.substr(ListenerRoute.size()));
        } else {
            AccountDay::Hold(route);
        }
    }
    size_t Holding(const std::string& route) override {
        if (route.starts_with(ListenerRoute)) {
            return Simulated::KeptBack(std::string_view(route).substr(ListenerRoute.size()));
        }
        return route.starts_with(ChatRoute) ? m_Chat.HoldingAnswers(route.substr(ChatRoute.size()))
                                            : AccountDay::Holding(route);
    }
    void LetGo() override {
        AccountDay::LetGo();
        m_Chat.ReleaseAnswers();
        Simulated::MakeKeptCalls();
    }
    void Unhold() override {
        AccountDay::Unhold();
        m_Chat.ReleaseAnswers();
        Simulated::KeepNoMore();
    }

    void Begin() override {
        EndChat();
        m_First = std::make_shared<Testing::RecordingChatHandler>();
        m_Next = nullptr;
        m_Waiting = nullptr;
        m_QuitAt = 0;
        m_ChatCharacter.clear();
        m_InForceCharacter.clear();
        m_ChatLeft = {};
        m_RecordsLogged = 0;
        m_WaitsRanOut.clear();
        m_KeptCallsUnmade = false;
        AccountDay::Begin();
        KeepThePayments(m_KeptPay);
        // The day begins with a minute of the calendar, so that its login and the character set again, a few seconds
        // apart, fall in the same minute whatever the clock read before it.
        const int64_t minute = Base::TimeSpan::TicksPerMinute;
        const int64_t ticks = Base::DateTime::UtcNow().Ticks() - Base::DateTime::UnixEpoch().Ticks();
        SetUtcNow(std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds((ticks / minute + 1) * minute * 100))));
        m_RequestsAtBegin = Server().Requests().size();
        // Each day's log of the device's calls on the SDK's listeners begins with the day.
        if (m_WatchListeners) {
            Simulated::WatchListeners(true);
        }
    }
    void EndTheDay() override { KeepThePayments(false); }
    /// The next start ends the day's process with its chat, whichever plays it: the day's own step, or the count of the
    /// purchases after a day that ended at its event with payments kept. The chat in force is looked at first, while
    /// its process stands, and is never used again.
    void BeforeTheNextStart() override {
        LookAtTheChatBeforeItQuits();
        if (m_Client) {
            m_QuitClients.push_back(std::move(m_Client));
        }
        KeepThePayments(false);
    }

    /// While `keep` holds, the pay service verifies nothing and WeChat tells no state of the web payment, so that each
    /// payment of the day waits on the device (the web one unconfirmed, for its state to be asked) until the next
    /// start, by which both answer again.
    void KeepThePayments(bool keep) {
        Pay().RefuseVerifications(keep);
        Pay().ScriptTradeStates(keep ? std::vector<std::string>(KeptStateAsks, "") : std::vector<std::string>());
    }

    /// The analytics records of the day `run`, told apart from every other day's by its number: a switch or another
    /// login makes none of them another day's.
    static std::string RecordsOf(int run) { return "late-day-" + std::to_string(run); }

    /// The invariant that the analytics records of the day `run` broke since `before`, empty where none did: each that
    /// it logged reached its service once by the end of its next start, or still waits whole on the device, and none
    /// came twice, but one that a quit of the day cut (CutByTheQuits: its service took it from the process that
    /// ended, at any time, and it still waited on the device after the quit, so the next start sends it again) or
    /// whose answer was spoiled after its service took it (`late.CutBySpoiling`), and none more, whatever answer the
    /// day held. The uploaders of the process in force send what waits once a second, and are given those seconds
    /// first.
    std::string RecordsBrokenBy(int run, const std::map<std::string, int64_t>& before, const DayRun& late) {
        // With every answer let go, the uploaders owe each record that waits a send: one that still waits once their
        // seconds have passed is a send that never came, and no record that "still waits whole".
        if (!TickUntil([] { return RecordsIdle() && WaitingRecords().empty(); })) {
            return fmt::format("the analytics uploaders still had records to send a minute after the day: {}{}",
                               Base::Join(" ", WaitingRecords()), RecordsIdle() ? "" : " (a send on its way)");
        }
        std::set<std::string> cut = CutByTheQuits(late);
        cut.insert(late.CutBySpoiling.begin(), late.CutBySpoiling.end());
        return RecordsBroken(
            before, {}, [](const std::string&) { return false; },
            m_RecordsLogged == run ? std::vector{RecordsOf(run)} : std::vector<std::string>{}, cut);
    }

    /// The calls kept back are made as the run ends, each from the kind of thread its stand-in used, and the run ends
    /// once they have been. One that half a minute passed without (none of those left made) is noted, and fails the
    /// day's case: the late call it was to try never came.
    void AsTheRunEnds() override {
        if (!Simulated::MakeKeptCalls(std::chrono::seconds(30))) {
            m_KeptCallsUnmade = true;
        }
    }

    void AfterTheEvent(Event event) override {
        if (!EndsTheSession(event) || !m_Client) {
            return;
        }
        if (!IsAQuit(event)) {
            m_Client->QuitChat();
        }
        if (m_Waiting && *m_Waiting) {
            std::exchange(*m_Waiting, nullptr)(false);
        }
        // The process that a quit ended took its chat along; the client of a session that ended is never used again.
        m_QuitClients.push_back(std::move(m_Client));
        m_QuitAt = m_First->Events.size();
        if (Hub().CharacterInfo().CharacterId.empty()) {
            return;
        }
        m_Next = std::make_shared<Testing::RecordingChatHandler>();
        m_InForceCharacter = Hub().CharacterInfo().CharacterId;
        const auto logged = std::make_shared<std::optional<bool>>();
        StartChat(m_Next, [logged](const Ended& ended) { *logged = ended.Success; });
        EXPECT_TRUE(StepUntil([&] { return logged->has_value(); }, 120)) << "The next chat's login was not answered.";
    }

    /// The chat's routes asked so far, by the types of the frames the chat server received ("login" for the
    /// connection, whose first answer is the login), each with how many frames of it (or connections) came.
    std::vector<std::pair<std::string, size_t>> ChatTypes() const {
        std::vector<std::pair<std::string, size_t>> routes;
        for (const std::string& type : m_Chat.ReceivedTypes()) {
            routes.emplace_back(std::string(ChatRoute) + type,
                                type == "login" ? m_Chat.Connections() : m_Chat.Received(type));
        }
        return routes;
    }

    /// The files that the data folder keeps outside its caches (the sweeps' rules' cache folders), by their paths from
    /// it: not the analytics records that wait, which leave once sent, nor the mail box's cache, which the mail service
    /// fills again and whose list of mails being moved goes once no move waits. A file named by a moment (the network
    /// statistics', by the run's first request) counts by its folder. The folders that could not be listed are told
    /// beside them, as a cache's may hide a kept file too.
    static Testing::SweepRules::Walk KeptOutsideCaches() {
        namespace fs = std::filesystem;
        const fs::path data = Engine::Application::PersistentDataPath();
        for (const std::string& cache :
             {MailCacheManager::CachingDataPath(), RecordCaches()[0].first, RecordCaches()[1].first}) {
            EXPECT_TRUE(Testing::SweepRules::InACache((fs::path(cache).lexically_relative(data) / "a file").string()))
                << cache << " is none of the sweeps' rules' cache folders.";
        }
        Testing::SweepRules::Walk walk = Testing::SweepRules::FilesBelow(data);
        Testing::SweepRules::Walk kept{.Unread = std::move(walk.Unread)};
        for (const std::string& path : walk.Files) {
            if (Testing::SweepRules::InACache(path)) {
                continue;
            }
            const fs::path file(path);
            const std::string name = file.filename().string();
            const bool timed = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
            kept.Files.insert(timed ? (file.parent_path() / "<a moment>").string() : path);
        }
        return kept;
    }

    /// What the chat in force left as the next start quits it: whether its connection came back by itself or the game
    /// was told it is down, and what the device's private history after the sync of its login lacks of the chat
    /// proxy's or holds beside it. With no chat in force (the session ended, and no character came after it) there is
    /// nothing to look at.
    struct ChatLeft {
        bool RecoveredOrTold = true;
        std::string LastHeard;
        std::string HistoryBroken;
    };
    ChatLeft m_ChatLeft;

    /// What the chat in force left by the day's end: looked at as the next start quit it, or, for a day that ended
    /// before any next start, now.
    ChatLeft ChatLeftByTheDay() {
        if (ChatInForce() != nullptr) {
            LookAtTheChatBeforeItQuits();
        }
        return m_ChatLeft;
    }

    void LookAtTheChatBeforeItQuits() {
        m_ChatLeft = {};
        const Chat::ChatClient* chat = ChatInForce();
        if (chat == nullptr) {
            return;
        }
        // The last word the game heard of its connection: a login or a reconnection, and whether it held, or a drop.
        const Testing::RecordingChatHandler& handler = m_Next ? *m_Next : *m_First;
        const auto lastHeard = [&handler] {
            std::string last;
            for (const std::string& heard : handler.Events) {
                if (heard.starts_with("OnLogin ") || heard.starts_with("OnReLogin ") ||
                    heard.starts_with("OnDisconnect")) {
                    last = heard;
                }
            }
            return last;
        };
        const auto told = [&] {
            const std::string last = lastHeard();
            return !last.starts_with("OnLogin true") && !last.starts_with("OnReLogin true");
        };
        // A connection that a spoiled frame cut comes back by itself within its reconnection's wait. The history is
        // judged once the sync of the login in force is over: until then a message that arrived waits in memory for
        // it, and a reconnection late in the day starts a sync again.
        const auto synced = [] {
            const Chat::IChatHistoryStore* history = Chat::WsChatManager::Instance().HistoryStore();
            return history != nullptr && history->IsSyncOver();
        };
        // A page of the sync that cannot be read ends the sync of its login unfinished, until the next login syncs
        // again: that sync's history is not judged, the next start's is.
        const bool stopped = SyncPageSpoiled();
        m_ChatLeft.RecoveredOrTold =
            StepUntil([&] { return (chat->IsOnline() && (synced() || stopped)) || told(); }, 120);
        m_ChatLeft.LastHeard = lastHeard();
        if (stopped && !synced()) {
            m_ChatLeft.HistoryBroken.clear();
        } else if (chat->IsOnline() && !synced()) {
            m_ChatLeft.HistoryBroken = "the sync of the login in force did not end";
        } else {
            m_ChatLeft.HistoryBroken = PrivateHistoryBroken(m_InForceCharacter);
        }
    }
    /// Whether the chat proxy sent a page of the private history's sync spoiled in the day (see the spoiled sweep).
    [[nodiscard]] virtual bool SyncPageSpoiled() { return false; }

    /// What the device's private history lacks of the chat proxy's messages between `character` (the one whose chat
    /// is in force) and its peer ("lost"), holds of no such message, as another account's would be ("not the
    /// proxy's"), or holds twice; empty where it is the proxy's, each message once.
    std::string PrivateHistoryBroken(const std::string& character) {
        Chat::IChatHistoryStore* store = Chat::WsChatManager::Instance().HistoryStore();
        if (store == nullptr) {
            return "the chat in force keeps no history";
        }
        std::map<std::string, int> held;
        for (const Chat::ChatMessageDataBaseModel& message :
             dynamic_cast<Chat::ChatHistoryStore&>(*store).GetPrivateMessageWithTimeDesc()) {
            ++held[message.Dbid];
        }
        std::set<std::string> kept;
        for (const auto& [dbid, body] : ChatProxy().Kept(AppInfo().ClientId(), character, ChatPeer)) {
            kept.insert(std::to_string(dbid));
        }
        std::vector<std::string> broken;
        for (const auto& [dbid, count] : held) {
            if (!kept.contains(dbid)) {
                broken.push_back(dbid + " not the proxy's");
            } else if (count > 1) {
                broken.push_back(fmt::format("{} {} times", dbid, count));
            }
        }
        for (const std::string& dbid : kept) {
            if (!held.contains(dbid)) {
                broken.push_back(dbid + " lost");
            }
        }
        return Base::Join(", ", broken);
    }

    /// The chat of the day that ended: what the server keeps of its message and what the game heard.
    ChatOutcome LookAtTheChat(int run) {
        ChatOutcome outcome;
        const std::string text = Text(run);
        for (const auto& [dbid, body] : m_Chat.Kept(AppInfo().ClientId(), m_ChatCharacter, "peer")) {
            outcome.Kept += Base::Contains(body, text) ? 1 : 0;
        }
        outcome.HeardSent = m_First && m_First->Has("OnSendMessageComplete");
        if (m_QuitAt > 0) {
            for (size_t index = m_QuitAt; index < m_First->Events.size(); ++index) {
                if (!m_First->Events[index].starts_with("OnDisconnect")) {
                    outcome.HeardAfterTheQuit.push_back(m_First->Events[index]);
                }
            }
        }
        if (m_Next) {
            for (const std::string& heard : m_Next->Events) {
                if (heard.starts_with("OnSendMessage") || heard.starts_with("OnHistoryMessage")) {
                    outcome.HeardByTheNext.push_back(heard);
                }
            }
        }
        return outcome;
    }

    /// The chat proxy of the days, the game's chat client in force (none once the game quit it) and the handler of
    /// the day's first chat.
    DevServer::ChatServer& ChatProxy() { return m_Chat; }
    [[nodiscard]] const Chat::ChatClient* ChatInForce() const { return m_Client.get(); }
    [[nodiscard]] const Testing::RecordingChatHandler& FirstChat() const { return *m_First; }
    /// The character of the day's first chat, and the peer it writes to.
    [[nodiscard]] const std::string& ChatCharacter() const { return m_ChatCharacter; }
    static constexpr const char* ChatPeer = "peer";

private:
    static constexpr const char* PlayOnTimer = "day-play-on";
    static constexpr const char* RecordsLook = "day-records-look";
    static constexpr const char* UploadLook = "day-upload-look";
    static constexpr const char* UploadRoute = "/message/device/register/aws";

    /// How many uploads of the push token the services were asked since the day began.
    size_t UploadsAsked() {
        const std::vector<DevServer::Request> asked = Server().Requests();
        return static_cast<size_t>(
            std::count_if(asked.begin() + static_cast<std::ptrdiff_t>(std::min(m_RequestsAtBegin, asked.size())),
                          asked.end(), [](const DevServer::Request& request) { return request.Path == UploadRoute; }));
    }

    static std::string Text(int run) { return "hello from day " + std::to_string(run); }
    [[nodiscard]] std::string Peer() const { return "gateway2|" + AppInfo().ClientId() + "|peer@chat.kvn.local"; }

    /// Calls `done` once, when the handler hears a line that starts with one of the texts, with whether it tells of a
    /// success; or with a failure when the game quits its chat first, and waits no more.
    void Await(const std::shared_ptr<Testing::RecordingChatHandler>& handler, std::vector<std::string> heads,
               Done done) {
        m_Waiting = std::make_shared<Done>(std::move(done));
        handler->Heard = [heads = std::move(heads), waiting = m_Waiting](const std::string& line) {
            for (const std::string& head : heads) {
                if (*waiting && line.starts_with(head)) {
                    std::exchange(*waiting,
                                  nullptr)(!Base::Contains(line, "Failed") && !Base::Contains(line, " false"));
                }
            }
        };
    }

    /// The character in force logs in to a chat client of its own, whose handler is `handler`. A login that the chat
    /// server refuses at its upgrade is told as a failed reconnection.
    void StartChat(const std::shared_ptr<Testing::RecordingChatHandler>& handler, Done done) {
        Await(handler, {"OnLogin ", "OnReLogin "}, std::move(done));
        m_Client =
            std::make_unique<Chat::ChatClient>(handler, Engine::Application::PersistentDataPath(), false, true, 15, 0);
        m_Client->Login(10);
    }

    void EndChat() {
        if (m_Client) {
            m_Client->QuitChat();
            m_Client.reset();
        }
        m_QuitClients.clear();
    }

    DevServer::ChatServer m_Chat;
    std::unique_ptr<Chat::ChatClient> m_Client;
    std::vector<std::unique_ptr<Chat::ChatClient>> m_QuitClients;
    /// The handlers of the day's first chat and of the one after the event, and how much the first had heard when it
    /// was quit (0 while it was not).
    std::shared_ptr<Testing::RecordingChatHandler> m_First;
    std::shared_ptr<Testing::RecordingChatHandler> m_Next;
    /// The chat step that waits for its answer, until it comes or the game quits its chat.
    std::shared_ptr<Done> m_Waiting;
    size_t m_QuitAt = 0;
    /// The character of the day's first chat, and of the chat in force.
    std::string m_ChatCharacter;
    std::string m_InForceCharacter;
    /// The day that logged its analytics records, 0 while none did.
    int m_RecordsLogged = 0;
    /// How many requests the services had been asked as the day began.
    size_t m_RequestsAtBegin = 0;

protected:
    /// Runs the day `run`, whose send of its records is held, and quits while it is; what its records broke since
    /// `before` by the end of the next start, empty where nothing did.
    std::string QuitWhileARecordIsSent(int run, const std::map<std::string, int64_t>& before) {
        const DayRun late = RunDay(run, DevServer::Analytics::StreamRoute, Event::QuitAndRestart, -1);
        EXPECT_EQ(late.HeldStep, "records");
        return RecordsBrokenBy(run, before, late);
    }
    /// Each wait of the day for an upload (the push token's, the records') that ran out while the upload was due,
    /// with what it waited for: each fails the case.
    std::vector<std::string> m_WaitsRanOut;
    void NoteWaitRanOut(std::string what) { m_WaitsRanOut.push_back(std::move(what)); }
    /// Whether the listener calls kept back in the day were not all made as its run ended (see AsTheRunEnds).
    bool m_KeptCallsUnmade = false;
    /// Whether the day is one whose payments the device keeps for the next start: the pay service refuses to verify
    /// until the next start, as a slow one does, or a quit between a charge and its grant leaves it.
    bool m_KeptPay = false;
    /// Whether the device watches the listeners that the SDK hands it (see Rows::Listeners).
    bool m_WatchListeners = false;
    /// The names of the steps of the days learned, a dash for each space, as a case names a later step's row.
    std::set<std::string> m_StepNames;
    /// More asks of the web payment's state than a day makes: its poll's and those of every heartbeat.
    static constexpr size_t KeptStateAsks = 1000;
};

// The day with nothing held, step by step, to learn its routes. It is played as every case plays it, each step once
// the one before has answered and nothing settled in between, so that its clock, and so the timers that fire in it,
// are those of the cases' days; a route is learned at each step by whose answer the services had it asked again,
// and what the last steps asked after they answered, once the day has settled. The next start asks the SDK's start
// and the login again, each wallet its own order, the game's playing on the mail box's poll: each is a case of its
// own at each step that asks it (a day with nothing held keeps no payment to send again: the day whose payments the
// device keeps, learned after it, adds the routes of those). A step that asks a route many times (a poll) has one
// case of it, its first answer in that step: a later one of the same step finds the SDK in the state that the first
// left. The day is played twice and learned from the second, which begins as every case's day does, after another
// day; a later step's case is one that both days asked at that step, since a step that asks a route only now and
// then (the push token's upload, asked again in some days and not in others) would leave its case unmet as often.
void LateAnswerSweep::LearnTheDay(const Rows rows, int& run, std::vector<Route>& routes) {
    std::set<std::pair<std::string, int>> askedBefore;
    for (int pass = 0; pass < 2; ++pass) {
        Begin();
        for (const Route& route : routes) {
            askedBefore.emplace(route.Path, route.Step);
        }
        routes.clear();
        const auto steps = Steps(++run);
        for (const auto& [name, step] : steps) {
            std::string dashed = name;
            std::ranges::replace(dashed, ' ', '-');
            m_StepNames.insert(std::move(dashed));
        }
        size_t seen = Server().Requests().size();
        size_t heard = 0;
        std::map<std::string, size_t> chatSeen;
        for (const auto& [type, count] : ChatTypes()) {
            chatSeen[type] = count;
        }
        const auto learn = [&](int at) {
            const auto add = [&](const std::string& path) {
                if (std::ranges::any_of(routes,
                                        [&](const Route& known) { return known.Path == path && known.Step == at; })) {
                    return;
                }
                int from = 0;
                for (const Route& known : routes) {
                    from = known.Path == path ? known.Step + 1 : from;
                }
                std::string step = steps[at].first;
                std::ranges::replace(step, ' ', '-');
                routes.push_back(
                    {.Path = path, .Step = at, .Name = from == 0 ? path : path + "@" + step, .From = from, .At = step});
            };
            if (rows == Rows::Listeners) {
                // Each call that the device made on a listener in the step, from the device's own log.
                const std::vector<Simulated::ListenerCall> calls = Simulated::ListenerCalls();
                for (; heard < calls.size(); ++heard) {
                    add(std::string(ListenerRoute) + calls[heard].Name);
                }
                return;
            }
            const std::vector<DevServer::Request> asked = Server().Requests();
            for (; seen < asked.size(); ++seen) {
                add(asked[seen].Path);
            }
            // A type is asked at a step when more frames of it (for "login", more connections) came in it.
            for (const auto& [type, count] : ChatTypes()) {
                const auto known = chatSeen.find(type);
                if (known == chatSeen.end() || known->second < count) {
                    add(type);
                }
                chatSeen[type] = count;
            }
        };
        for (int at = 0; at < static_cast<int>(steps.size()); ++at) {
            const auto answer = std::make_shared<std::optional<bool>>();
            steps[at].second([answer](const Ended& ended) { *answer = ended.Success; });
            ASSERT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << steps[at].first;
            ASSERT_TRUE(**answer || (m_KeptPay && Purchases.contains(steps[at].first)))
                << steps[at].first << " failed with nothing held.";
            ASSERT_THAT(m_WaitsRanOut, testing::IsEmpty()) << "with nothing held";
            // What a step sent before it answered is the step's, though its request may reach the services a
            // moment later, as a failed purchase's cancel of its order does: the device's threads are let finish
            // sending it, with the clock standing still, so that such an ask is learned at its own step every
            // time and never as a later step's, which that step's case would then not meet.
            (void)Simulated::DeviceThreads::WaitUntilIdle();
            (void)Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1));
            learn(at);
        }
        Settle();
        learn(static_cast<int>(steps.size()) - 1);
    }
    std::erase_if(routes, [&](const Route& route) {
        return route.Name != route.Path && !askedBefore.contains({route.Path, route.Step});
    });
}

// The day whose payments the device keeps adds, to the plain day's `routes`, its routes at the steps where the plain
// day asks them not, each named "ROUTE@STEP" even at the first step that asks the route.
void LateAnswerSweep::LearnTheKeptPayDay(const Rows rows, int& run, std::vector<Route>& routes) {
    std::vector<Route> kept;
    m_KeptPay = true;
    LearnTheDay(rows, run, kept);
    m_KeptPay = false;
    ASSERT_FALSE(HasFatalFailure());
    for (Route& route : kept) {
        if (std::ranges::none_of(
                routes, [&](const Route& plain) { return plain.Path == route.Path && plain.Step == route.Step; })) {
            if (route.Name == route.Path) {
                route.Name += "@" + route.At;
            }
            route.KeptPay = true;
            routes.push_back(std::move(route));
        }
    }
}

void LateAnswerSweep::Sweep(const Rows rows) {
    const char* only = std::getenv("KVN_SWEEP_CASE");
    // A case of the other table is that table's test's alone (scripts/soak runs only that test for it).
    ASSERT_FALSE(only && *only && std::string_view(only).starts_with(ListenerRoute) != (rows == Rows::Listeners))
        << "KVN_SWEEP_CASE names a row of the other table: run its test alone, as scripts/soak --sweep late --case "
           "does.";
    // The device watches the listeners it is handed from the first day's start on, in a new process.
    m_WatchListeners = rows == Rows::Listeners;
    // A call kept back is made after each event, and also as the run ends in a quit, once the main thread's queue is
    // dropped and before the run's state goes, as a listener's call that comes as the game quits does.
    std::vector<Event> events(std::begin(Events), std::end(Events));
    if (rows == Rows::Listeners) {
        events.push_back(Event::QuitAsItEnds);
    }
    std::vector<std::string> columns;
    std::ranges::transform(events, std::back_inserter(columns), [](Event event) { return NameOf(event); });
    const std::string like = fmt::format("{}, EVENT one of {}",
                                         rows == Rows::Listeners ? "listener:CLASS.METHOD/CALLED:EVENT, with @STEP "
                                                                   "for a later step's call"
                                                                 : "ROUTE:EVENT or ROUTE@STEP:EVENT",
                                         Base::Join(" ", columns));
    // An event that is none of the columns is told before the day is learned.
    if (only && *only) {
        if (const std::string told = NoSuchColumn(only, columns, "late", like); !told.empty()) {
            Refuse(told);
            return;
        }
    }
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::string identifier = Foundation::GetUDID();
    ASSERT_FALSE(identifier.empty());
    int run = 0;
    std::vector<Route> routes;
    ASSERT_NO_FATAL_FAILURE(LearnTheDay(rows, run, routes));
    ASSERT_FALSE(routes.empty());
    const auto nameOf = [](const std::pair<Route, Event>& each) { return each.first.Name + ":" + NameOf(each.second); };
    const bool plainCase =
        only && *only && std::ranges::any_of(routes, [&](const Route& route) {
            return std::ranges::any_of(events, [&](Event event) { return nameOf({route, event}) == only; });
        });
    // The day whose payments the device keeps, from the charge to the next start, which sends each again and asks the
    // state of the kept web payment: its routes at the steps where the plain day asks them not, which a player's day
    // meets whenever the pay service is slow or a quit comes between a charge and its grant, are rows too.
    // The suite's own run, which asks for no sweep, keeps to the plain day and its time; the sweeps learn both.
    const bool sweepAsked = std::getenv("KVN_SWEEP_SAMPLE") != nullptr || (only && *only);
    if (!plainCase && sweepAsked) {
        ASSERT_NO_FATAL_FAILURE(LearnTheKeptPayDay(rows, run, routes));
    }
    // The shards of a sweep play the cases of one table (see SharedTable); a single case is judged by this day's.
    if (!(only && *only)) {
        routes = SharedTable(rows == Rows::Listeners ? "late-listeners" : "late-routes", std::move(routes));
        ASSERT_FALSE(routes.empty());
    }

    std::vector<std::pair<Route, Event>> cases;
    for (const Route& route : routes) {
        for (const Event event : events) {
            cases.emplace_back(route, event);
        }
    }
    // A case of the form of a row that this day's table has not is not met (see OfTheFormOfARow).
    bool notLearned = false;
    if (only && *only) {
        const std::string wanted(only);
        const std::string example = nameOf(cases.front());
        std::erase_if(cases, [&](const auto& test) { return nameOf(test) != wanted; });
        notLearned = cases.empty();
        if (notLearned && !OfTheFormOfARow(std::string_view(wanted).substr(0, wanted.rfind(':')),
                                           rows == Rows::Listeners, true, m_StepNames)) {
            // A route or a step of no form of the table's.
            Refuse(NoSuchCase(wanted, "late", like, example));
            return;
        }
    } else if (const int sample = Testing::SoakNumber("KVN_SWEEP_SAMPLE", rows == Rows::Listeners ? 2 : 6);
               sample > 0 && sample < static_cast<int>(cases.size())) {
        std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
        std::ranges::shuffle(cases, random);
        cases.resize(static_cast<size_t>(sample));
    }
    cases = ShardOfRows(std::move(cases), [](const auto& each) { return NameOf(each.second); });

    // The days in which nothing came late: the held step answered before the event, or was never asked, or (for an
    // unbind, which the account service makes in its own order among the step's requests) was asked after it. They are
    // told by the step that met the hold, which is the case's own, so a later step's case is judged against the days
    // whose event came at that step, after every earlier one had answered.
    enum class Order { StepFirst, NoStep, EventFirst, NoEvent };
    using Reference = std::tuple<bool, int, Event, Order>;
    std::map<Reference, Outcome> references;
    // What each of those days kept outside a cache as it ended.
    std::map<Reference, Testing::SweepRules::Walk> keptBy;
    const auto reference = [&](int step, Event event, Order order) {
        const auto key = std::make_tuple(m_KeptPay, step, event, order);
        if (!references.contains(key)) {
            const int thisRun = ++run;
            references[key] = RunDay(thisRun, std::nullopt, event,
                                     order == Order::StepFirst || order == Order::NoEvent ? step : step - 1,
                                     order == Order::EventFirst ? 1 : 0, order != Order::NoEvent)
                                  .Left;
            keptBy[key] = KeptOutsideCaches();
            EXPECT_FALSE(m_KeptCallsUnmade) << "A day with nothing late, its " << NameOf(event) << " at step " << step
                                            << ", ended with a listener call kept back and never made.";
            EXPECT_EQ(references[key].NotItsOwn, "")
                << "A day with nothing late, its " << NameOf(event) << " at step " << step << ", ended with a token "
                << "of another.";
        }
        return references[key];
    };

    std::map<std::string, std::map<std::string, std::string>> table;
    int failed = 0;
    const std::chrono::seconds limit = Testing::SweepCaseLimit(600);
    // What the runs before this one, which a crash ended, settled: shown and counted as they ended.
    const std::map<std::string, std::string> settled = Testing::SettledCases();
    for (const auto& test : cases) {
        const auto& [route, event] = test;
        const std::string name = nameOf(test);
        std::string& cell = table[route.Name][NameOf(event)];
        if (const auto earlier = settled.find(name); earlier != settled.end()) {
            cell = earlier->second;
            if (earlier->second != "held") {
                ++failed;
                ADD_FAILURE() << "The case " << name << " came to '" << earlier->second << "' in an earlier run.";
            }
            continue;
        }
        const Testing::SweepCase running(name, limit);
        // Told as the case ends, however it does, for a run after a crash in a later one.
        const Base::ScopeExit tell([&] {
            if (!cell.empty()) {
                Testing::TellSettled(name, cell);
            }
        });
        const int thisRun = ++run;
        const std::map<std::string, int64_t> arrived = m_Analytics.Arrived();
        // The case's day, and the days it is held to, are the plain day or the one whose payments the device keeps.
        m_KeptPay = route.KeptPay;
        // The first step's case holds the route's first answer of the day, wherever it comes; a later step's the first
        // after the last step before it that asked the route.
        const Testing::SweepRules::Walk keptBefore = KeptOutsideCaches();
        const DayRun late = RunDay(thisRun, route.Path, event, -1, 0, true,
                                   route.Name == route.Path ? std::nullopt : std::optional(route.From));
        const Testing::SweepRules::Walk kept = KeptOutsideCaches();
        // Read before the days of reference below play and begin their own.
        const bool keptCallsUnmade = m_KeptCallsUnmade;
        const ChatOutcome chat = LookAtTheChat(thisRun);
        // The private history of the chat in force once the sync of its login has ended, which a late answer of
        // another account's chat (its history, say, after a switch) must not have reached.
        const ChatLeft chatLeft = ChatLeftByTheDay();
        const std::string records = RecordsBrokenBy(thisRun, arrived, late);
        std::string broke;
        if (!m_WaitsRanOut.empty()) {
            // An upload that was due never came: the push token's, which the session owed while it stood, or the
            // records'.
            const std::string waited = Base::Join("; ", m_WaitsRanOut);
            cell = "no upload";
            ++failed;
            ADD_FAILURE() << "broke: " << name << ": " << waited;
            std::cout << "broke: " << name << ": " << waited << "\n";
            continue;
        }
        if (late.HeldAt < 0) {
            // A route that this day never asked from the case's step on is a route whose late answer there was never
            // tried. One that the step asks after its own answer may be met in the next step, as the day learned it.
            cell = "not met";
            ++failed;
            ADD_FAILURE() << "broke: " << name << ": the day never asked the route from its step on";
            std::cout << "broke: " << name << ": the day never asked the route from its step on\n";
            continue;
        }
        const Outcome answered = reference(late.HeldAt, event, Order::StepFirst);
        const Outcome never = reference(late.HeldAt, event, Order::NoStep);
        const std::optional<Outcome> after =
            event == Event::Unbind ? std::optional(reference(late.HeldAt, event, Order::EventFirst)) : std::nullopt;
        // The days with nothing late whose session the case's equals.
        std::vector<Reference> alike;
        const auto like = [&](int step, Event with, Order order) {
            if (late.Left.SessionEquals(reference(step, with, order))) {
                alike.push_back(std::make_tuple(m_KeptPay, step, with, order));
            }
        };
        like(late.HeldAt, event, Order::StepFirst);
        like(late.HeldAt, event, Order::NoStep);
        if (after) {
            like(late.HeldAt, event, Order::EventFirst);
        }
        // An event that the game was told had failed (a switch or a login asked while the SDK was still starting) may
        // leave the session as the held step left it without the event; another account's login begins with a logout,
        // which a refused login leaves made, as a logout after the held step does. The first day's SDK start comes
        // after a logout, so only the next start's tells the two apart.
        if (alike.empty() && late.EventRefused) {
            like(late.HeldAt, event, Order::NoEvent);
            if (event == Event::AnotherLogin) {
                like(late.HeldAt, Event::Logout, Order::StepFirst);
            }
        }
        // What the case's day found outside a cache and deleted, though a day whose session the case's equals kept it:
        // nothing, for one of them at least. A late answer may end a session as its event does, and remove what that
        // leaves, but no more.
        std::vector<const Testing::SweepRules::Walk*> keptByAlike;
        for (const Reference& key : alike) {
            keptByAlike.push_back(&keptBy[key]);
        }
        const std::string deleted =
            alike.empty() ? std::string() : DeletedOutsideCaches(keptBefore, kept, keptByAlike, "nothing late");
        if (keptCallsUnmade) {
            broke = "a listener call kept back was never made as the run ended: half a minute passed with none made";
        } else if (!late.Left.NotItsOwn.empty()) {
            broke = "the session holds a token of another: " + late.Left.NotItsOwn;
        } else if (alike.empty()) {
            broke = "left " + late.Left.Text() + "; with nothing late: " + answered.Text() + " or " + never.Text() +
                    (after ? " or " + after->Text() : "");
        } else if (!deleted.empty()) {
            broke = deleted;
        } else if (EndsTheSession(event) && late.SucceededAfterTheEvent && !OfNoSession.contains(late.HeldStep)) {
            broke = "the game heard " + late.HeldStep + " succeed for a session that had gone";
        } else if (EndsTheSession(event) && late.CharacterLoginsAfterTheEvent > 0) {
            broke = "the game heard a character login for a session that had gone";
        } else if (EndsTheSession(event) && !late.MailEventsAfterTheEvent.empty()) {
            broke = fmt::format("the game heard the mail box of a session that had gone name its mail {}",
                                late.MailEventsAfterTheEvent.front());
        } else if (late.Left.Granted != late.Left.Charged || late.Left.GrantedTwice > 0 ||
                   (late.Left.Granted != answered.Granted && late.Left.Granted != never.Granted)) {
            broke =
                fmt::format("the store and the wallets charged {} purchases, the device kept {} for the next start, "
                            "and the pay service then granted {} ({} orders twice); with nothing late it granted "
                            "{} or {}",
                            late.Left.Charged, late.Left.Kept, late.Left.Granted, late.Left.GrantedTwice,
                            answered.Granted, never.Granted);
        } else if (late.MailHeard > 1 || late.MailAskedAgain > 0) {
            broke = fmt::format("the game heard the day's mail collected {} times, and the mail service was asked to "
                                "collect it {} times more after it had taken its attachment",
                                late.MailHeard, late.MailAskedAgain);
        } else if (!records.empty()) {
            broke = records;
        } else if (const std::string now = Foundation::GetUDID(); now != identifier) {
            broke = fmt::format("the device identifier changed from '{}' to '{}'", identifier, now);
        } else if (late.Left.EventBound != "unlinked" && late.Left.EventBound != answered.EventBound) {
            broke = "the event's identity was linked to " + late.Left.EventBound;
        } else if (chat.Kept > 1) {
            broke = fmt::format("the chat server keeps the day's message {} times", chat.Kept);
        } else if (chat.HeardSent && chat.Kept == 0) {
            broke = "the game heard its message sent, and the chat server has none";
        } else if (!chat.HeardAfterTheQuit.empty()) {
            broke = "the chat of a session that had gone heard " + chat.HeardAfterTheQuit.front();
        } else if (!chat.HeardByTheNext.empty()) {
            broke = "the chat of the next session heard an answer of the last one's: " + chat.HeardByTheNext.front();
        } else if (!chatLeft.HistoryBroken.empty()) {
            broke = "the private history of the chat in force after its sync is not the chat proxy's: " +
                    chatLeft.HistoryBroken;
        }
        cell = broke.empty() ? "held" : "FAILED";
        if (!broke.empty()) {
            ++failed;
            ADD_FAILURE() << "broke: " << name << ": " << broke;
            std::cout << "broke: " << name << ": " << broke << "\n";
        }
    }

    if (notLearned) {
        TellNotLearned(only);
        ++failed;
    }
    const size_t total = cases.size() + (notLearned ? 1 : 0);
    const char* what = rows == Rows::Listeners ? "Late listener calls" : "Late answers";
    std::cout << fmt::format("{}: {} {} and steps of the day, {} cases\n", what, routes.size(),
                             rows == Rows::Listeners ? "calls" : "routes", total);
    std::string header = fmt::format("{:<56}", rows == Rows::Listeners ? "listener call" : "route");
    for (const Event event : events) {
        header += fmt::format(" {:<14}", NameOf(event));
    }
    std::cout << header << "\n";
    for (const Route& route : routes) {
        std::string row = fmt::format("{:<56}", route.Name);
        for (const Event event : events) {
            const auto& cells = table[route.Name];
            const auto cell = cells.find(NameOf(event));
            row += fmt::format(" {:<14}", cell == cells.end() ? "-" : cell->second);
        }
        std::cout << row << "\n";
    }
    if (notLearned) {
        std::cout << NotLearnedRow(only, columns, 14) << "\n";
    }
    std::cout << fmt::format("{}: {} of {} cases held every invariant.\n", what, total - failed, total);
}

TEST_F(LateAnswerSweep, NoAnswerHeldAcrossAnEventGivesTheSessionBackOrToAnotherAccount) {
    Sweep(Rows::Routes);
}

TEST_F(LateAnswerSweep, NoListenerCallHeldAcrossAnEventGivesTheSessionBackOrToAnotherAccount) {
    Sweep(Rows::Listeners);
}

// A poll of the mail box on its way as the game quit leaves the next process free to poll: the poll that waited for its
// answer was the ended process's.
TEST_F(LateAnswerSweep, AMailPollOnItsWayAtAQuitLeavesTheNextProcessFreeToPoll) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::string route = "/mailserver/mail/polling";
    const DayRun late = RunDay(1, route, Event::QuitAndRestart, -1);
    ASSERT_GE(late.HeldAt, 0) << "The day never polled the mail box.";
    const DayRun again = RunDay(2, route, Event::Logout, -1);
    EXPECT_GE(again.HeldAt, 0) << "The next process never polled the mail box.";
}

// A purchase's cancel of the order the last one left open, on its way as the game quit, leaves the next process free
// to buy: the check of the order list that it held is the ended process's.
TEST_F(LateAnswerSweep, ACancelOfAnOpenOrderOnItsWayAtAQuitLeavesTheNextProcessFreeToBuy) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const DayRun late = RunDay(1, "/pay2/cancel/clientorder", Event::QuitAndRestart, -1);
    ASSERT_GE(late.HeldAt, 0) << "The day never asked for the cancel of an open order.";
    const auto steps = Steps(2);
    const auto last = std::ranges::find_if(steps, [](const auto& step) { return step.first == "weixinh5"; });
    ASSERT_NE(last, steps.end());
    const DayRun next = RunDay(2, std::nullopt, Event::Logout, static_cast<int>(last - steps.begin()));
    EXPECT_EQ(next.Left.Charged, static_cast<int>(Purchases.size())) << next.Left.Text();
}

// An avatar's download on its way as the game quit leaves the next process free to download it: the calls that waited
// for it were the ended process's.
TEST_F(LateAnswerSweep, AnAvatarDownloadOnItsWayAtAQuitLeavesTheNextProcessFreeToDownloadIt) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::string route = "/q9/1001/permanent/avatar";
    const DayRun late = RunDay(1, route, Event::QuitAndRestart, -1);
    ASSERT_EQ(late.HeldStep, "avatar");
    const DayRun again = RunDay(2, route, Event::Logout, -1);
    EXPECT_EQ(again.HeldStep, "avatar") << "The next process never asked for the avatar.";
}

// An analytics record's send on its way as the game quit reaches no uploader of the next process: the stream took the
// record, whose file the quit wrote, and the next start sends it again; and the next process is free to send its own.
TEST_F(LateAnswerSweep, ARecordOnItsWayAtAQuitLeavesTheNextProcessFreeToSendItsOwn) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::string route = DevServer::Analytics::StreamRoute;
    EXPECT_EQ(QuitWhileARecordIsSent(1, m_Analytics.Arrived()), "");
    const std::map<std::string, int64_t> again = m_Analytics.Arrived();
    const DayRun next = RunDay(2, route, Event::Logout, -1);
    EXPECT_EQ(next.HeldStep, "records") << "The next process never sent a record.";
    EXPECT_EQ(RecordsBrokenBy(2, again, next), "");
}

/// A way to spoil an answer of the services, a column of the spoiled sweep's table: what a broken service, a proxy or a
/// cut connection hands the SDK in place of the answer it asked for.
struct Spoiling {
    const char* Name;
    DevServer::Fault Fault;
};

/// Every column. The service does the work of each but the error page, whose request takes no effect.
const Spoiling Spoilings[] = {
    {"empty", {.TruncateTo = 0}},           {"half", {.DropHalfway = true}}, {"in-a-list", {.InAList = true}},
    {"retyped", {.Retyped = true}},         {"500-html", {.Status = 500}},   {"overlong", {.Overlong = 64 << 10}},
    {"reset", {.ResetAfterHeaders = true}},
};

/// A way to spoil a frame that the chat proxy sends, a column of the spoiled sweep's table of chat frames.
struct FrameSpoil {
    const char* Name;
    DevServer::FrameSpoiling Spoiling;
};

/// Every column of the chat frames' table: a frame is JSON text of its own, so each applies to every kind.
const FrameSpoil FrameSpoilings[] = {
    {"empty", DevServer::FrameSpoiling::Empty},
    {"half", DevServer::FrameSpoiling::Half},
    {"in-a-list", DevServer::FrameSpoiling::InAList},
    {"retyped", DevServer::FrameSpoiling::Retyped},
    {"over-cap", DevServer::FrameSpoiling::OverCap},
    {"twice", DevServer::FrameSpoiling::Twice},
    {"unknown-kind", DevServer::FrameSpoiling::UnknownKind},
};

/// The day of the late-answer sweep, with the first answer of one route in one step spoiled in one way and every other
/// answer sound, then the next start played as a day of sound answers (see the file's header). A second table spoils,
/// in place of an HTTP answer, the first frame of one kind that the chat proxy sends the game in the day.
class SpoiledAnswerSweep : public LateAnswerSweep {
protected:
    /// The services' answers, a route and step a row; or the chat proxy's frames, a kind of frame a row.
    enum class Table { Answers, Frames };
    void Sweep(Table table);

    /// What one case left: its cell of the table, and what it broke (empty where it held every invariant).
    struct Played {
        std::string Cell;
        std::string Broke;
    };
    /// A day with nothing spoiled, which a case is held to: how it ended, and what it kept outside a cache.
    struct SoundDay {
        Outcome Left;
        Testing::SweepRules::Walk Kept;
    };
    /// Plays the case of `route` and `spoiling`: the spoiled day, then the next start as a day of sound answers, which
    /// must end as `expected`, a day with nothing spoiled, and keep the device's `identifier`; `run` counts the days.
    Played Play(int& run, const Route& route, const Spoiling& spoiling, const SoundDay& expected,
                const std::string& identifier) {
        return Play(run, route, [&](int day) { return Spoil(day, route, spoiling); }, expected, identifier);
    }
    /// Plays a case whose spoiled day `spoil` plays, as above.
    Played Play(int& run, const Route& route, const std::function<DayRun(int)>& spoil, const SoundDay& expected,
                const std::string& identifier);

    /// The player of the day answers each conflict of saved accounts that the SDK asks about, keeping the device's
    /// own: a spoiled table of switches leaves their defaults in force, by which the SDK asks, where the services'
    /// switch spares the player. Every step looks again, as a start of the game's process ends its timers.
    std::vector<std::pair<std::string, Step>> Steps(int run) override {
        auto steps = LateAnswerSweep::Steps(run);
        for (auto& [name, step] : steps) {
            step = [step = std::move(step)](Done done) {
                TimerManager::Instance().UnregisterTimer(ConflictLook);
                TimerManager::Instance().RegisterTimer(ConflictLook, 0.5F,
                                                       [] { (void)Simulated::AnswerConflictDialog(false); });
                step(std::move(done));
            };
        }
        return steps;
    }

    /// What the game heard of the spoiled day's chat that no sound chat tells it: a login twice with no drop between
    /// (a connection that went and came back is told as a drop and a login again), or its one message both sent and
    /// failed, or sent twice, or a message received twice; empty where it heard each at most once.
    [[nodiscard]] std::string ChatHeardBroken() const {
        const Testing::RecordingChatHandler& heard = FirstChat();
        bool loggedIn = false;
        for (const std::string& event : heard.Events) {
            const bool login = event.starts_with("OnLogin true") || event.starts_with("OnReLogin true");
            if (login && loggedIn) {
                return "the game heard its chat logged in again with no drop between";
            }
            if (login || event.starts_with("OnDisconnect") || event.starts_with("OnLogin ") ||
                event.starts_with("OnReLogin ")) {
                loggedIn = login;
            }
        }
        std::map<std::string, int> received;
        for (const Chat::ChatMessage& message : heard.Received) {
            if (message.dbid && ++received[*message.dbid] == 2) {
                return "the game heard the message " + *message.dbid + " received twice";
            }
        }
        const size_t sent = heard.Count("OnSendMessageComplete");
        if (sent > 1 || (sent == 1 && heard.Has("OnSendMessageFailed"))) {
            return fmt::format("the game heard its one message sent {} times and failed {} times", sent,
                               heard.Count("OnSendMessageFailed"));
        }
        return "";
    }

    /// What a case of a chat frame broke of the chat's own invariants (see the file's header), empty where nothing.
    static std::string ChatBroken(const ChatLeft& spoiled, const std::string& heard, const ChatOutcome& next,
                                  const ChatLeft& nextLeft) {
        if (!heard.empty()) {
            return "in the spoiled day, " + heard;
        }
        if (!spoiled.RecoveredOrTold) {
            return "in the spoiled day, the chat was offline and the game last heard '" + spoiled.LastHeard + "'";
        }
        if (!nextLeft.RecoveredOrTold) {
            return "in the next start, the chat was offline and the game last heard '" + nextLeft.LastHeard + "'";
        }
        if (next.Kept > 1) {
            return fmt::format("the chat server keeps the next start's message {} times", next.Kept);
        }
        if (next.HeardSent && next.Kept == 0) {
            return "the next start heard its message sent, and the chat server has none";
        }
        if (!nextLeft.HistoryBroken.empty()) {
            return "the device's private history after the next start's sync is not the chat proxy's: " +
                   nextLeft.HistoryBroken;
        }
        return "";
    }

    void Hold(const std::string& route) override {
        if (m_Frame != nullptr && route.starts_with(ChatRoute)) {
            m_Route = route;
            m_AskedBefore = ChatProxy().SpoiledSent();
            m_Armed = true;
            m_Met = false;
            ChatProxy().SpoilSent(route.substr(ChatRoute.size()), m_Frame->Spoiling,
                                  Chat::ChatLimits::MaxFrameBytes + OverCapBy);
            return;
        }
        if (m_Spoiling == nullptr) {
            LateAnswerSweep::Hold(route);
            return;
        }
        m_Route = route;
        m_AskedBefore = Server().Requests(route).size();
        m_Armed = true;
        m_Met = false;
        Server().Inject(route, m_Spoiling->Fault);
    }
    /// The spoiled answer is nothing that waits: the route counts as met once it was asked after the fault was armed,
    /// until the day lets it go.
    size_t Holding(const std::string& route) override {
        if (m_Frame != nullptr && route.starts_with(ChatRoute)) {
            return m_Armed && ChatProxy().SpoiledSent() > m_AskedBefore ? 1 : 0;
        }
        if (m_Spoiling == nullptr) {
            return LateAnswerSweep::Holding(route);
        }
        return m_Armed && Server().Requests(route).size() > m_AskedBefore ? 1 : 0;
    }
    void LetGo() override {
        if ((m_Spoiling != nullptr || m_Frame != nullptr) && m_Armed && Holding(m_Route) > 0) {
            m_Armed = false;
            m_Met = true;
        }
        LateAnswerSweep::LetGo();
    }
    void Unhold() override {
        m_Armed = false;
        ChatProxy().StopSpoilingSent();
        LateAnswerSweep::Unhold();
    }

    [[nodiscard]] bool SyncPageSpoiled() override {
        return m_Frame != nullptr && m_Route == std::string(ChatRoute) + "sync_private_chat" &&
               ChatProxy().SpoiledSent() > m_AskedBefore;
    }

    /// The day `run` played with the first frame of `route`'s kind that the chat proxy sends spoiled so.
    DayRun SpoilFrame(int run, const Route& route, const FrameSpoil& spoiling) {
        m_Frame = &spoiling;
        m_Armed = false;
        m_Met = false;
        DayRun day = RunDay(run, route.Path, Event::Logout, -1, WholeDay, false);
        ChatProxy().StopSpoilingSent();
        m_Frame = nullptr;
        m_Armed = false;
        return day;
    }

    /// The day `run` played with `route`'s first answer spoiled so, from the route's step on.
    DayRun Spoil(int run, const Route& route, const Spoiling& spoiling) {
        m_Spoiling = &spoiling;
        m_Armed = false;
        m_Met = false;
        DayRun day = RunDay(run, route.Path, Event::Logout, -1, WholeDay, false,
                            route.Name == route.Path ? std::nullopt : std::optional(route.From));
        // An analytics record whose service took it and whose answer was spoiled is one the device cannot know was
        // taken: it sends it again, as after a cut.
        if (const std::vector<DevServer::Request> asked = Server().Requests(route.Path);
            spoiling.Fault.Status == 0 && m_Met && asked.size() > m_AskedBefore) {
            if (const std::optional<std::string> record = DevServer::Analytics::IdentityOf(asked[m_AskedBefore])) {
                day.CutBySpoiling.insert(*record);
            }
        }
        m_Spoiling = nullptr;
        m_Armed = false;
        return day;
    }
    /// The day `run` played whole with sound answers.
    DayRun Sound(int run) { return RunDay(run, std::nullopt, Event::Logout, -1, WholeDay, false); }

private:
    /// More steps than a day has: a day with no event plays every step.
    static constexpr int WholeDay = 1000;
    static constexpr const char* ConflictLook = "day-conflict-look";

    /// How far past the chat's cap an over-cap frame goes.
    static constexpr size_t OverCapBy = 1024;

    const Spoiling* m_Spoiling = nullptr;
    const FrameSpoil* m_Frame = nullptr;
    /// The route whose answer is spoiled, whether its fault waits for its request, and whether the request came.
    std::string m_Route;
    bool m_Armed = false;
    bool m_Met = false;
    size_t m_AskedBefore = 0;
};

SpoiledAnswerSweep::Played SpoiledAnswerSweep::Play(int& run, const Route& route,
                                                    const std::function<DayRun(int)>& spoil, const SoundDay& expected,
                                                    const std::string& identifier) {
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    // What broke the day's own invariants, empty where nothing did.
    const auto brokenBy = [&](const DayRun& day, const std::string& records) -> std::string {
        if (!day.Left.NotItsOwn.empty()) {
            return "the session holds a token of another: " + day.Left.NotItsOwn;
        }
        if (day.Left.Granted != day.Left.Charged || day.Left.GrantedTwice > 0) {
            return fmt::format("the store and the wallets charged {} purchases, the device kept {} for the next "
                               "start, and the pay service then granted {} ({} orders twice)",
                               day.Left.Charged, day.Left.Kept, day.Left.Granted, day.Left.GrantedTwice);
        }
        if (day.MailHeard > 1 || day.MailAskedAgain > 0) {
            return fmt::format("the game heard the day's mail collected {} times, and the mail service was asked to "
                               "collect it {} times more after it had taken its attachment",
                               day.MailHeard, day.MailAskedAgain);
        }
        return records;
    };
    const int parts = result.total_part_count();
    const size_t unspoilable = Server().Unspoilable(route.Path);
    const int thisRun = ++run;
    const std::map<std::string, int64_t> arrived = m_Analytics.Arrived();
    const Testing::SweepRules::Walk keptBefore = KeptOutsideCaches();
    const DayRun spoiled = spoil(thisRun);
    const Testing::SweepRules::Walk keptAfterTheSpoiled = KeptOutsideCaches();
    // Each day begins with no wait that ran out: the spoiled day's are told before the next start begins.
    const std::vector<std::string> spoiledWaits = m_WaitsRanOut;
    const ChatOutcome chat = LookAtTheChat(thisRun);
    const ChatLeft chatLeft = m_ChatLeft;
    const std::string chatHeard = ChatHeardBroken();
    const std::string records = RecordsBrokenBy(thisRun, arrived, spoiled);
    const bool applies = Server().Unspoilable(route.Path) == unspoilable;
    // The next start, a day of sound answers on what the spoiled one left.
    const int nextRun = ++run;
    const std::map<std::string, int64_t> arrivedNext = m_Analytics.Arrived();
    const DayRun next = Sound(nextRun);
    const Testing::SweepRules::Walk keptAfterTheNext = KeptOutsideCaches();
    const std::vector<std::string> nextWaits = m_WaitsRanOut;
    const std::string nextRecords = RecordsBrokenBy(nextRun, arrivedNext, next);
    const ChatOutcome nextChat = LookAtTheChat(nextRun);
    const ChatLeft nextChatLeft = m_ChatLeft;
    if (spoiled.HeldAt < 0) {
        return {.Cell = "not met", .Broke = "the day never asked the route from its step on"};
    }
    std::string broke;
    if (!spoiledWaits.empty()) {
        // An upload that was due never came: the push token's, which the session owed, or the records'.
        broke = "in the spoiled day, a wait ran out: " + Base::Join("; ", spoiledWaits);
    } else if (!nextWaits.empty()) {
        broke = "in the next start, a wait ran out: " + Base::Join("; ", nextWaits);
    } else if (result.total_part_count() > parts) {
        // A step that was not answered, or answered twice, in either day.
        // Its last line names the step.
        std::string message = result.GetTestPartResult(parts).message();
        while (message.ends_with('\n')) {
            message.pop_back();
        }
        broke = "a step failed its check: " + message.substr(message.rfind('\n') + 1);
    } else if (const std::string day = brokenBy(spoiled, records); !day.empty()) {
        broke = "in the spoiled day, " + day;
    } else if (const std::string again = brokenBy(next, nextRecords); !again.empty()) {
        broke = "in the next start, " + again;
    } else if (chat.Kept > 1) {
        broke = fmt::format("the chat server keeps the day's message {} times", chat.Kept);
    } else if (chat.HeardSent && chat.Kept == 0) {
        broke = "the game heard its message sent, and the chat server has none";
    } else if (const std::string broken = route.Path.starts_with(ChatRoute)
                                              ? ChatBroken(chatLeft, chatHeard, nextChat, nextChatLeft)
                                              : std::string();
               !broken.empty()) {
        broke = broken;
    } else if (const std::string now = Foundation::GetUDID(); now != identifier) {
        broke = fmt::format("the device identifier changed from '{}' to '{}'", identifier, now);
    } else if (const std::string deleted =
                   DeletedOutsideCaches(keptBefore, keptAfterTheSpoiled, {&expected.Kept}, "nothing spoiled");
               !deleted.empty()) {
        broke = "in the spoiled day, " + deleted;
    } else if (const std::string again =
                   DeletedOutsideCaches(keptAfterTheSpoiled, keptAfterTheNext, {&expected.Kept}, "nothing spoiled");
               !again.empty()) {
        broke = "in the next start, " + again;
    } else if (!next.Left.SessionEquals(expected.Left) || next.Left.Granted != expected.Left.Granted) {
        broke = "the next start left " + next.Left.Text() + "; a day with nothing spoiled: " + expected.Left.Text();
    }
    return {.Cell = !broke.empty() ? "FAILED" : applies ? "held" : "n/a", .Broke = broke};
}

void SpoiledAnswerSweep::Sweep(const Table table) {
    const char* only = std::getenv("KVN_SWEEP_CASE");
    const bool frames = table == Table::Frames;
    // A case of the other table is that table's test's alone (scripts/soak runs only that test for it).
    ASSERT_FALSE(only && *only && std::string_view(only).starts_with(ChatRoute) != frames)
        << only << " is a case of the other table.";
    std::vector<std::string> columns;
    if (frames) {
        std::ranges::transform(FrameSpoilings, std::back_inserter(columns),
                               [](const FrameSpoil& each) { return each.Name; });
    } else {
        std::ranges::transform(Spoilings, std::back_inserter(columns), [](const Spoiling& each) { return each.Name; });
    }
    const std::string like =
        (frames ? "chat:KIND:SPOILING, KIND a kind of frame that the day's chat receives and SPOILING one of "
                : "ROUTE:SPOILING or ROUTE@STEP:SPOILING, SPOILING one of ") +
        Base::Join(" ", columns);
    // A spoiling that is none of the columns is told before the day is learned.
    if (only && *only) {
        if (const std::string told = NoSuchColumn(only, columns, "spoiled", like); !told.empty()) {
            Refuse(told);
            return;
        }
    }
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::string identifier = Foundation::GetUDID();
    ASSERT_FALSE(identifier.empty());
    int run = 0;
    std::vector<Route> routes;
    ASSERT_NO_FATAL_FAILURE(LearnTheDay(Rows::Routes, run, routes));
    // The chat speaks frames, not HTTP answers: the table of answers leaves its routes out, and the table of frames
    // has a row for each kind of frame that the chat proxy sent the game in those days, its first frame of that kind
    // spoiled from the day's start on.
    std::erase_if(routes, [&](const Route& route) { return frames || route.Path.starts_with(ChatRoute); });
    if (frames) {
        for (const std::string& kind : ChatProxy().SentTypes()) {
            const std::string path = std::string(ChatRoute) + kind;
            routes.push_back({.Path = path, .Step = 0, .Name = path, .At = "start"});
        }
    }
    ASSERT_FALSE(routes.empty());
    using Case = std::pair<Route, size_t>;
    const auto nameOf = [&](const Case& each) { return each.first.Name + ":" + columns[each.second]; };
    const auto casesOf = [&](const std::vector<Route>& rows) {
        std::vector<Case> cases;
        for (const Route& route : rows) {
            for (size_t column = 0; column < columns.size(); ++column) {
                cases.emplace_back(route, column);
            }
        }
        return cases;
    };
    const bool plainCase =
        only && *only && std::ranges::any_of(casesOf(routes), [&](const Case& each) { return nameOf(each) == only; });
    // As in the late-answer sweep, the day whose payments the device keeps adds its own routes, for a sweep alone; the
    // chat's frames are no payment's.
    if (const bool sweepAsked = std::getenv("KVN_SWEEP_SAMPLE") != nullptr || (only && *only);
        !frames && !plainCase && sweepAsked) {
        ASSERT_NO_FATAL_FAILURE(LearnTheKeptPayDay(Rows::Routes, run, routes));
        std::erase_if(routes, [](const Route& route) { return route.Path.starts_with(ChatRoute); });
    }
    // As in the late-answer sweep, the shards play the cases of one table.
    if (!(only && *only)) {
        routes = SharedTable(frames ? "spoiled-frames" : "spoiled-routes", std::move(routes));
        ASSERT_FALSE(routes.empty());
    }
    std::vector<Case> cases = casesOf(routes);
    // A case of the form of a row that this day's table has not is not met (see OfTheFormOfARow).
    bool notLearned = false;
    if (only && *only) {
        const std::string example = nameOf(cases.front());
        std::erase_if(cases, [&](const Case& each) { return nameOf(each) != only; });
        const std::string_view wanted(only);
        notLearned = cases.empty();
        if (notLearned && !OfTheFormOfARow(wanted.substr(0, wanted.rfind(':')), false, false, m_StepNames)) {
            // A route or a step of no form of the table's.
            Refuse(NoSuchCase(only, "spoiled", like, example));
            return;
        }
    } else if (const int sample = Testing::SoakNumber("KVN_SWEEP_SAMPLE", frames ? 1 : 2);
               sample > 0 && sample < static_cast<int>(cases.size())) {
        std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
        std::ranges::shuffle(cases, random);
        cases.resize(static_cast<size_t>(sample));
    }
    cases = ShardOfRows(std::move(cases), [&](const Case& each) { return columns[each.second]; });

    // The day with nothing spoiled, of the plain day or of the one whose payments the device keeps.
    std::map<bool, SoundDay> sound;
    const auto soundDay = [&] {
        if (!sound.contains(m_KeptPay)) {
            const Outcome left = Sound(++run).Left;
            sound[m_KeptPay] = {.Left = left, .Kept = KeptOutsideCaches()};
            EXPECT_EQ(left.NotItsOwn, "") << "A day with nothing spoiled ended with a token of another.";
        }
        return sound[m_KeptPay];
    };
    std::map<std::string, std::map<std::string, std::string>> cells;
    int failed = 0;
    const std::chrono::seconds limit = Testing::SweepCaseLimit(600);
    // What the runs before this one, which a crash ended, settled: shown and counted as they ended.
    const std::map<std::string, std::string> settled = Testing::SettledCases();
    for (const Case& test : cases) {
        const auto& [route, column] = test;
        const std::string name = nameOf(test);
        std::string& cell = cells[route.Name][columns[column]];
        if (const auto earlier = settled.find(name); earlier != settled.end()) {
            cell = earlier->second;
            if (earlier->second != "held" && earlier->second != "n/a") {
                ++failed;
                ADD_FAILURE() << "The case " << name << " came to '" << earlier->second << "' in an earlier run.";
            }
            continue;
        }
        const Testing::SweepCase running(name, limit);
        // Told as the case ends, however it does, for a run after a crash in a later one.
        const Base::ScopeExit tell([&] {
            if (!cell.empty()) {
                Testing::TellSettled(name, cell);
            }
        });
        m_KeptPay = route.KeptPay;
        const Played played =
            frames ? Play(
                         run, route, [&](int day) { return SpoilFrame(day, route, FrameSpoilings[column]); },
                         soundDay(), identifier)
                   : Play(run, route, Spoilings[column], soundDay(), identifier);
        cell = played.Cell;
        if (!played.Broke.empty()) {
            ++failed;
            ADD_FAILURE() << "broke: " << name << ": " << played.Broke;
            std::cout << "broke: " << name << ": " << played.Broke << "\n";
        }
    }

    if (notLearned) {
        TellNotLearned(only);
        ++failed;
    }
    const size_t total = cases.size() + (notLearned ? 1 : 0);
    const char* const title = frames ? "Spoiled chat frames" : "Spoiled answers";
    std::cout << fmt::format("{}: {} {}, {} cases\n", title, routes.size(),
                             frames ? "kinds of frame that the day's chat receives" : "routes and steps of the day",
                             total);
    std::string header = fmt::format("{:<56}", frames ? "chat frame" : "route");
    // The frames' columns are longer names than the answers'.
    const size_t width = frames ? 12 : 10;
    for (const std::string& column : columns) {
        header += fmt::format(" {:<{}}", column, width);
    }
    std::cout << header << "\n";
    for (const Route& route : routes) {
        std::string row = fmt::format("{:<56}", route.Name);
        for (const std::string& column : columns) {
            const auto& ofRow = cells[route.Name];
            const auto cell = ofRow.find(column);
            row += fmt::format(" {:<{}}", cell == ofRow.end() ? "-" : cell->second, width);
        }
        std::cout << row << "\n";
    }
    if (notLearned) {
        std::cout << NotLearnedRow(only, columns, width) << "\n";
    }
    std::cout << fmt::format("{}: {} of {} cases held every invariant.\n", title, total - failed, total);
}

TEST_F(SpoiledAnswerSweep, NoSpoiledAnswerIsTakenOrLosesWhatTheNextStartMends) {
    Sweep(Table::Answers);
}

TEST_F(SpoiledAnswerSweep, NoSpoiledChatFrameLosesOrDoublesAMessageOrLeavesTheGameUntold) {
    Sweep(Table::Frames);
}

// The wait for the uploaders after the day, while the stream turns every record down, runs out: it fails the case with
// the records it waited for, instead of passing them as ones that still wait whole on the device. The records step
// itself was answered, as a record turned down is.
TEST_F(LateAnswerSweep, AWaitForTheRecordsThatRunsOutFailsTheDay) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const auto steps = Steps(0);
    const auto records = std::ranges::find_if(steps, [](const auto& step) { return step.first == "records"; });
    ASSERT_NE(records, steps.end());
    const std::map<std::string, int64_t> before = m_Analytics.Arrived();
    Server().Inject(DevServer::Analytics::StreamRoute, {.Status = 503}, 100000);
    const DayRun day = RunDay(1, std::nullopt, Event::Bind, static_cast<int>(records - steps.begin()));
    EXPECT_THAT(m_WaitsRanOut, testing::IsEmpty());
    EXPECT_THAT(RecordsBrokenBy(1, before, day), testing::HasSubstr("still had records to send"));
    Server().ClearFaults();
}

// The spoiled day, or the next start after it, whose wait for an upload (the push token's, the records') runs out
// fails its case, naming the wait: the upload was due, and a day that never met it holds nothing of it.
class SpoiledDayWhoseWaitRunsOut : public SpoiledAnswerSweep {
protected:
    std::vector<std::pair<std::string, Step>> Steps(int run) override {
        auto steps = SpoiledAnswerSweep::Steps(run);
        if (run == m_RunsOutIn) {
            steps.emplace_back("a wait", [this](Done done) {
                NoteWaitRanOut("the upload that this day waited for");
                done(true);
            });
        }
        return steps;
    }
    /// The day whose wait runs out.
    int m_RunsOutIn = 0;
};

TEST_F(SpoiledDayWhoseWaitRunsOut, FailsItsCaseNamingTheWait) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::string identifier = Foundation::GetUDID();
    int run = 0;
    const Outcome left = Sound(++run).Left;
    const SoundDay expected{.Left = left, .Kept = KeptOutsideCaches()};
    const Route route{.Path = "/sdkswitch", .Step = 0, .Name = "/sdkswitch", .At = "start"};
    for (const auto& [day, told] : {std::pair{1, "in the spoiled day, a wait ran out: the upload that this day"},
                                    std::pair{2, "in the next start, a wait ran out: the upload that this day"}}) {
        m_RunsOutIn = run + day;
        const Played played = Play(run, route, Spoilings[0], expected, identifier);
        EXPECT_EQ(played.Cell, "FAILED") << told;
        EXPECT_THAT(played.Broke, testing::HasSubstr(told));
    }
}

// The spoiled day, or the next start after it, that deletes a file outside the caches which a day with nothing spoiled
// keeps fails its case, naming the file: here the game's own note beside the SDK's files, which no day touches. The
// spoiled day that deleted nothing, before the next start that does, is told of nothing.
class SpoiledDayThatDeletesAKeptFile : public SpoiledAnswerSweep {
protected:
    std::vector<std::pair<std::string, Step>> Steps(int run) override {
        auto steps = SpoiledAnswerSweep::Steps(run);
        if (run == m_DeletesIn) {
            steps.emplace_back("a deletion", [](Done done) {
                done(std::filesystem::remove(std::filesystem::path(Engine::Application::PersistentDataPath()) / Note));
            });
        }
        return steps;
    }
    static constexpr const char* Note = "game-notes/kept.txt";
    /// The day that deletes the note.
    int m_DeletesIn = 0;
};

TEST_F(SpoiledDayThatDeletesAKeptFile, FailsItsCaseNamingTheFile) {
    ASSERT_FALSE(Testing::SweepRules::InACache(Note));
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::filesystem::path note = std::filesystem::path(Engine::Application::PersistentDataPath()) / Note;
    std::filesystem::create_directories(note.parent_path());
    Base::File::WriteAtomic(note.string(), "the game's own\n");
    const std::string identifier = Foundation::GetUDID();
    int run = 0;
    const Outcome left = Sound(++run).Left;
    const SoundDay expected{.Left = left, .Kept = KeptOutsideCaches()};
    ASSERT_TRUE(expected.Kept.Files.contains(Note)) << "A day with nothing spoiled did not keep the game's note.";
    const Route route{.Path = "/sdkswitch", .Step = 0, .Name = "/sdkswitch", .At = "start"};
    for (const auto& [day, told] :
         {std::pair{1, "in the spoiled day, deleted outside a cache, which a day with nothing spoiled keeps: "},
          std::pair{2, "in the next start, deleted outside a cache, which a day with nothing spoiled keeps: "}}) {
        Base::File::WriteAtomic(note.string(), "the game's own\n");
        m_DeletesIn = run + day;
        const Played played = Play(run, route, Spoilings[0], expected, identifier);
        EXPECT_EQ(played.Cell, "FAILED") << told;
        EXPECT_EQ(played.Broke, told + std::string(Note));
    }
}

// The late sweep judges the private history of the chat in force once the sync of its login has ended, for the
// character then in force: after a quit and the start again, the next process's chat holds each of the proxy's
// messages once, and one that the proxy never kept between them (as a late answer of another account's chat would
// bring it) is told.
TEST_F(LateAnswerSweep, ThePrivateHistoryIsJudgedForTheChatInForceAfterAQuit) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const auto steps = Steps(0);
    const auto history = std::ranges::find_if(steps, [](const auto& step) { return step.first == "chat history"; });
    ASSERT_NE(history, steps.end());
    (void)RunDay(1, std::nullopt, Event::QuitAndRestart, static_cast<int>(history - steps.begin()));
    ASSERT_NE(ChatInForce(), nullptr) << "The start after the quit left no chat in force.";
    LookAtTheChatBeforeItQuits();
    EXPECT_TRUE(m_ChatLeft.RecoveredOrTold) << m_ChatLeft.LastHeard;
    EXPECT_EQ(m_ChatLeft.HistoryBroken, "");
    // A message that the proxy keeps between no two of the day's, stored in the history in force.
    const auto kept = ChatProxy().Kept(AppInfo().ClientId(), ChatCharacter(), ChatPeer);
    ASSERT_EQ(kept.size(), 1U);
    const std::string dbid = std::to_string(kept.front().first + 1000);
    const Chat::ChatMessageDataBaseModel row{
        .Dbid = dbid, .TimeStamp = Base::DateTime::UtcNow().Ticks(), .From = "another", .Body = kept.front().second};
    const auto stored = std::make_shared<bool>(false);
    dynamic_cast<Chat::ChatHistoryStore&>(*Chat::WsChatManager::Instance().HistoryStore())
        .AddPrivateChatToDB(std::vector{row}, [stored] { *stored = true; });
    ASSERT_TRUE(StepUntil([&] { return *stored; }, 30));
    LookAtTheChatBeforeItQuits();
    EXPECT_EQ(m_ChatLeft.HistoryBroken, dbid + " not the proxy's");
}

// A day whose payments the device keeps and that ends with its event, before its own next start, leaves that start to
// the count of its purchases, which ends the day's process with its chat: the chat is judged while it stands, as that
// start begins, and is then no longer in force.
TEST_F(LateAnswerSweep, AKeptPayDayThatEndsAtItsEventJudgesItsChatBeforeTheCountsNextStart) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    m_KeptPay = true;
    const auto steps = Steps(0);
    const auto playOn = std::ranges::find_if(steps, [](const auto& step) { return step.first == "play on"; });
    ASSERT_NE(playOn, steps.end());
    const DayRun day = RunDay(1, std::nullopt, Event::Bind, static_cast<int>(playOn - steps.begin()));
    EXPECT_GT(day.Left.Kept, 0) << "The day kept no payment for the next start.";
    EXPECT_EQ(ChatInForce(), nullptr) << "The chat of the process that the next start ended is still in force.";
    const ChatLeft left = ChatLeftByTheDay();
    EXPECT_TRUE(left.LastHeard.starts_with("OnLogin true")) << left.LastHeard;
    EXPECT_EQ(left.HistoryBroken, "");
}

// The chat's private history is judged once the sync of the login in force has ended, not as soon as the chat is
// online: a message that arrived while the sync ran waits in memory for it, and the sync counts as over once that is
// stored too. Here the day's sync page is held from its chat's login until a while after the next start began, so that
// the day's own message waits the whole day.
class SpoiledDayWhoseSyncEndsLate : public SpoiledAnswerSweep {
protected:
    std::vector<std::pair<std::string, Step>> Steps(int run) override {
        auto steps = SpoiledAnswerSweep::Steps(run);
        for (auto& [name, step] : steps) {
            if (name == "chat login") {
                step = [this, step = std::move(step)](Done done) {
                    ChatProxy().HoldAnswers("sync_private_chat");
                    step(std::move(done));
                };
            } else if (name == "next start") {
                step = [this, step = std::move(step)](Done done) {
                    m_HeldAtTheEnd = ChatProxy().HoldingAnswers("sync_private_chat");
                    TimerManager::Instance().RegisterTimer(
                        ReleaseTimer, 5.0F, [this] { ChatProxy().ReleaseAnswers(); }, 1);
                    step(std::move(done));
                };
            }
        }
        return steps;
    }
    static constexpr const char* ReleaseTimer = "day-sync-release";
    size_t m_HeldAtTheEnd = 0;
};

// In a process of its own: the chat core keeps for the process the dbids it heard, and each test's chat proxy numbers
// its messages from the same first one, so that the day's message would be one heard already after an earlier test's.
TEST_F(SpoiledDayWhoseSyncEndsLate, JudgesTheHistoryOnceTheSyncHasEnded) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    (void)Sound(1);
    EXPECT_EQ(m_HeldAtTheEnd, 1U) << "The day's sync page was not held to its end.";
    EXPECT_TRUE(m_ChatLeft.RecoveredOrTold) << m_ChatLeft.LastHeard;
    EXPECT_EQ(m_ChatLeft.HistoryBroken, "");
    EXPECT_EQ(ChatProxy().Kept(AppInfo().ClientId(), ChatCharacter(), ChatPeer).size(), 1U);
}

// The sweeps' walk of a data folder finds each file below it, a link to a file among them but nothing behind a link to
// a folder, and goes on past a folder that it cannot list, which it names: a judge that counts what a folder keeps
// cannot pass where it did not look.
TEST(SweepCases, TheWalkOfAFolderFindsItsFilesAndNamesEachFolderItCouldNotList) {
    namespace fs = std::filesystem;
    const fs::path root = Testing::ScratchDir() / "walked";
    const fs::path elsewhere = Testing::ScratchDir() / "elsewhere";
    fs::create_directories(root / "a" / "b");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "z");
    fs::create_directories(elsewhere);
    for (const fs::path& file :
         {root / "top", root / "a" / "one", root / "a" / "b" / "two", root / "z" / "last", elsewhere / "behind"}) {
        Base::File::WriteAtomic(file.string(), "kept\n");
    }
    fs::create_symlink(root / "top", root / "a" / "to-a-file");
    fs::create_symlink(elsewhere, root / "to-a-folder");
    const std::set<std::string> all{"a/b/two", "a/one", "a/to-a-file", "top", "z/last"};
    Testing::SweepRules::Walk walk = Testing::SweepRules::FilesBelow(root);
    EXPECT_EQ(walk.Files, all);
    EXPECT_THAT(walk.Unread, testing::IsEmpty());
    // A folder that is gone, or a file in its place, holds nothing and hides nothing.
    EXPECT_THAT(Testing::SweepRules::FilesBelow(root / "gone").Files, testing::IsEmpty());
    EXPECT_THAT(Testing::SweepRules::FilesBelow(root / "top").Unread, testing::IsEmpty());
    // A folder whose rights were taken cannot be listed but by the superuser, who reads it whole.
    fs::permissions(root / "a", fs::perms::none);
    walk = Testing::SweepRules::FilesBelow(root);
    fs::permissions(root / "a", fs::perms::owner_all);
    if (geteuid() == 0) {
        EXPECT_EQ(walk.Files, all);
        EXPECT_THAT(walk.Unread, testing::IsEmpty());
    } else {
        EXPECT_EQ(walk.Files, (std::set<std::string>{"top", "z/last"}));
        EXPECT_EQ(walk.Unread, std::vector<std::string>{"a"});
    }
}

// A day deletes nothing outside the caches that a day it is held to keeps, and where it is held to several (the days
// whose session it equals), nothing that the one it deletes least of keeps; a file that it never found, or that such a
// day deletes too, is none of its; a folder that could not be listed, as the day began or ended, breaks it.
TEST(SweepCases, ADayThatDeletesAFileOutsideTheCachesWhichADayItIsHeldToKeepsIsTold) {
    using Walk = Testing::SweepRules::Walk;
    const Walk before{.Files = {"a", "b", "c"}};
    const Walk keepsAll{.Files = {"a", "b", "c", "made"}};
    const Walk dropsB{.Files = {"a", "c"}};
    const struct {
        const char* Name;
        Walk After;
        std::vector<const Walk*> Alike;
        std::string Told;
    } cases[] = {
        {"nothing gone", {.Files = {"a", "b", "c"}}, {&keepsAll}, ""},
        {"one gone",
         {.Files = {"a", "c"}},
         {&keepsAll},
         "deleted outside a cache, which a day with nothing late keeps: b"},
        {"two gone",
         {.Files = {"c"}},
         {&keepsAll},
         "deleted outside a cache, which a day with nothing late keeps: a b"},
        {"gone as the day held to deletes it", {.Files = {"a", "c"}}, {&dropsB}, ""},
        {"the least deleted of two", {.Files = {"a", "c"}}, {&keepsAll, &dropsB}, ""},
        {"a file the day never found", {.Files = {"a", "b", "c"}}, {&keepsAll}, ""},
        {"a folder not listed",
         {.Files = {"a", "b", "c"}, .Unread = {"records"}},
         {&keepsAll},
         "the data folder's folders could not be listed to see what the day kept: records"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(DeletedOutsideCaches(before, each.After, each.Alike, "nothing late"), each.Told) << each.Name;
    }
}

// A case that --case names with an event or a spoiling that is none of the sweep's columns is told before the day is
// learned, with what the cases look like; one whose column is the sweep's waits for the learned table to judge it.
TEST(SweepCases, ACaseWhoseColumnIsNoneOfTheSweepsIsToldBeforeTheDay) {
    const std::vector<std::string> events{"logout", "quit-restart"};
    const struct {
        const char* Case;
        const char* Told;
    } cases[] = {
        {"/auth2/authorize:logout", ""},
        {"/pay2/wxpay/order@next-weixinh5:quit-restart", ""},
        {"listener:NyxSdk.Init/onSuccess:logout", ""},
        {"/auth2/authorize:logot", "No case '/auth2/authorize:logot' in the late sweep: its cases are C, such as "
                                   "'/auth2/authorize:logout'"},
        {"chat:login", "No case 'chat:login' in the late sweep: its cases are C, such as 'chat:logout'"},
        {"/auth2/authorize", "No case '/auth2/authorize' in the late sweep: its cases are C, such as "
                             "'/auth2/authorize:logout'"},
        {"/auth2/authorize:", "No case '/auth2/authorize:' in the late sweep: its cases are C, such as "
                              "'/auth2/authorize:logout'"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(NoSuchColumn(each.Case, events, "late", "C"), each.Told) << each.Case;
    }
}

// A case whose row the table learned this time has not, but that is of the form of one (a route, a chat frame's type, a
// listener's call, each alone or at one of the day's steps), fails as not met: the days differ from run to run (the
// listener calls do), and the command that repeats a case of another run's table must not end as a mistyped one. A
// row of no such form, or at a step the day has not, is mistyped and refused.
TEST(SweepCases, ARowOfTheFormOfTheTablesIsNotMetAndAnyOtherIsRefused) {
    const std::set<std::string> steps{"start", "login", "next-weixinh5", "play-on"};
    const struct {
        const char* Row;
        bool Listeners;
        bool Chat;
        bool OfTheForm;
    } cases[] = {
        {"/auth2/authorize", false, true, true},
        {"/pay2/wxpay/order@next-weixinh5", false, true, true},
        {"/mailserver/mail/polling@play-on", false, false, true},
        {"chat:login", false, true, true},
        {"chat:login", false, false, false},
        {"listener:PayTask.payV2/onFinish", true, false, true},
        {"listener:NyxSdk.Init/onSuccess@login", true, false, true},
        {"listener:Billing.new/onPurchasesUpdated", true, false, true},
        {"/auth2/authorize@next-wexinh5", false, true, false},
        {"/auth2/authorize@", false, true, false},
        {"auth2/authorize", false, true, false},
        {"/auth2/authorize", true, false, false},
        {"listener:PayTask.payV2/onFinish", false, true, false},
        {"listener:PayTask.payV2", true, false, false},
        {"listener:PayTask/onFinish", true, false, false},
        {"", false, true, false},
        {"/auth2 /authorize", false, true, false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(OfTheFormOfARow(each.Row, each.Listeners, each.Chat, steps), each.OfTheForm)
            << each.Row << (each.Listeners ? " of the listener calls" : "") << (each.Chat ? " with the chat" : "");
    }
    EXPECT_EQ(NotLearnedRow("/a@login:quit", {"logout", "quit"}, 7), fmt::format("{:<56} -       not met", "/a@login"));
}

/// The rows of the mail box's poll that two shards' days may teach: one shard's days asked it as the chat logs in and
/// again as the game plays on (a later step's row), the other's only as it plays on (that step's row is the route's
/// first).
std::tuple<Route, Route, Route> PollRows() {
    const std::string poll = "/mailserver/mail/polling";
    return {Route{.Path = poll, .Step = 21, .Name = poll, .At = "chat-login"},
            Route{.Path = poll, .Step = 25, .Name = poll + "@play-on", .From = 22, .At = "play-on"},
            Route{.Path = poll, .Step = 25, .Name = poll, .At = "play-on"}};
}

// Each shard learns its rows from days of its own, and shards may learn different tables: where one shard's days asked
// a route at an earlier step and another's did not, the first names the later step's row "ROUTE@STEP" and the second
// "ROUTE". Every case of a row that the shards learned alike runs in exactly one of them all the same, and a row that
// one shard alone learned runs in that shard or in none, never twice.
TEST(SweepCases, EachShardRunsTheCasesOfARowItsOwnWhicheverEarlierRowsItLearned) {
    const auto [early, later, alone] = PollRows();
    const std::vector<std::vector<Route>> tables{{early, later}, {alone}};
    for (size_t count = 2; count <= 8; ++count) {
        // Each case run, by its route, step and column, with how many shards ran it.
        std::map<std::string, int> runs;
        for (size_t k = 1; k <= count; ++k) {
            std::vector<std::pair<Route, const Spoiling*>> cases;
            for (const Route& route : tables[k % tables.size()]) {
                for (const Spoiling& spoiling : Spoilings) {
                    cases.emplace_back(route, &spoiling);
                }
            }
            setenv("KVN_SWEEP_SHARD", fmt::format("{}/{}", k, count).c_str(), 1);
            for (const auto& [route, spoiling] :
                 ShardOfRows(std::move(cases), [](const auto& each) { return each.second->Name; })) {
                ++runs[fmt::format("{} at step {}:{}", route.Path, route.Step, spoiling->Name)];
            }
            unsetenv("KVN_SWEEP_SHARD");
        }
        for (const Spoiling& spoiling : Spoilings) {
            EXPECT_EQ(runs[fmt::format("/mailserver/mail/polling at step 25:{}", spoiling.Name)], 1)
                << spoiling.Name << " in " << count << " shards";
        }
        for (const auto& [name, times] : runs) {
            EXPECT_LE(times, 1) << name << " in " << count << " shards";
        }
    }
}

// The shards of one sweep play the cases of one table: the first shard to have learned its table shares it, and every
// other plays that one, whatever its own days taught it, so that each case of it runs in exactly one shard and a row
// that only some shards learned is never left by all. A shared table of another build of the tests is learned again.
TEST(SweepCases, TheShardsOfASweepPlayTheCasesOfOneTableWhateverEachLearned) {
    auto [early, later, alone] = PollRows();
    later.KeptPay = true;
    const std::vector<std::vector<Route>> tables{{early, later}, {alone}};
    const std::filesystem::path folder = Testing::ScratchDir() / "shared-tables";
    setenv("KVN_SWEEP_TABLES", folder.c_str(), 1);
    const Base::ScopeExit unset([] { unsetenv("KVN_SWEEP_TABLES"); });
    for (size_t count = 2; count <= 6; ++count) {
        std::filesystem::remove_all(folder);
        std::map<std::string, int> runs;
        for (size_t k = 1; k <= count; ++k) {
            // The first shard learned the two rows, the next the one, and so on.
            const std::vector<Route> table = SharedTable("late-routes", tables[(k - 1) % tables.size()]);
            ASSERT_EQ(table.size(), 2U) << "shard " << k << " of " << count;
            EXPECT_EQ(table[1].Name, later.Name);
            EXPECT_EQ(table[1].From, later.From);
            EXPECT_TRUE(table[1].KeptPay);
            std::vector<std::pair<Route, const Spoiling*>> cases;
            for (const Route& route : table) {
                for (const Spoiling& spoiling : Spoilings) {
                    cases.emplace_back(route, &spoiling);
                }
            }
            setenv("KVN_SWEEP_SHARD", fmt::format("{}/{}", k, count).c_str(), 1);
            for (const auto& [route, spoiling] :
                 ShardOfRows(std::move(cases), [](const auto& each) { return each.second->Name; })) {
                ++runs[fmt::format("{}:{}", route.Name, spoiling->Name)];
            }
            unsetenv("KVN_SWEEP_SHARD");
        }
        EXPECT_EQ(runs.size(), 2 * std::size(Spoilings)) << count << " shards";
        for (const auto& [name, times] : runs) {
            EXPECT_EQ(times, 1) << name << " in " << count << " shards";
        }
    }
    // A table that another build of the tests shared is none of this one's, and goes.
    std::filesystem::remove_all(folder);
    const std::filesystem::path older = folder / "late-routes-0000000000000000";
    std::filesystem::create_directories(older);
    std::ofstream(older / "table.tsv") << "/gone\t0\t/gone\t0\t0\tstart\n";
    std::ofstream(older / "whole").flush();
    const std::vector<Route> again = SharedTable("late-routes", {alone});
    ASSERT_EQ(again.size(), 1U);
    EXPECT_EQ(again[0].Name, alone.Name);
    EXPECT_EQ(SharedTable("late-routes", {early, later}).size(), 1U) << "The table learned again was not shared.";
    EXPECT_FALSE(std::filesystem::exists(older)) << "The older build's table is left.";
}

/// The day whose held answer is a request that takes effect only once it is let go: a send of the process that a quit
/// ends reaches its service after the quit, as a slow worker's does on a loaded machine.
class LateSendAcrossAQuit : public LateAnswerSweep {
protected:
    void Hold(const std::string& route) override {
        Server().Inject(route, {.Stall = true});
        if (m_ThenSendTwice) {
            // The next send of the route takes effect and goes unanswered, so that it is sent again.
            Server().Inject(route, {.Hangup = true});
        }
    }
    bool m_ThenSendTwice = false;
};

// The ended process's send of a record reaches the stream only after the quit, and the next start sends the kept file
// again: twice, which the sweep's invariant excuses.
TEST_F(LateSendAcrossAQuit, ARecordThatTheEndedProcessSentLateMayComeOnceMore) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const std::map<std::string, int64_t> before = m_Analytics.Arrived();
    EXPECT_EQ(QuitWhileARecordIsSent(1, before), "");
    EXPECT_TRUE(std::ranges::any_of(SentSince(before), [](const auto& each) { return each.second == 2; }))
        << "No record came twice: the send after the quit was not tried.";
}

// A second send of the next start's is never excused: the kept record of the ended process then comes three times,
// and a record of the next day that its process sends twice comes twice with no quit to excuse it.
TEST_F(LateSendAcrossAQuit, ARecordThatTheNextStartSendsTwiceIsToldAsSentTwice) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    m_ThenSendTwice = true;
    // The stalled send is the ended process's; the send after it, the next start's, is made twice.
    EXPECT_THAT(QuitWhileARecordIsSent(1, m_Analytics.Arrived()), testing::HasSubstr("an analytics record was sent"));
    Server().ClearFaults();
    const std::map<std::string, int64_t> again = m_Analytics.Arrived();
    const DayRun next = RunDay(2, DevServer::Analytics::StreamRoute, Event::Logout, -1);
    EXPECT_THAT(RecordsBrokenBy(2, again, next), testing::HasSubstr("an analytics record was sent 2 times"));
}

// A record that came twice across a quit is excused only where the ended process sent it, even once the next start ran
// (a slow worker's send after the quit), and it still waited on the device after the quit: never for a second send of
// the next start's, nor for a record that no longer waited.
TEST_F(LateAnswerSweep, OnlyTheEndedProcessSendingARecordThatWaitedExcusesItsSecondArrival) {
    const auto sent = [](std::optional<uint64_t> process, const std::string& data) {
        DevServer::Request request{.Method = "POST", .Path = DevServer::Analytics::StreamRoute, .Body = data};
        if (process) {
            request.Headers.emplace_back(Simulated::CloudStream::ProcessHeader, std::to_string(*process));
        }
        return request;
    };
    const std::string waited = DevServer::Analytics::IdentityOf({.Data = "waited"});
    const std::vector<DayRun::Quit> quits{{.Process = 7, .Waiting = {waited}}};
    const struct {
        const char* Name;
        std::vector<DevServer::Request> Sent;
        bool Excused;
    } cases[] = {
        {"the ended process's send, late, then the next start's", {sent(8, "waited"), sent(7, "waited")}, true},
        {"the next start's send twice", {sent(8, "waited"), sent(8, "waited")}, false},
        {"the ended process's send of a record that no longer waited", {sent(7, "gone"), sent(8, "gone")}, false},
        {"a send that names no process", {sent(std::nullopt, "waited"), sent(8, "waited")}, false},
    };
    for (const auto& each : cases) {
        const std::set<std::string> cut = SentByAnEndedProcess(each.Sent, quits);
        EXPECT_EQ(cut.contains(DevServer::Analytics::IdentityOf({.Data = each.Sent.front().Body})), each.Excused)
            << each.Name;
    }
}

/// The day up to the store's purchase, which answers only once its payment's state has been reported: the report of a
/// purchase may go after the purchase has answered, and the day then holds it at the purchase all the same.
class LateAnswerDay : public LateAnswerSweep {
protected:
    static constexpr const char* StateUpload = "/pay2/order/payment/state/upload";

    std::vector<std::pair<std::string, Step>> Steps(int run) override {
        auto steps = Day(run);
        // The game's process starts, on the data folder of the first day, and sets up what it brings.
        steps.insert(steps.begin(), {"start", [this](Done done) {
                                         StartAgain([done](const Ended& started) {
                                             Push::BootstrapChannels();
                                             StartTheWallets();
                                             done(started);
                                         });
                                     }});
        std::erase_if(steps, [](const auto& step) { return !(step.first == "login" || step.first == "purchase"); });
        steps.back().second = [this, buy = steps.back().second](Done done) {
            buy([this, done](const Ended& success) {
                auto looks = std::make_shared<int>(600);
                TimerManager::Instance().RegisterTimer(ReportLook, 0.1F, [this, done, success, looks] {
                    if (Holding(StateUpload) > 0 || Reported() || --*looks == 0) {
                        TimerManager::Instance().UnregisterTimer(ReportLook);
                        done(success);
                    }
                });
            });
        };
        return steps;
    }

private:
    static constexpr const char* ReportLook = "day-report-look";

    bool Reported() {
        const std::vector<DevServer::Request> asked = Server().Requests();
        return std::ranges::any_of(asked,
                                   [](const DevServer::Request& request) { return request.Path == StateUpload; });
    }
};

// The store's purchase whose payment's state was on its way as the player logged out is kept by the device, and the
// store connects to its service only once the game's shop opens: the next start that opens it brings the purchase to
// the pay service, which grants it once.
TEST_F(LateAnswerDay, AStorePurchaseKeptAtALogoutIsGrantedOnceByTheNextStartThatOpensTheShop) {
    ASSERT_NO_FATAL_FAILURE(StartTheDay());
    const DayRun late = RunDay(1, StateUpload, Event::Logout, -1);
    ASSERT_EQ(late.HeldStep, "purchase");
    EXPECT_EQ(late.Left.Charged, 1);
    EXPECT_EQ(late.Left.Kept, 1) << "The paid purchase was not kept for the next start.";
    EXPECT_EQ(late.Left.Granted, 1) << late.Left.Text();
    EXPECT_EQ(late.Left.GrantedTwice, 0);
    EXPECT_THAT(KeptOrders(), testing::IsEmpty());
}

} // namespace
} // namespace NYX
