/*
 * Pins the chat wire format as text, from the JSON that goes out to the ChatMessage built from
 * what comes in. An envelope carries its record as a string of JSON, and the record's body is JSON
 * text again, so one message takes several parses. Some readers fall back to a default on bad
 * input while the envelope and bounded parsers throw, and the cases fix which does which. The app
 * info and the id counter are shared by the whole process, so tests that depend on them set them
 * first.
 */
#include "base/codec/Json.h"
#include "sdk/chat/ChatMessage.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/manager/V3SDKManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace NYX::Chat;

TEST(ChatWire, TypeStringsMatchAfterLowerCasingAndUnknownNumbersWriteUnknown) {
    EXPECT_EQ(GetMessageTypeWithName("PING"), WsChatMessageType::Ping);
    // The whole name has to match: "pings" starts with "ping" and still reads as UnKnown.
    EXPECT_EQ(GetMessageTypeWithName("pings"), WsChatMessageType::UnKnown);
    EXPECT_EQ(GetMessageTypeWithName("get_receive_stranger_chat_message_switch"), WsChatMessageType::GetStrangerSwitch);
    EXPECT_EQ(GetMessageNameWithType(static_cast<WsChatMessageType>(22)), "unknown");
    EXPECT_EQ(GetMessageNameWithType(WsChatMessageType::UnKnown), "unknown");
    EXPECT_EQ(GetMessageNameWithType(WsChatMessageType::Login), "login");
    EXPECT_EQ(GetMessageTypeWithJson(R"({"type":"chat_ack","msg_id":"m1"})"),
              std::pair(WsChatMessageType::ChatAck, std::string("m1")));
    // Text that is not JSON gives UnKnown here instead of an exception.
    EXPECT_EQ(GetMessageTypeWithJson("not json").first, WsChatMessageType::UnKnown);
}

TEST(ChatWire, ASentEnvelopeWritesEveryKeyWithNullsAndItsRecordAsAString) {
    // ToJson takes game_id from this singleton, as the envelope itself is given no game.
    NYX::V3SDKManager::Instance().appInfo = std::make_shared<NYX::SDKAppInfo>(NYX::SDKAppInfo{.GameId = "q9"});
    WsChatMessage<std::string> ping;
    ping.Type = WsChatMessageType::Ping;
    ping.MessageId = "id1";
    ping.Content = "";
    // The comparison is on exact text, so key order counts, and the unset result and err_msg must
    // appear as null.
    EXPECT_EQ(ping.ToJson(), R"({"game_id":"q9","type":"ping","msg_id":"id1","content":"","result":null,)"
                             R"("success":false,"err_code":0,"err_msg":null})");

    WsChatMessage<WsPresenceMessage> enter;
    enter.Type = WsChatMessageType::Presence;
    enter.Content = WsPresenceMessage{"reserved|r1"};
    const Base::Value frame = Base::Json::Parse(enter.ToJson());
    // AsText fits because content is a string that holds the record's JSON, not a nested object.
    EXPECT_EQ(frame["content"].AsText(), R"({"muc_jid":"reserved|r1"})");
}

TEST(ChatWire, ReadsNestedRecordsAndRefusesARecordThatIsNoString) {
    const std::string body = Base::Json::Write(Base::ValueMap{{"payloadTypeInString", "text"},
                                                              {"payloadTypeInEnum", 0},
                                                              {"textPayloadValue", Base::ValueMap{{"content", "hi"}}}});
    const std::string record = Base::Json::Write(Base::ValueMap{
        {"chat_type", "groupchat"}, {"sender_jid", "A"}, {"receiver_jid", "R"}, {"body", body}, {"dbid", 7}});
    const std::string frame =
        Base::Json::Write(Base::ValueMap{{"type", "chat"}, {"result", record}, {"success", true}});
    const auto envelope = WsChatMessage<WsChatMessageContent>::FromJson(frame);
    ASSERT_TRUE(envelope.Result);
    EXPECT_EQ(envelope.Result->Dbid, 7);
    const ChatMessage message = ChatMessage::CreateChatMessage(*envelope.Result, "me");
    // For a group chat, from is the record's receiver "R" and to is the "me" passed in, so sender
    // "A" is in neither. A peer chat keeps sender and receiver as they stand.
    EXPECT_EQ(message.from, "R");
    EXPECT_EQ(message.to, "me");
    EXPECT_EQ(message.payload->textPayloadValue->content, "hi");
    EXPECT_EQ(message.timeStamp, 621355968000000000);

    // The result is an object here, where a string holding JSON is required.
    EXPECT_THROW((void)WsChatMessage<WsChatMessageContent>::FromJson(R"({"type":"chat","result":{"dbid":1}})"),
                 std::exception);
}

