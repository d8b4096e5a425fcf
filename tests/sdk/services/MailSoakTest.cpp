// Mail synchronisation killed at random moments and restarted: after the next start's synchronisation the device
// holds the server's mails, each once and in its box, with its read mark; every read, move to the collection box and
// delete that the game was told of holds on the server, and every sent mail is there once (one whose send was cut
// may be absent, never twice). scripts/soak runs it with many kills (KVN_SOAK_MAIL_KILLS, seeded by KVN_SOAK_SEED);
// the suite runs a few. Then the mail cache's files are damaged, one at a time, and the next start rebuilds the box
// from the server (every harm with KVN_SOAK_HARMS=all).
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "devserver/services/mail/MailService.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "sdk/services/mail/SDKMail.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace NYX {
namespace {

using Ids = std::vector<int64_t>;

constexpr int32_t CollectionBox = 1;
constexpr int32_t IsRead = 1;
/// Whom the player sends to: another character, whose box nothing deletes from.
constexpr const char* Friend = "2002";

std::filesystem::path Scratch(const char* name) {
    return Testing::ScratchDir() / name;
}

class MailSoak : public Testing::SdkServicesTest {
protected:
    ~MailSoak() override { SDKMailImplement::Instance().DeInit(); }

    /// Starts against the parent's services and logs in with the account reply it left, so that every process is the
    /// same character.
    void Connect(const std::string& url) {
        const Answer started = StartSdk({.GameId = "q9", .GameVersion = "1.2.3", .NameAddress = url, .CDNUrls = {url}});
        ASSERT_TRUE(started.Success) << started.Message;
        Hub().AuthResultInfo().SetAuth2Info(Login::Platform::Anonymous, Base::File::ReadText(Scratch("account")));
        const Answer list =
            Ask([](Callback done) { SDKGateway::CharacterQueryOrCreate(std::move(done), {{"server_id", 1}}); });
        ASSERT_TRUE(list.Success) << list.Message;
        const std::string id = Base::Json::Parse(*list.Data)["characters"].AsList().at(0)["character_id"].AsText();
        const Answer authorised = Ask([&](Callback done) {
            SDKGateway::SwitchCharacter("", id, [done](bool success, const std::string& message, const auto& reply) {
                Hub().GateWayResultInfo().SetGateway2Info(reply.value_or(""));
                done(success, message, reply);
            });
        });
        ASSERT_TRUE(authorised.Success) << authorised.Message;
        Hub().CharacterInfo() = {.CharacterId = id, .ServerId = "1"};
        Base::File::WriteAtomic(Scratch("character"), std::string_view(id));
    }

    /// Opens the mail box and steps until its start-up synchronisation has ended.
    static void Open() {
        auto synced = std::make_shared<bool>(false);
        SDKMail::Init("client", nullptr, std::nullopt, false, nullptr, [synced] { *synced = true; }, nullptr);
        ASSERT_TRUE(StepUntil([&] { return *synced; }, 120)) << "The mail box did not synchronise.";
    }

    static std::vector<MailDataPtr> Page(int32_t box) {
        std::vector<MailDataPtr> page;
        SDKMailImplement::Instance().GetMailListNew(
            0, 1000, box, [&](bool, const std::string&, const auto& mails) { page = mails.value_or(page); });
        return page;
    }

    /// Notes an operation that the game was told has succeeded, on disk at once, so that a kill cannot lose it.
    static void Journal(const std::string& line) {
        std::ofstream(Scratch("journal"), std::ios::app) << line << std::endl;
    }

    /// Reads, moves to the collection box, deletes and sends, one after another, and dies `killAfterMs` milliseconds
    /// after the box opened. The requests and the cache's writes run on threads of their own, so the moment is one of
    /// real time.
    [[noreturn]] static void SyncUntilKilled(int killAfterMs, int round) {
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
        auto open = std::make_shared<bool>(false);
        SDKMail::Init("client", nullptr, std::nullopt, false, nullptr, [open] { *open = false; }, nullptr);
        *open = true;
        for (int step = 0;; Step()) {
            if (std::chrono::steady_clock::now() >= killAt) {
                std::raise(SIGKILL);
            }
            if (*open) {
                continue;
            }
            const std::vector<MailDataPtr> inbox = Page(0);
            const std::string id = inbox.empty() ? "" : std::to_string(inbox[step % inbox.size()]->MailId());
            const int kind = step++ % 4;
            if (kind < 3 && id.empty()) {
                continue;
            }
            *open = true;
            const auto answered = [open](std::string line) {
                return [open, line](bool success, const std::string&, const auto&) {
                    if (success) {
                        Journal(line);
                    }
                    *open = false;
                };
            };
            switch (kind) {
            case 0:
                SDKMail::ReadMail(id, answered("read " + id), true, std::nullopt);
                break;
            case 1:
                Journal("collecting " + id);
                SDKMail::CollectionMail(id, std::to_string(CollectionBox), answered("collected " + id), std::nullopt);
                break;
            case 2:
                SDKMail::DeleteMails("", Ids{std::stoll(id)}, std::nullopt, answered("deleted " + id), false);
                break;
            default: {
                const std::string tag = Base::Format("sent {0}.{1}", round, step);
                Journal("sending " + tag);
                const Base::Value payload = Base::ValueMap{
                    {"receivers", Base::ValueList{Base::ValueMap{{"id", Friend}}}},
                    {"mail", Base::ValueMap{{"base", Base::ValueMap{{"head", Base::ValueMap{{"subject", tag}}}}},
                                            {"brief", tag}}}};
                SDKMail::SendMail(Base::Json::Write(payload), answered(tag), std::nullopt);
                break;
            }
            }
        }
    }

    /// After a restart: the box as the device holds it once synchronised, one mail to a line: id, box and flags.
    static void WriteView() {
        Open();
        ASSERT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));
        std::ofstream view(Scratch("view"), std::ios::trunc);
        std::ofstream files(Scratch("files"), std::ios::trunc);
        files << MailCacheManager::GetCachingDataPath(MailCacheManager::MailBoxCacheKey, true) << '\n';
        // Where the list of moving mails lies: it is there only while some move is unresolved.
        Base::File::WriteAtomic(Scratch("moving"),
                                MailCacheManager::GetCachingDataPath(MailCacheManager::MovingMailCacheKey, true));
        for (const int32_t box : {0, CollectionBox}) {
            for (const MailDataPtr& mail : Page(box)) {
                view << mail->MailId() << ' ' << mail->BoxId() << ' ' << (mail->Base ? mail->Base->Flags : 0) << '\n';
                const std::string file =
                    MailCacheManager::GetMailCachingDataPath("mail_" + std::to_string(mail->MailId()), 0);
                if (box == 0 && Base::File::Exists(file)) {
                    files << file << '\n';
                }
            }
        }
    }

    /// The device's box, as the last restart wrote it, against the server's.
    void CheckView(const std::string& character, const std::string& when) {
        std::map<int64_t, DevServer::MailService::Mail> held;
        for (const DevServer::MailService::Mail& mail : Mails().Mails(character)) {
            held[mail.Id] = mail;
        }
        // The moves whose answer a kill cut, which the server may or may not have made.
        std::set<int64_t> cut;
        std::ifstream journal(Scratch("journal"));
        for (std::string line; std::getline(journal, line);) {
            const std::vector<std::string> words = Base::Split(line, ' ');
            if (words.size() == 2 && words[0] == "collecting") {
                cut.insert(std::stoll(words[1]));
            } else if (words.size() == 2 && words[0] == "collected") {
                cut.erase(std::stoll(words[1]));
            }
        }
        std::set<int64_t> seen;
        std::ifstream view(Scratch("view"));
        int64_t id = 0;
        int32_t box = 0;
        int32_t flags = 0;
        while (view >> id >> box >> flags) {
            EXPECT_TRUE(seen.insert(id).second) << "The device holds mail " << id << " twice, " << when;
            const auto found = held.find(id);
            if (found == held.end()) {
                ADD_FAILURE() << "The device holds mail " << id << ", which the server deleted, " << when;
                continue;
            }
            EXPECT_EQ(box, found->second.Box) << "Mail " << id << " is in another box, " << when;
            if (cut.contains(id) && found->second.Box == CollectionBox) {
                m_CutMoves.insert(id);
            }
            EXPECT_EQ(flags & IsRead, found->second.Flags & IsRead)
                << "Mail " << id << " has another read mark, " << when;
        }
        EXPECT_EQ(seen.size(), held.size()) << "The device lost mail, " << when;
    }

    DevServer::MailService& Mails() { return m_Mails; }

    /// Mails whose move a kill cut after the server had made it.
    std::set<int64_t> m_CutMoves;

private:
    DevServer::MailService m_Mails{Server(), Gateway()};
};

