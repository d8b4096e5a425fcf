// Chat killed at random moments of logging in, entering a room, sending and syncing the private history, and
// restarted: every message that the game was told was sent is in the room's or the private history exactly once (one
// whose send was cut may be absent, never twice), and the private history that the device keeps after its next sync
// holds each of the server's private messages once. scripts/soak runs it with many kills (KVN_SOAK_CHAT_KILLS,
// seeded by KVN_SOAK_SEED); the suite runs a few. Then the session file and the private history's database are
// damaged, one at a time, and the next start logs in and syncs the history whole again (every harm with
// KVN_SOAK_HARMS=all).
#include "ChatFixture.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/ChatSessionStore.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/storage/RealmManager.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/assets/Assets.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace Testing {
namespace {

using namespace NYX::Chat;

constexpr const char* Room = "reserved|world";

std::filesystem::path Scratch(const char* name) {
    return ScratchDir() / name;
}

class ChatSoak : public OnlineSdkTest {
protected:
    ChatSoak() { NYX::RealmManager::Instance().SetUserId("1001"); }
    ~ChatSoak() override {
        if (m_Client) {
            m_Client->QuitChat();
            StepFor(0.2);
        }
    }

    /// The proxy, in the process that outlives the kills; the others trust its certificate through their settings.
    void StartProxy() {
        m_Chat = std::make_unique<DevServer::ChatServer>();
        ServeChat(*m_Chat, Services(), Scratch("chat-proxy.pem").string());
        Base::File::WriteAtomic(Scratch("chat-port").string(), std::string_view(std::to_string(m_Chat->Port())));
        m_Chat->AllowToken("1001", "token-1001");
    }

    /// Finds the services at `url` and asks the chat to log character 1001 in.
    void StartLogin(const std::string& url) {
        TrustChat(Scratch("chat-proxy.pem").string());
        Discover(url);
        NYX::V3SDKManager::Instance().CharacterInfo().CharacterId = "1001";
        NYX::GlobalUtil::SetCharacterJwtToken("token-1001");
        m_Client = std::make_unique<ChatClient>(m_Handler, ScratchDir(), false, true, 15, 0);
        // The private sessions are kept in their file.
        m_Client->SetSessionCacheEnable(true);
        m_Client->Login(10);
    }

    [[nodiscard]] static ChatHistoryStore& Store() {
        return dynamic_cast<ChatHistoryStore&>(*NYX::Chat::WsChatManager::Instance().HistoryStore());
    }

    /// Notes a message that the game was told was sent, on disk at once, so that a kill cannot lose it.
    static void Journal(const std::string& line) {
        std::ofstream(Scratch("journal"), std::ios::app) << line << std::endl;
    }

    /// Logs in, enters the room and sends to it and to character 1002 by turns, one message at a time, and dies
    /// `killAfterMs` milliseconds after it began. With `untilSent`, it ends by itself once that many sends were told
    /// sent, and dies only once `killAfterMs` passed with nothing heard: that bounds progress, which a loaded machine
    /// slows, rather than the whole. The socket, the proxy and the database run on threads of their own, so the moment
    /// is one of real time, and the engine's clock moves no faster than it, so that the login's and the sends'
    /// time-outs do not fire merely because the machine is slow.
    void ChatUntilKilled(const std::string& url, int killAfterMs, int round, int untilSent = 0) {
        auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
        StartLogin(url);
        std::map<std::string, std::string> sending;
        bool entering = false;
        size_t heard = 0;
        int told = 0;
        for (int sent = 0;; StepPaced(FrameTime)) {
            if (untilSent > 0 && heard < m_Handler->Events.size()) {
                killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
            }
            // What the last step brought is noted before any kill.
            for (; heard < m_Handler->Events.size(); ++heard) {
                const std::string& event = m_Handler->Events[heard];
                constexpr std::string_view Complete = "OnSendMessageComplete ";
                if (event.starts_with(Complete)) {
                    const auto found = sending.find(event.substr(Complete.size()));
                    if (found != sending.end()) {
                        Journal(found->second);
                        sending.erase(found);
                        ++told;
                    }
                } else if (event.starts_with("OnSendMessageFailed ")) {
                    sending.clear();
                }
            }
            if (untilSent > 0 && told >= untilSent) {
                return;
            }
            if (std::chrono::steady_clock::now() >= killAt) {
                std::raise(SIGKILL);
            }
            if (m_Handler->Last("OnLogin ") != "OnLogin true " || !sending.empty()) {
                continue;
            }
            if (!m_Handler->Has("OnEnterMucRoom " + std::string(Room) + " true")) {
                if (!entering) {
                    entering = true;
                    m_Client->EnterMucRoom(Room, "");
                }
                continue;
            }
            const bool toRoom = sent % 2 == 0;
            const std::string tag = Base::Format("{0} {1}.{2}", toRoom ? "room" : "private", round, sent++);
            Journal("sending " + tag);
            const TextPayloadVal text = PayloadHelper::CreateTextPayloadValue(tag, std::nullopt);
            const std::string id = m_Client->SendMessage(toRoom ? Room : JidOf("1002"),
                                                         toRoom ? MsgType::PeerToGroup : MsgType::PeerToPeer, &text,
                                                         std::nullopt, nullptr, std::nullopt);
            sending[id] = "sent " + tag;
        }
    }

