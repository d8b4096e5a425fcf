#include "../Fuzz.h"
#include "base/codec/Json.h"
#include "sdk/chat/ChatMessage.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "support/sdk/ChatFrames.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace NYX::Chat;

using Fuzz::Require;

/// The envelope, or nothing for a frame that does not read.
template <class T>
std::optional<WsChatMessage<T>> Envelope(const auto& read) {
    try {
        return read();
    } catch (const std::exception&) { // A frame that does not read is the peer's fault, and is dropped.
        return std::nullopt;
    }
}

std::string Described(const std::exception& error) {
    return std::string("error: ") + error.what();
}

// The quick reader must give what the general one gives wherever it takes a text, errors included.
template <class T>
void Agree(const std::string& text) {
    std::string general;
    try {
        T record{};
        ReadField(ParseBounded(text), record);
        general = ToJsonText(record);
    } catch (const std::exception& error) {
        general = Described(error);
    }
    try {
        QuickObject members;
        T record{};
        if (ReadQuickObject(text, members) && QuickReadRecord(members, record)) {
            Require(ToJsonText(record) == general);
        }
    } catch (const std::exception& error) {
        Require(Described(error) == general);
    }
}

template <class T>
void AgreeOnFrame(const std::string& frame) {
    std::string general;
    try {
        general = WsChatMessage<T>::FromValue(ParseBounded(frame)).ToJson();
    } catch (const std::exception& error) {
        general = Described(error);
    }
    QuickObject members;
    if (!ReadQuickObject(frame, members)) {
        return;
    }
    Require(GetMessageTypeWithMembers(members) == GetMessageTypeWithJson(frame));
    try {
        if (const auto message = WsChatMessage<T>::FromMembers(members)) {
            Require(message->ToJson() == general);
        }
    } catch (const std::exception& error) {
        Require(Described(error) == general);
    }
}

/// The frame, the record in its "result" and the body in that record, each read both ways.
void AgreeOnEveryLevel(const std::string& frame) {
    AgreeOnFrame<std::string>(frame);
    AgreeOnFrame<WsChatMessageContent>(frame);
    std::string text = frame;
    for (const char* key : {"result", "body"}) {
        Agree<WsChatMessageContent>(text);
        Agree<Payload>(text);
        Agree<WsGetHistoryMessageResult>(text);
        Agree<WsStickyAnnouncementResult>(text);
        const auto parsed = Base::Json::TryParse(text);
        const Base::Value* inner = parsed && parsed->IsMap() ? parsed->Find(key) : nullptr;
        if (!inner || !inner->IsText()) {
            return;
        }
        text = inner->AsText();
    }
    Agree<Payload>(text);
}

template <class T>
std::optional<std::string> Written(const std::optional<WsChatMessage<T>>& envelope) {
    try {
        return envelope ? std::optional(envelope->ToJson()) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// `tree` is the frame as the value tree reads it, nothing when it does not.
template <class T>
void Read(const std::string& frame, const std::optional<Base::Value>& tree) {
    // However the frame reader takes a frame, it must read it as the value tree does.
    const auto envelope = Envelope<T>([&] { return WsChatMessage<T>::FromJson(frame); });
    const auto general =
        Envelope<T>([&] { return tree ? std::optional(WsChatMessage<T>::FromValue(*tree)) : std::nullopt; });
    Require(Written(envelope) == Written(general));
    if (!envelope || !envelope->Result) {
        return;
    }
    try {
        if constexpr (std::is_same_v<T, WsChatMessageContent>) {
            (void)ChatMessage::CreateChatMessage(*envelope->Result, "me").ToString();
        } else if constexpr (!std::is_same_v<T, std::string>) {
            (void)ToJsonText(*envelope->Result);
        }
    } catch (const std::exception&) { // A frame that does not read is the peer's fault, and is dropped.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool s_Ready = [] {
        WsChatManager::Instance().SetTransport(std::make_shared<Frames::SilentTransport>());
        return true;
    }();
    (void)s_Ready;
    const std::string frame(reinterpret_cast<const char*>(data), size);
    AgreeOnEveryLevel(frame);
    std::optional<Base::Value> tree;
    try {
        tree = ParseBounded(frame);
    } catch (const std::exception&) {
    }
    // Every frame kind the client reads, then the dispatch itself with the answers it registers.
    Read<std::string>(frame, tree);
    Read<WsChatMessageContent>(frame, tree);
    Read<WsChatLoginResult>(frame, tree);
    Read<WsNotifyResult>(frame, tree);
    Read<WsStickyAnnouncementResult>(frame, tree);
    Read<WsGetHistoryMessageResult>(frame, tree);
    Read<WsPresenceMessageResult>(frame, tree);
    Read<WsAddBlackListMessage>(frame, tree);
    WsChatManager& core = WsChatManager::Instance();
    core.GetHistoryMessage("reserved|room", 0, false, 10);
    core.OnReceiveStanza(frame);
    NYX::NyxThreadMgr::DrainMainThreadQueue();
    return 0;
}
