/*
 * Stands between the chat core and the game's own handler, with names for the SDK events of
 * connection and room changes and one login flag shared by the whole process. WsChatManager
 * reports through an IChatClientHandler reference and passes failures as arguments. It tells a
 * successful login or relogin first and only then handles the frames it held back during that
 * login.
 */
#pragma once

#include "sdk/chat/IChatClientHandler.h"

namespace NYX::Chat {

/// The SDK's handler in front of the game's: each callback reaches the game's handler unchanged, when there is one.
class InternalChatHandler final : public IChatClientHandler {
public:
    /// The names of the SDK events that let other services follow the chat connection.
    static constexpr const char* ChatHandlerOnLogin = "ChatHandlerOnLogin";
    // Kept apart from the login event because WsChatManager tells an automatic reconnect through
    // OnReLogin and other connects through OnLogin.
    static constexpr const char* ChatHandlerOnReLogin = "ChatHandlerOnReLogin";
    static constexpr const char* ChatHandlerOnEnterMucRoom = "ChatHandlerOnEnterMucRoom";
    static constexpr const char* ChatHandlerOnLeaveMucRoom = "ChatHandlerOnLeaveMucRoom";
    static constexpr const char* ChatHandlerOnReEnterMucRoom = "ChatHandlerOnReEnterMucRoom";
    static constexpr const char* ChatHandlerOnDisconnect = "ChatHandlerOnDisconnect";

    /// The last login's or relogin's outcome, false again after a disconnect. For the game; main thread.
    static inline bool isLogin = false;

    [[nodiscard]] static InternalChatHandler& I();

    // WsChatManager passes an empty message on success and a fixed text on failure, from a
    // main-thread task.
    void OnLogin(bool success, const std::string& message) override;
    void OnReLogin(bool success, const std::string& message) override;
    void OnDisconnect() override;
    void OnSendMessageFailed(const ChatMessage& message, const std::string& errorMsg) override;
    void OnSendMessageComplete(const ChatMessage& message) override;
    // By this point WsChatManager has dropped repeats of a message with a positive dbid and
    // updated the session list, so a handler may look up the message's session.
    void OnReceiveMessage(const ChatMessage& message) override;
    void OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
    void OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
    void OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
    void OnGetMucRoomMember(const std::string& roomID, const std::vector<MucRoomMemberInfo>& memberInfo, bool success,
                            const std::string& errorMsg) override;
    // A failed request brings an empty list and the error text; a successful one may also bring an
    // empty list, so success decides.
    void OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messageList, bool success,
                          const std::string& errorMsg) override;
    void OnReferenceMessage(const std::string& with, const std::vector<ChatMessage>& messageList, bool success,
                            const std::string& errorMsg) override;
    // For a pushed change WsChatManager sends a list of one, with success set.
    void OnStickyAnnouncementMessage(const std::string& with, const std::vector<StickyAnnounceMsg>& messageList,
                                     bool success, const std::string& errorMsg) override;
    void OnSessionUpdate(const std::vector<std::string>& sessionIDs) override;
    void OnSessionListUpdate() override;
    void OnSessionListInit(bool success, const std::string& message) override;
    void OnSendMessageFailedWithError(const ChatMessage& message, const ChatError* error) override;
    // A mute refusal that matches no known send arrives with a default message and a null error,
    // so check the pointer before reading it.
    void OnSendMessageFailedWithMute(const ChatMessage& message, const std::string& errorMessage,
                                     const ChatError* error) override;
    void OnActiveBlackList(bool hasBlackList, bool activedBlackList, const std::string& message) override;
    void OnGetBlackListCallBack(bool hasBlackList, const std::vector<std::string>& characterList,
                                const std::string& message) override;
    void OnSetBlackListCallBack(bool success, const std::optional<std::vector<std::string>>& characterList,
                                const std::string& message) override;
    void OnGetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) override;
    void OnSetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) override;
};

} // namespace NYX::Chat
