#pragma once

#include "sdk/chat/ChatMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace NYX::Chat {

/// The error record of the two send-failure callbacks; the chat system always passes none.
class ChatError {};

/// Every outcome and pushed event of the chat, in the order of its slots. The game implements it; the chat calls it on
/// the main thread.
class IChatClientHandler {
public:
    virtual ~IChatClientHandler() = default;
    virtual void OnLogin(bool success, const std::string& message) = 0;
    virtual void OnReLogin(bool success, const std::string& message) = 0;
    virtual void OnDisconnect() = 0;
    virtual void OnSendMessageFailed(const ChatMessage& message, const std::string& errorMsg) = 0;
    virtual void OnSendMessageComplete(const ChatMessage& message) = 0;
    virtual void OnReceiveMessage(const ChatMessage& message) = 0;
    virtual void OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) = 0;
    virtual void OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) = 0;
    virtual void OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) = 0;
    virtual void OnGetMucRoomMember(const std::string& roomID, const std::vector<MucRoomMemberInfo>& memberInfo,
                                    bool success, const std::string& errorMsg) = 0;
    virtual void OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messageList, bool success,
                                  const std::string& errorMsg) = 0;
    virtual void OnReferenceMessage(const std::string& with, const std::vector<ChatMessage>& messageList, bool success,
                                    const std::string& errorMsg) = 0;
    virtual void OnStickyAnnouncementMessage(const std::string& with, const std::vector<StickyAnnounceMsg>& messageList,
                                             bool success, const std::string& errorMsg) = 0;
    virtual void OnSessionUpdate(const std::vector<std::string>& sessionIDs) = 0;
    virtual void OnSessionListUpdate() = 0;
    virtual void OnSessionListInit(bool success, const std::string& message) = 0;
    virtual void OnSendMessageFailedWithError(const ChatMessage& message, const ChatError* error) = 0;
    virtual void OnSendMessageFailedWithMute(const ChatMessage& message, const std::string& errorMessage,
                                             const ChatError* error) = 0;
    virtual void OnActiveBlackList(bool hasBlackList, bool activedBlackList, const std::string& message) = 0;
    virtual void OnGetBlackListCallBack(bool hasBlackList, const std::vector<std::string>& characterList,
                                        const std::string& message) = 0;
    virtual void OnSetBlackListCallBack(bool success, const std::optional<std::vector<std::string>>& characterList,
                                        const std::string& message) = 0;
    virtual void OnGetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) = 0;
    virtual void OnSetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) = 0;
};

/// The two handlers: the game's, and the SDK's own that every chat component calls and that stands in front of it.
class GlobalValues {
public:
    /// Never null.
    [[nodiscard]] static IChatClientHandler& chatClientHandler();
    /// Null until the chat client is built with the service open.
    [[nodiscard]] static std::shared_ptr<IChatClientHandler> externalChatHandler();
    static void SetExternalChatHandler(std::shared_ptr<IChatClientHandler> handler);
};

} // namespace NYX::Chat