TEST_F(MailSoak, EveryKillLeavesTheBoxAsTheServerHoldsItAndLosesOrDoublesNoMail) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1));
        if (parts.at(0) == "player") {
            SyncUntilKilled(std::atoi(parts.at(2).c_str()), std::atoi(parts.at(3).c_str()));
        }
        WriteView();
        return;
    }
    Base::File::WriteAtomic(Scratch("account"), std::string_view(Gateway().AccountReply("42")));
    const int kills = Testing::SoakNumber("KVN_SOAK_MAIL_KILLS", 3);
    std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    // The start-up synchronisation and a few operations take some hundreds of milliseconds here.
    std::uniform_int_distribution<int> moment(0, 600);
    ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
    const std::string character = Base::File::ReadText(Scratch("character"));
    for (int round = 0; round < kills; ++round) {
        // New mail for each round, so that the kills fall on the fetching of briefs as well.
        Mails().DeliverMany(character, 8);
        const int status =
            Testing::RunInNewProcess(Base::Format("player {0} {1} {2}", Server().Url(), moment(random), round));
        ASSERT_EQ(status, 128 + SIGKILL) << "The player ended by itself in round " << round;
        ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0) << "in round " << round;
        CheckView(character, "in round " + std::to_string(round));
    }

    // The box's table, a mail's file when one is kept, and the list of moving mails when a start leaves one, each
    // damaged after a clean start.
    int damaged = 0;
    int movingLists = 0;
    std::vector<std::string> files;
    std::ifstream listed(Scratch("files"));
    for (std::string file; std::getline(listed, file) && files.size() < 2;) {
        files.push_back(file);
    }
    ASSERT_FALSE(files.empty()) << "No cache file to damage.";
    const std::string moving = Base::File::ReadText(Scratch("moving"));
    files.push_back(moving);
    for (const std::string& file : files) {
        std::vector<Testing::Harm> harms = Testing::HarmsToDo(random);
        // A removed list is not written again until another move, so the other harms come first.
        std::ranges::stable_partition(harms, [](Testing::Harm harm) { return harm != Testing::Harm::Removed; });
        for (const Testing::Harm harm : harms) {
            ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
            if (!Base::File::Exists(file)) {
                continue;
            }
            movingLists += file == moving ? 1 : 0;
            Testing::Damage(file, harm, random);
            ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
            CheckView(character, "after " + file + " was " + Testing::NameOf(harm));
            ++damaged;
        }
    }

    // What the game was told of holds; a send that was cut arrived once or not at all.
    std::map<std::string, int> subjects;
    std::map<int64_t, DevServer::MailService::Mail> held;
    for (const DevServer::MailService::Mail& mail : Mails().Mails(character)) {
        held[mail.Id] = mail;
    }
    for (const DevServer::MailService::Mail& mail : Mails().Mails(Friend)) {
        ++subjects[mail.Subject];
    }
    std::ifstream journal(Scratch("journal"));
    std::string line;
    std::set<std::string> told;
    std::set<int64_t> deleted;
    int operations = 0;
    while (std::getline(journal, line)) {
        const std::vector<std::string> words = Base::Split(line, ' ');
        if (words.at(0) == "collecting") {
            continue;
        }
        ++operations;
        if (words.at(0) == "sending") {
            EXPECT_LE(subjects["sent " + words.at(2)], 1) << "The mail " << words.at(2) << " arrived twice.";
            continue;
        }
        if (words.at(0) == "sent") {
            EXPECT_EQ(subjects[line], 1) << "The mail " << words.at(1) << " that was sent is not there once.";
            continue;
        }
        const int64_t mail = std::stoll(words.at(1));
        if (words.at(0) == "deleted") {
            deleted.insert(mail);
            EXPECT_FALSE(held.contains(mail)) << "The deleted mail " << mail << " is back.";
        } else if (!deleted.contains(mail) && held.contains(mail)) {
            if (words.at(0) == "read") {
                EXPECT_NE(held[mail].Flags & IsRead, 0) << "The read mail " << mail << " is unread.";
            } else {
                EXPECT_EQ(held[mail].Box, CollectionBox) << "The collected mail " << mail << " left its box.";
            }
        }
    }
    std::printf("Mail: %d kills, %d operations answered, %zu mails held, each once on the device and in the server's "
                "box; %zu moves cut after the server made them; %d damaged cache files rebuilt from the server, %d of "
                "them the list of moving mails\n",
                kills, operations, held.size(), m_CutMoves.size(), damaged, movingLists);
    std::fflush(stdout);
}