TEST(ChatWire, ConvertersReadUnknownTextsAsTheirDefaults) {
    EXPECT_EQ(AffiliationConverter::Read("admin"), AffiliationType::Member);
    EXPECT_EQ(AffiliationConverter::Read("owner"), AffiliationType::Owner);
    // Case matters here, unlike in the type names, where "PING" matches.
    EXPECT_EQ(MsgTypeConverter::Read("Chat"), MsgType::Invalid);
    EXPECT_EQ(MsgTypeConverter::Read("chat"), MsgType::PeerToPeer);
    EXPECT_EQ(MsgTypeConverter::Write(MsgType::Error).AsText(), "");

    WsChatMessageContent content;
    content.ChatType = MsgType::PeerToPeer;
    content.SenderJid = "A";
    content.ReceiveJid = "B";
    const ChatMessage message = ChatMessage::CreateChatMessage(content, "me");
    EXPECT_EQ(message.from, "A");
    EXPECT_EQ(message.to, "B");
}

TEST(ChatWire, AMessageWhoseBodyIsNoPayloadOrWhoseTimeIsOutOfRangeIsEmpty) {
    WsChatMessageContent content;
    content.ChatType = MsgType::PeerToPeer;
    content.SenderJid = "A";
    // This is valid JSON, but a list cannot be a payload.
    content.Body = "[1,2]";
    EXPECT_TRUE(ChatMessage::CreateChatMessage(content, "me").IsEmpty());
    // Replacing the list leaves the publish time as the reason for the empty message.
    content.Body = "";
    content.MessagePublishTime = INT64_MAX;
    EXPECT_TRUE(ChatMessage::CreateChatMessage(content, "me").IsEmpty());
}

TEST(ChatWire, TheCharacterIdComesFromThePayloadsMeta) {
    ChatMessage message;
    message.payload.emplace().meta = R"({"playerID":"42"})";
    EXPECT_EQ(WsChatManager::GetCharacterId(&message), "42");
    message.payload->meta = "{not json";
    EXPECT_EQ(WsChatManager::GetCharacterId(&message), "");
    EXPECT_EQ(WsChatManager::GetCharacterId(nullptr), "");
}

TEST(ChatWire, PeerTextIsBoundedInSizeAndNesting) {
    EXPECT_NO_THROW(
        (void)ParseBounded(std::string(ChatLimits::MaxDepth, '[') + std::string(ChatLimits::MaxDepth, ']')));
    EXPECT_THROW(
        (void)ParseBounded(std::string(ChatLimits::MaxDepth + 1, '[') + std::string(ChatLimits::MaxDepth + 1, ']')),
        Base::FormatException);
    // The two quotes put this text two bytes over the limit, with no nesting involved.
    EXPECT_THROW((void)ParseBounded("\"" + std::string(ChatLimits::MaxFrameBytes, 'a') + "\""), Base::FormatException);
    // Brackets inside strings are text, not nesting.
    EXPECT_EQ(NestingDepth(R"({"a":"[[[[[[[[[[[[[[[[[[[[\"{{{{"})"), 1u);
}

TEST(ChatIds, ShortGuidsAreTwentyTwoBase64CharactersAndNumericIdsCount) {
    const std::string id = Id::GenerateShortGuid();
    // A GUID has 128 bits and a Base64 character holds 6, so 22 characters are needed, without "="
    // padding.
    EXPECT_EQ(id.size(), 22u);
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
              std::string::npos);
    Id::Type = Id::IdType::Numeric;
    // The count is the process's: the chat tests before this one took ids too.
    Id::Reset();
    EXPECT_EQ(Id::GetNextId(), "MX_1");
    EXPECT_EQ(Id::GetNextId(), "MX_2");
    Id::Reset();
    EXPECT_EQ(Id::GetNextId(), "MX_1");
}

TEST(ChatIds, SessionKindsFollowTheirPrefixes) {
    EXPECT_EQ(WsChatManager::ConvertSessionType(""), MsgType::Error);
    EXPECT_EQ(WsChatManager::ConvertSessionType("reserved|room"), MsgType::PeerToGroup);
    EXPECT_EQ(WsChatManager::ConvertSessionType("gateway2|q9|1"), MsgType::PeerToPeer);
    EXPECT_EQ(WsChatManager::ConvertSessionType("Gateway2|q9|1"), MsgType::Invalid);
}

} // namespace
