// A row of the private chat history as the device's database hands it back: its fields are the input's lines (dbid,
// tid, sender, receiver, payload, referred payload). The message made from it must hold what the payload reader makes
// of the two payloads, or be the empty message when either does not read, and a payload that reads must write back to
// text that reads the same.
#include "../SdkFuzz.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/ChatMessage.h"
#include "sdk/chat/Payload.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace NYX::Chat;

using Fuzz::Require;

std::vector<std::string> Fields(const std::string& text, size_t count) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (fields.size() + 1 < count && at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    fields.push_back(at <= text.size() ? text.substr(at) : std::string());
    fields.resize(count);
    return fields;
}

std::optional<std::string> Written(const std::optional<Payload>& payload) {
    return payload ? std::optional(payload->ToJson()) : std::nullopt;
}

/// Nothing when the text does not read; else what it reads as, written out, which must read as itself again.
std::optional<std::optional<std::string>> ReadPayload(const std::string& text) {
    std::optional<Payload> payload;
    try {
        payload = Payload::Parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::optional<std::string> written = Written(payload);
    if (written) {
        Require(Written(Payload::Parse(*written)) == written);
    }
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUpSdk();
    const std::vector<std::string> fields = Fields(std::string(reinterpret_cast<const char*>(data), size), 6);
    ChatMessageDataBaseModel row;
    row.Dbid = fields[0];
    row.Tid = fields[1];
    row.TimeStamp = static_cast<int64_t>(size) * 10'000'000;
    row.From = fields[2];
    row.To = fields[3];
    row.Body = fields[4];
    row.ReferMessage = fields[5];
    const ChatMessage message = ChatMessage::CreateChatMessage(row);
    const auto body = ReadPayload(row.Body);
    const auto refer = ReadPayload(row.ReferMessage);
    if (!body || !refer) {
        Require(message.IsEmpty());
        return 0;
    }
    Require(message.from == row.From && message.to == row.To && message.dbid == row.Dbid && message.tid == row.Tid);
    Require(message.timeStamp == row.TimeStamp && message.messageType == MsgType::PeerToPeer);
    Require(Written(message.payload) == *body && Written(message.referPayload) == *refer);
    return 0;
}