/// A move to the collection box killed at each point of its way, and the box restarted: before its request has left,
/// once the server has made it but before the answer has come, and once the answer has come but before the cache's
/// files are written. Whichever it is, the restarted device shows the mail once, in the server's box.
class MailMoveCut : public MailSoak {
protected:
    /// In a process started for a part, plays it and answers true; else leaves the account reply for those processes.
    bool PlayRole() {
        const std::string role = Testing::ProcessRole();
        if (role.empty()) {
            Base::File::WriteAtomic(Scratch("account"), std::string_view(Gateway().AccountReply("42")));
            return false;
        }
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1));
        if (parts.at(0) == "cut") {
            MoveUntilKilled(parts.at(2), std::stoll(parts.at(3)));
        }
        WriteView();
        return true;
    }

    int32_t ServersBox(const std::string& character, int64_t mail) {
        for (const DevServer::MailService::Mail& held : Mails().Mails(character)) {
            if (held.Id == mail) {
                return held.Box;
            }
        }
        return -1;
    }

    /// Opens the box, moves the mail and dies at the point.
    [[noreturn]] static void MoveUntilKilled(const std::string& point, int64_t mail) {
        Open();
        EXPECT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));
        const std::string id = std::to_string(mail);
        const std::string box = std::to_string(CollectionBox);
        if (point == "request") {
            // What the move notes before its request goes out.
            MailCacheManager::BeginMove({mail});
        } else if (point == "answer") {
            SDKMail::CollectionMail(id, box, nullptr, std::nullopt);
            // The server holds its answer back; it has made the move once the mail's brief names the new box.
            EXPECT_TRUE(StepUntil([&] { return BoxAtServer(mail) == CollectionBox; }, 60));
        } else {
            // Without a save thread the answer's writes stay queued, as they would at a kill.
            MailCacheManager::DeInit();
            auto answered = std::make_shared<bool>(false);
            SDKMail::CollectionMail(
                id, box, [answered](bool, const std::string&, const auto&) { *answered = true; }, std::nullopt);
            EXPECT_TRUE(StepUntil([&] { return *answered; }, 60));
        }
        std::raise(SIGKILL);
        std::abort();
    }

    /// Asks the server for the mail's brief, as often as needed, and answers the box it names; -1 until it has.
    static int32_t BoxAtServer(int64_t mail) {
        static int32_t box = -1;
        static bool asking = false;
        if (!asking) {
            asking = true;
            SDKMailImplement::Instance().Get("/mail/brief", Base::ValueMap{{"nmids", std::to_string(mail)}},
                                             [](bool, const std::string&, const std::optional<Base::ValueMap>& map) {
                                                 asking = false;
                                                 const Base::Value* info = map ? map->Find("info") : nullptr;
                                                 if (info && info->IsList() && !info->AsList().empty()) {
                                                     box = static_cast<int32_t>(
                                                         info->AsList()[0]["base"]["box_id"].AsInt());
                                                 }
                                             });
        }
        return box;
    }
};

