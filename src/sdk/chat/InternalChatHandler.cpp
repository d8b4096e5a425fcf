#include "sdk/chat/InternalChatHandler.h"

#include <mutex>

namespace NYX::Chat {
namespace {

std::mutex& HandlerLock() {
    static std::mutex s_Lock;
    return s_Lock;
}

std::shared_ptr<IChatClientHandler>& External() {
    static std::shared_ptr<IChatClientHandler> s_Handler;
    return s_Handler;
}

} // namespace

IChatClientHandler& GlobalValues::chatClientHandler() {
    return InternalChatHandler::I();
}

std::shared_ptr<IChatClientHandler> GlobalValues::externalChatHandler() {
    const std::lock_guard lock(HandlerLock());
    return External();
}

void GlobalValues::SetExternalChatHandler(std::shared_ptr<IChatClientHandler> handler) {
    const std::lock_guard lock(HandlerLock());
    External() = std::move(handler);
}

InternalChatHandler& InternalChatHandler::I() {
    static InternalChatHandler s_Handler;
    return s_Handler;
}

void InternalChatHandler::OnLogin(bool success, const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnLogin(success, message);
    }
}

void InternalChatHandler::OnReLogin(bool success, const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnReLogin(success, message);
    }
}

void InternalChatHandler::OnDisconnect() {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnDisconnect();
    }
}

void InternalChatHandler::OnSendMessageFailed(const ChatMessage& message, const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSendMessageFailed(message, errorMsg);
    }
}

void InternalChatHandler::OnSendMessageComplete(const ChatMessage& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSendMessageComplete(message);
    }
}

void InternalChatHandler::OnReceiveMessage(const ChatMessage& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnReceiveMessage(message);
    }
}

void InternalChatHandler::OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnEnterMucRoom(roomID, success, errorMsg);
    }
}

void InternalChatHandler::OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnReEnterMucRoom(roomID, success, errorMsg);
    }
}

void InternalChatHandler::OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnLeaveMucRoom(roomID, success, errorMsg);
    }
}

void InternalChatHandler::OnGetMucRoomMember(const std::string& roomID,
                                             const std::vector<MucRoomMemberInfo>& memberInfo, bool success,
                                             const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnGetMucRoomMember(roomID, memberInfo, success, errorMsg);
    }
}

void InternalChatHandler::OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messageList,
                                           bool success, const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnHistoryMessage(with, messageList, success, errorMsg);
    }
}

void InternalChatHandler::OnReferenceMessage(const std::string& with, const std::vector<ChatMessage>& messageList,
                                             bool success, const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnReferenceMessage(with, messageList, success, errorMsg);
    }
}

void InternalChatHandler::OnStickyAnnouncementMessage(const std::string& with,
                                                      const std::vector<StickyAnnounceMsg>& messageList, bool success,
                                                      const std::string& errorMsg) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnStickyAnnouncementMessage(with, messageList, success, errorMsg);
    }
}

void InternalChatHandler::OnSessionUpdate(const std::vector<std::string>& sessionIDs) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSessionUpdate(sessionIDs);
    }
}

void InternalChatHandler::OnSessionListUpdate() {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSessionListUpdate();
    }
}

void InternalChatHandler::OnSessionListInit(bool success, const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSessionListInit(success, message);
    }
}

void InternalChatHandler::OnSendMessageFailedWithError(const ChatMessage& message, const ChatError* error) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSendMessageFailedWithError(message, error);
    }
}

void InternalChatHandler::OnSendMessageFailedWithMute(const ChatMessage& message, const std::string& errorMessage,
                                                      const ChatError* error) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSendMessageFailedWithMute(message, errorMessage, error);
    }
}

void InternalChatHandler::OnActiveBlackList(bool hasBlackList, bool activedBlackList, const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnActiveBlackList(hasBlackList, activedBlackList, message);
    }
}

void InternalChatHandler::OnGetBlackListCallBack(bool hasBlackList, const std::vector<std::string>& characterList,
                                                 const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnGetBlackListCallBack(hasBlackList, characterList, message);
    }
}

void InternalChatHandler::OnSetBlackListCallBack(bool success,
                                                 const std::optional<std::vector<std::string>>& characterList,
                                                 const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSetBlackListCallBack(success, characterList, message);
    }
}

void InternalChatHandler::OnGetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnGetStrangerSwitchCallBack(success, isOn, message);
    }
}

void InternalChatHandler::OnSetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) {
    if (const auto handler = GlobalValues::externalChatHandler()) {
        handler->OnSetStrangerSwitchCallBack(success, isOn, message);
    }
}

} // namespace NYX::Chat