    /// After a restart: logs in, lets the private history sync, and writes the texts it keeps, one to a line.
    void WriteView(const std::string& url) {
        StartLogin(url);
        ASSERT_TRUE(StepUntil([&] { return m_Handler->Has("OnLogin true"); }, 60)) << "The chat did not log in.";
        ASSERT_TRUE(StepUntil([] { return Store().IsSyncOver() && Store().BufferedCount() == 0; }, 60))
            << "The private history did not sync.";
        std::ofstream view(Scratch("view"), std::ios::trunc);
        for (const ChatMessageDataBaseModel& message : Store().GetPrivateMessageWithTimeDesc()) {
            view << message.Dbid << ' ' << TextOfBody(message.Body) << '\n';
        }
        Base::File::WriteAtomic(Scratch("session").string(),
                                std::string_view(m_Client->GetSessionList().contains(JidOf("1002")) ? "yes" : "no"));
        std::ofstream files(Scratch("files"), std::ios::trunc);
        files << NYX::RealmManager::GetWritableOsLocation() + "/nyx/database/1001.realm" << '\n';
        if (const auto* sessions = dynamic_cast<ChatSessionStore*>(WsChatManager::Instance().SessionStore())) {
            files << sessions->SessionFilePath() << '\n';
        }
    }

    /// The device's private history, as the last restart wrote it, against the server's.
    void CheckView(const std::string& when) {
        std::map<std::string, int> kept;
        for (const auto& [dbid, body] : Chat().Kept("q9:1.2.3", "1001", "1002")) {
            ++kept[std::to_string(dbid) + ' ' + TextOfBody(body)];
        }
        std::map<std::string, int> viewed;
        std::ifstream view(Scratch("view"));
        for (std::string line; std::getline(view, line);) {
            ++viewed[line];
        }
        EXPECT_EQ(viewed, kept) << "The device's private history is not the server's, " << when;
        EXPECT_EQ(Base::File::ReadText(Scratch("session").string()), kept.empty() ? "no" : "yes")
            << "The private session is not in the device's list, " << when;
    }

