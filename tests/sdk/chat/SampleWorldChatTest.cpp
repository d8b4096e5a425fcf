// The sample's world chat, built on the public chat API, beside a second player on its own socket.
#include "ChatFixture.h"
#include "WorldChat.h"

#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/Payload.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/manager/V3SDKManager.h"

#include <algorithm>

namespace Testing {
namespace {

using namespace NYX::Chat;

class SampleWorldChat : public ChatTest {
protected:
    SampleWorldChat() {
        Peer::m_Port = Chat().Port();
        Discover();
        auto& character = NYX::V3SDKManager::Instance().CharacterInfo();
        character.CharacterId = "1001";
        character.NickName = "Aster";
        NYX::GlobalUtil::SetCharacterJwtToken("token-1001");
    }

    /// The peer's frame, in the wire's envelope, with its request as JSON text.
    static void Tell(Peer& peer, const std::string& type, const std::string& id, const Base::ValueMap& request) {
        peer.m_Socket->SendMessage(Base::Json::Write(
            Base::ValueMap{{"type", type}, {"msg_id", id}, {"content", Base::Json::Write(Base::Value(request))}}));
    }
    static size_t Count(const Peer& peer, std::string_view type) {
        return static_cast<size_t>(std::ranges::count_if(peer.m_Listener->Frames, [&](const std::string& frame) {
            return Base::Json::Parse(frame)["type"].AsText() == type;
        }));
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::ranges::find(lines, line) != lines.end();
    }
    static size_t FailedLogins() {
        return static_cast<size_t>(std::ranges::count_if(LogEntries(), [](const LogEntry& entry) {
            return entry.Message.find("[Sample] Chat: the login failed") != std::string::npos;
        }));
    }
};

TEST_F(SampleWorldChat, ItShowsTheRoomsLastMessagesAndAnotherPlayerSeesWhatItSends) {
    // A second player is in the room first and has spoken.
    Peer other("1002");
    ASSERT_TRUE(StepUntil([&] { return other.Frame("login").has_value(); }, 30));
    Tell(other, "presence", "p1", {{"muc_jid", Sample::WorldChat::Room}});
    ASSERT_TRUE(StepUntil([&] { return other.Frame("presence").has_value(); }, 30));
    Payload said;
    said.textPayloadValue = PayloadHelper::CreateTextPayloadValue("anyone here?", std::nullopt);
    said.meta = R"({"playerID":"1002","name":"Birch"})";
    Tell(other, "chat", "c1",
         {{"receiver_jid", Sample::WorldChat::Room}, {"chat_type", "groupchat"}, {"body", said.ToJson()}});
    ASSERT_TRUE(StepUntil([&] { return other.Frame("chat_ack").has_value(); }, 30));

    Sample::WorldChat chat;
    EXPECT_FALSE(chat.Send("too early")) << "nothing is sent before the login";
    chat.Start();
    EXPECT_EQ(chat.State(), "logging in");
    ASSERT_TRUE(StepUntil([&] { return chat.State() == "connected"; }, 60));
    EXPECT_TRUE(Logged("[Sample] Chat: connected"));
    ASSERT_TRUE(StepUntil([&] { return Has(chat.Lines(), "Birch: anyone here?"); }, 30))
        << Base::Join("|", chat.Lines());

    const size_t heard = Count(other, "chat");
    ASSERT_TRUE(chat.Send("hello, Birch"));
    ASSERT_TRUE(StepUntil([&] { return Count(other, "chat") > heard; }, 30));
    const Base::Value record = Base::Json::Parse(Base::Json::Parse(other.m_Listener->Frames.back())["result"].AsText());
    EXPECT_EQ(Base::Json::Parse(record["body"].AsText())["textPayloadValue"]["content"].AsText(), "hello, Birch");
    // The room's echo brings the player's own line, under the character's name.
    ASSERT_TRUE(StepUntil([&] { return Has(chat.Lines(), "Aster: hello, Birch"); }, 30))
        << Base::Join("|", chat.Lines());
    EXPECT_EQ(chat.Lines().front(), "Birch: anyone here?");
}

// A cut connection is told as reconnecting, and the chat comes back by itself, in the room again.
TEST_F(SampleWorldChat, ACutConnectionIsToldAsReconnectingUntilItIsBack) {
    Sample::WorldChat chat;
    chat.Start();
    ASSERT_TRUE(StepUntil([&] { return chat.State() == "connected"; }, 60));
    // In the room first: a cut before the entry reaches the proxy would leave it unanswered and uncounted.
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("presence") == 1; }, 30));
    Chat().DropClients();
    ASSERT_TRUE(StepUntil([&] { return chat.State() == "reconnecting"; }, 60));
    EXPECT_TRUE(Logged("[Sample] Chat: reconnecting"));
    ASSERT_TRUE(StepUntil([&] { return chat.State() == "connected" && Chat().ClientCount() == 1; }, 120));
    EXPECT_TRUE(StepUntil([&] { return Chat().Received("presence") == 2; }, 30));
    EXPECT_TRUE(chat.Send("back again"));
}

// The proxy refuses the chat long enough for the client's retries to end: the sample logs in again later, and once the
// proxy takes it again the chat comes back, however many logins the refusal outlasted.
TEST_F(SampleWorldChat, AChatRefusedPastItsRetriesComesBackOnceTheProxyTakesItAgain) {
    Chat().AllowToken("1001", "another-token");
    Sample::WorldChat chat;
    chat.Start();
    // The login and its three retries, then the sample's own login again, which fails too.
    ASSERT_TRUE(StepUntil([&] { return FailedLogins() == 5; }, 120)) << FailedLogins();
    StepFor(ConnectionMgr::reconnectInterval + 1);
    EXPECT_EQ(chat.State(), "reconnecting");
    // The sample waits a while before its next login, rather than beside the client's retries.
    EXPECT_EQ(FailedLogins(), 5u);
    Chat().AllowToken("1001", "token-1001");
    ASSERT_TRUE(StepUntil([&] { return chat.State() == "connected"; }, 120)) << FailedLogins();
    EXPECT_TRUE(StepUntil([&] { return Chat().Received("presence") == 1; }, 30));
}

} // namespace
} // namespace Testing