TEST_F(MailMoveCut, AMoveKilledAtAnyPointEndsWithTheMailInTheServersBox) {
    if (PlayRole()) {
        return;
    }
    ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
    const std::string character = Base::File::ReadText(Scratch("character"));
    struct Cut {
        const char* Point;
        int32_t ServersBox;
    };
    for (const Cut cut : {Cut{"request", 0}, Cut{"answer", CollectionBox}, Cut{"write", CollectionBox}}) {
        SCOPED_TRACE(cut.Point);
        const int64_t mail = Mails().Deliver(character, {.Subject = cut.Point});
        if (std::string_view(cut.Point) == "answer") {
            Server().Inject("*/mail/move", {.StallAfter = 0});
        }
        ASSERT_EQ(Testing::RunInNewProcess(Base::Format("cut {0} {1} {2}", Server().Url(), cut.Point, mail)),
                  128 + SIGKILL);
        ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
        EXPECT_EQ(ServersBox(character, mail), cut.ServersBox) << "The kill fell elsewhere.";
        CheckView(character, std::string("after a move killed before its ") + cut.Point);
    }
}

// A list of moving mails that is there but does not read may have named the mail whose move the kill cut once the
// server had made it: the restarted device asks again for what it holds and shows the mail in the server's box. A
// list that is gone, like one never written, means that no move is pending.
TEST_F(MailMoveCut, AMoveWhoseListIsDamagedAfterTheKillEndsWithTheMailInTheServersBox) {
    if (PlayRole()) {
        return;
    }
    ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
    const std::string character = Base::File::ReadText(Scratch("character"));
    // Mails that the device holds in the inbox beside the moved one, each of which the damaged list may have named.
    Mails().DeliverMany(character, 3);
    std::mt19937 random(5);
    for (const Testing::Harm harm : {Testing::Harm::Truncated, Testing::Harm::Zeroed, Testing::Harm::Flipped}) {
        SCOPED_TRACE(Testing::NameOf(harm));
        const int64_t mail = Mails().Deliver(character, {.Subject = "moved"});
        Server().Inject("*/mail/move", {.StallAfter = 0});
        ASSERT_EQ(Testing::RunInNewProcess(Base::Format("cut {0} answer {1}", Server().Url(), mail)), 128 + SIGKILL);
        const std::string list = Base::File::ReadText(Scratch("moving"));
        ASSERT_TRUE(Base::File::Exists(list)) << "The kill left no list of moving mails.";
        Testing::Damage(list, harm, random);
        const Base::Bytes damaged = Base::File::ReadBytes(list);
        ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
        CheckView(character, "after the list of moving mails was " + Testing::NameOf(harm));
        EXPECT_EQ(ServersBox(character, mail), CollectionBox) << "The server did not make the move.";
        // Once the briefs have come the damaged list is gone: removed, or replaced by one that reads.
        EXPECT_TRUE(!Base::File::Exists(list) || Base::File::ReadBytes(list) != damaged)
            << "The damaged list outlived the start that resolved it.";
    }
}

} // namespace
} // namespace NYX