    [[nodiscard]] DevServer::ChatServer& Chat() { return *m_Chat; }

private:
    std::unique_ptr<DevServer::ChatServer> m_Chat;
    std::shared_ptr<RecordingChatHandler> m_Handler = std::make_shared<RecordingChatHandler>();
    std::unique_ptr<ChatClient> m_Client;
};

TEST_F(ChatSoak, EveryKillLosesNoMessageTheGameWasToldWasSentAndDoublesNone) {
    const std::string role = ProcessRole();
    if (!role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        if (parts.at(0) == "player") {
            ChatUntilKilled(parts.at(1), std::atoi(parts.at(2).c_str()), std::atoi(parts.at(3).c_str()));
        }
        if (parts.at(0) == "sender") {
            // Bounded by the kill: a minute in which nothing is heard fails the round.
            ChatUntilKilled(parts.at(1), 60000, std::atoi(parts.at(2).c_str()), 2);
            return;
        }
        WriteView(parts.at(1));
        return;
    }
    StartProxy();
    const int kills = SoakNumber("KVN_SOAK_CHAT_KILLS", 3);
    std::mt19937 random(static_cast<uint32_t>(SoakNumber("KVN_SOAK_SEED", 1)));
    // A login over TLS, the room and a few messages take some hundreds of milliseconds here.
    std::uniform_int_distribution<int> moment(0, 1200);
    // One message to the room and one private, sent whole first: else kills that all came before the first send would
    // leave nothing to account for, and the private history that each restart syncs would be empty.
    ASSERT_EQ(RunInNewProcess(Base::Format("sender {0} {1}", Server().Url(), kills)), 0) << "The first sends failed.";
    ASSERT_EQ(RunInNewProcess("restarted " + Server().Url()), 0);
    CheckView("after the first sends");
    for (int round = 0; round < kills; ++round) {
        const int status = RunInNewProcess(Base::Format("player {0} {1} {2}", Server().Url(), moment(random), round));
        ASSERT_EQ(status, 128 + SIGKILL) << "The player ended by itself in round " << round;
        ASSERT_EQ(RunInNewProcess("restarted " + Server().Url()), 0) << "in round " << round;

        // The device keeps each private message of the server once.
        CheckView("in round " + std::to_string(round));
    }

    // The database and the session file, each damaged after a clean start.
    std::vector<std::string> files;
    std::ifstream listed(Scratch("files"));
    for (std::string file; std::getline(listed, file);) {
        files.push_back(file);
    }
    int damaged = 0;
    for (const std::string& file : files) {
        for (const Harm harm : HarmsToDo(random)) {
            ASSERT_EQ(RunInNewProcess("restarted " + Server().Url()), 0);
            if (file.empty()) {
                continue;
            }
            if (!Base::File::Exists(file)) {
                // The session file is written only once a conversation is deleted, and then compacted at each login:
                // it is given what such a deletion leaves, beside the conversation the server holds, and a start
                // compacts it.
                const std::string left =
                    ChatSessionStore::SerializeSessionInfo(JidOf("1002"), std::nullopt, false) + "\n" +
                    ChatSessionStore::SerializeSessionInfo(JidOf("1003"), std::nullopt, true) + "\n";
                Base::File::WriteAtomic(file, std::string_view(left));
                ASSERT_EQ(RunInNewProcess("restarted " + Server().Url()), 0);
                ASSERT_TRUE(Base::File::Exists(file));
            }
            Damage(file, harm, random);
            ASSERT_EQ(RunInNewProcess("restarted " + Server().Url()), 0) << file << " " << NameOf(harm);
            CheckView("after " + file + " was " + NameOf(harm));
            ++damaged;
        }
    }

    std::map<std::string, int> arrived;
    for (const auto& [dbid, body] : Chat().Kept(Room)) {
        ++arrived[TextOfBody(body)];
    }
    for (const auto& [dbid, body] : Chat().Kept("q9:1.2.3", "1001", "1002")) {
        ++arrived[TextOfBody(body)];
    }
    std::ifstream journal(Scratch("journal"));
    int sent = 0;
    int cut = 0;
    for (std::string line; std::getline(journal, line);) {
        if (line.starts_with("sending ")) {
            const std::string tag = line.substr(8);
            EXPECT_LE(arrived[tag], 1) << "The message '" << tag << "' arrived twice.";
            cut += arrived[tag] == 0 ? 1 : 0;
        } else {
            const std::string tag = line.substr(5);
            EXPECT_EQ(arrived[tag], 1) << "The message '" << tag << "' that was sent is not there once.";
            ++sent;
        }
    }
    std::printf("Chat: %d kills, %d messages told sent, each there once; %d cut sends absent; the private history "
                "kept once after each restart and after %d damaged files\n",
                kills, sent, cut, damaged);
    std::fflush(stdout);
}

} // namespace
} // namespace Testing
