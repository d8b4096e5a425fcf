#include "ChatFixture.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/time/DateTime.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/EditorWebSocket.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/storage/RealmManager.h"

namespace Testing {
namespace {

using namespace NYX::Chat;

/// A second player on its own socket, sending private messages as raw frames.
class Sender {
public:
    Sender(const std::string& characterId, int port) {
        m_Socket->Init(m_Listener);
        m_Socket->Login("q9:1.2.3", characterId, "token-" + characterId, "127.0.0.1", port, 10);
    }
    void Send(const std::string& to, const std::string& text) {
        WsChatMessageContent content;
        content.ChatType = MsgType::PeerToPeer;
        content.ReceiveJid = to;
        const TextPayloadVal value = PayloadHelper::CreateTextPayloadValue(text, std::nullopt);
        content.Body = PayloadHelper::CreatePayload(&value, std::nullopt)->ToJson();
        WsChatMessage<WsChatMessageContent> envelope;
        envelope.Type = WsChatMessageType::Chat;
        envelope.MessageId = "sent-" + std::to_string(++m_Sent);
        envelope.Content = content;
        m_Socket->SendMessage(envelope.ToJson());
    }
    [[nodiscard]] size_t Count(std::string_view type) const {
        return static_cast<size_t>(std::ranges::count_if(m_Listener->Frames, [&](const std::string& frame) {
            return Base::Json::Parse(frame)["type"].AsText() == type;
        }));
    }
    std::shared_ptr<RecordingCoreListener> m_Listener = std::make_shared<RecordingCoreListener>();
    std::shared_ptr<EditorWebSocket> m_Socket = std::make_shared<EditorWebSocket>();

private:
    int m_Sent = 0;
};

std::string TextOf(const ChatMessage& message) {
    return message.payload && message.payload->textPayloadValue
               ? message.payload->textPayloadValue->content.value_or("")
               : std::string();
}

class ChatPrivateHistory : public ChatTest {
protected:
    ChatPrivateHistory() { NYX::RealmManager::Instance().SetUserId("1001"); }

    [[nodiscard]] static ChatHistoryStore& Store() {
        return dynamic_cast<ChatHistoryStore&>(*WsChatManager::Instance().HistoryStore());
    }
    [[nodiscard]] static std::string DatabaseFile() {
        return NYX::RealmManager::GetWritableOsLocation() + "/nyx/database/1001.realm";
    }
    /// Asks for the newest ten messages with 1002 and answers their texts, oldest first.
    std::vector<std::string> NewestTen() {
        const size_t before = Handler().Count("OnHistoryMessage");
        Client().GetHistoryMessageByTimeStamp(JidOf("1002"), Base::DateTime::MaxValue().Ticks(), false, 10);
        EXPECT_TRUE(StepUntil([&] { return Handler().Count("OnHistoryMessage") > before; }, 30));
        std::vector<std::string> texts;
        for (const ChatMessage& message : Handler().History) {
            texts.push_back(TextOf(message));
        }
        return texts;
    }
};

TEST_F(ChatPrivateHistory, FortyFiveMessagesSyncInThreePagesWithALiveOneBetweenAndOutliveARestartUntilTheServerClears) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
    for (int index = 1; index <= 45; ++index) {
        other.Send(JidOf("1001"), "message " + std::to_string(index));
    }
    ASSERT_TRUE(StepUntil([&] { return other.Count("chat_ack") == 45; }, 60));

    // The first page is answered and the second held, so that a live message comes while the sync runs.
    Chat().AnswerSyncPages(1);
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("sync_private_chat") == 2; }, 30));
    EXPECT_FALSE(Store().IsSyncOver());
    other.Send(JidOf("1001"), "live");
    ASSERT_TRUE(StepUntil([&] { return !Handler().Received.empty(); }, 30));
    EXPECT_EQ(TextOf(Handler().Received.back()), "live");
    EXPECT_EQ(Store().BufferedCount(), 1u);

    Chat().AnswerSyncPages(-1);
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver() && Store().BufferedCount() == 0; }, 30));
    // 20, 20 and 6: the live message is also the last page's, and is stored once.
    EXPECT_EQ(Chat().Received("sync_private_chat"), 3u);
    ASSERT_TRUE(StepUntil([&] { return Store().GetPrivateMessageWithTimeDesc().size() == 46; }, 30))
        << Store().GetPrivateMessageWithTimeDesc().size();
    const auto sessions = Client().GetSessionList();
    ASSERT_TRUE(sessions.contains(JidOf("1002")));
    EXPECT_EQ(TextOf(sessions.at(JidOf("1002")).latestMessage), "live");

    std::vector<std::string> expected;
    for (int index = 37; index <= 45; ++index) {
        expected.push_back("message " + std::to_string(index));
    }
    expected.push_back("live");
    EXPECT_EQ(NewestTen(), expected);
    EXPECT_EQ(Chat().Received("muc_history"), 0u);

    // A restart: the client, its stores and the open database go; the file stays.
    Client().QuitChat();
    StepFor(0.2);
    WsChatManager::Instance().SetSessionStore(nullptr);
    WsChatManager::Instance().SetHistoryStore(nullptr);
    NYX::RealmManager::Instance().CloseAllRealms();
    Handler().History.clear();
    StartLogin("1001");
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") == 2; }, 60));
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 30));
    EXPECT_EQ(Chat().Received("sync_private_chat"), 4u);
    EXPECT_EQ(NewestTen(), expected);
    EXPECT_EQ(Chat().Received("muc_history"), 0u);

    ASSERT_TRUE(Base::File::Exists(DatabaseFile()));
    Chat().ClearPrivateChat("1001");
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("clear_private_chat_notify_ack") == 1; }, 30));
    EXPECT_FALSE(Base::File::Exists(DatabaseFile()));
    EXPECT_FALSE(Store().IsSyncOver());
    // Until the next sync, history comes from the server again.
    Handler().History.clear();
    EXPECT_EQ(NewestTen().size(), 10u);
    EXPECT_EQ(Chat().Received("muc_history"), 1u);
}

TEST_F(ChatPrivateHistory, APageTooLongToTakeIsAskedSmallerAndAMessageTooLongForAnyPageIsSkipped) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
    // Twenty-five messages of 60 KiB, so that a page of twenty is over the limit; then one over the limit alone, and
    // three small ones after it.
    for (int index = 1; index <= 25; ++index) {
        other.Send(JidOf("1001"), std::to_string(index) + std::string(60 * 1024, 'x'));
    }
    other.Send(JidOf("1001"), "huge" + std::string(ChatLimits::MaxFrameBytes, 'y'));
    for (int index = 1; index <= 3; ++index) {
        other.Send(JidOf("1001"), "after " + std::to_string(index));
    }
    ASSERT_TRUE(StepUntil([&] { return other.Count("chat_ack") == 29; }, 60));

    EnableLogs();
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 120)) << Chat().Received("sync_private_chat");
    ASSERT_TRUE(StepUntil([&] { return Store().GetPrivateMessageWithTimeDesc().size() == 28; }, 30))
        << Store().GetPrivateMessageWithTimeDesc().size();
    EXPECT_TRUE(Logged("asking 10 messages a page"));
    EXPECT_TRUE(Logged("too long to take"));
    const std::vector<std::string> newest = NewestTen();
    ASSERT_EQ(newest.size(), 10u);
    EXPECT_EQ(newest.back(), "after 3");
    EXPECT_EQ(std::ranges::count_if(newest, [](const std::string& text) { return text.starts_with("huge"); }), 0);
    EXPECT_TRUE(Client().IsOnline());
}

} // namespace
} // namespace Testing
