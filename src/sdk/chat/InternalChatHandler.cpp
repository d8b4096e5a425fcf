/*
 * Passes the chat's outcomes and pushed events on to the game's handler and keeps the SDK's own
 * record of the login. Every callback asks Game() for the handler at the moment of the call and
 * skips the game when there is none or the chat was quit. Login, relogin, disconnect and the
 * entering, re-entering and leaving of rooms also fire an SDK event, after the game has been told
 * and whether or not it was. The two login outcomes are uploaded as an API report too.
 */
#include "sdk/chat/InternalChatHandler.h"

#include "base/Immortal.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogUtil.h"

#include <mutex>

namespace NYX::Chat {
namespace {

// Made on first use, so the lock is ready even for a caller that runs during static
// initialisation.
std::mutex& HandlerLock() {
    static Base::Immortal<std::mutex> s_Lock;
    return *s_Lock;
}

// Gives a reference to the shared slot itself, so HandlerLock has to be held for as long as it is
// read or written.
std::shared_ptr<IChatClientHandler>& External() {
    static Base::Immortal<std::shared_ptr<IChatClientHandler>> s_Handler;
    return *s_Handler;
}

/// The game's handler, or none once the game has quit its chat: a quit chat tells the game nothing more, however late
/// an answer, a report or a timeout of its last login comes.
std::shared_ptr<IChatClientHandler> Game() {
    // Asked anew for each report, so the game is told again as soon as a new login has lifted the
    // quit through Resume.
    if (ConnectionMgr::Instance().IsQuit()) {
        NYX_LOG("A report of the chat after the game quit it is not told");
        return nullptr;
    }
    // May still be null when no handler has been set, so callers test the result.
    return GlobalValues::externalChatHandler();
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

/// Logs, keeps the flag and reports the key step of a login or relogin; the event follows the game's handler.
void NoteLogin(bool success, const std::string& message, std::string_view what) {
    NYX_LOG("On nyx chat {0}.success={1} message={2}", what, TrueFalse(success), message);
    // Set before the game's handler runs, so code called from that handler already reads the new
    // state. It is also set when the chat was quit and the game is not told.
    InternalChatHandler::isLogin = success;
}

// Kept apart from NoteLogin so that the game's handler can run between the two: the flag changes
// first, then the game hears, then the event's listeners and the upload.
void ReportLogin(bool success, const std::string& message, std::string_view what, const char* event,
                 const char* action) {
    SDKContext::Instance().FireEvent(event, {success, message});
    UploadLogUtil::Instance().UploadApiInvoke(action, "On nyx chat " + std::string(what) + ".success=$" +
                                                          TrueFalse(success) + " message=" + message);
}

} // namespace

IChatClientHandler& GlobalValues::chatClientHandler() {
    return InternalChatHandler::I();
}

// Returns a shared pointer of its own to the caller. The handler therefore outlives the callback
// even if it is replaced meanwhile, and the lock is free again before the game's code runs, so a
// callback may set another handler.
std::shared_ptr<IChatClientHandler> GlobalValues::externalChatHandler() {
    const std::lock_guard lock(HandlerLock());
    return External();
}

// Null takes the handler away. If the slot was the last owner of the old handler, it is destroyed
// while the lock is held, so its destructor must not call this method or externalChatHandler.
void GlobalValues::SetExternalChatHandler(std::shared_ptr<IChatClientHandler> handler) {
    const std::lock_guard lock(HandlerLock());
    External() = std::move(handler);
}

InternalChatHandler& InternalChatHandler::I() {
    static Base::Immortal<InternalChatHandler> s_Handler;
    return *s_Handler;
}

// A refused login, for example, sets isLogin to false, calls the game with success false, then
// fires ChatHandlerOnLogin with the flag and the message and uploads "chat_api_login".
void InternalChatHandler::OnLogin(bool success, const std::string& message) {
    NoteLogin(success, message, "login");
    if (const auto handler = Game()) {
        handler->OnLogin(success, message);
    }
    ReportLogin(success, message, "login", ChatHandlerOnLogin, "chat_api_login");
}

// Takes the same path as OnLogin and writes the same isLogin, but under its own event and action,
// so listeners can tell a restored connection from a first login.
void InternalChatHandler::OnReLogin(bool success, const std::string& message) {
    NoteLogin(success, message, "reLogin");
    if (const auto handler = Game()) {
        handler->OnReLogin(success, message);
    }
    ReportLogin(success, message, "reLogin", ChatHandlerOnReLogin, "chat_api_relogin");
}

void InternalChatHandler::OnDisconnect() {
    NYX_LOG("On nyx chat disconnected.");
    // Stays false until OnLogin or OnReLogin reports a success.
    isLogin = false;
    if (const auto handler = Game()) {
        handler->OnDisconnect();
    }
    // Fired without values, and unlike the login outcomes a disconnect is not uploaded.
    SDKContext::Instance().FireEvent(ChatHandlerOnDisconnect, {});
}

// A plain relay, like the other callbacks that fire no event: it runs on the caller's thread, and
// with no handler to call the report is dropped, not kept for later.
void InternalChatHandler::OnSendMessageFailed(const ChatMessage& message, const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnSendMessageFailed(message, errorMsg);
    }
}

void InternalChatHandler::OnSendMessageComplete(const ChatMessage& message) {
    if (const auto handler = Game()) {
        handler->OnSendMessageComplete(message);
    }
}

// A message that arrives while Game() gives no handler is not stored here, so a handler set
// afterwards does not receive it from this class.
void InternalChatHandler::OnReceiveMessage(const ChatMessage& message) {
    if (const auto handler = Game()) {
        handler->OnReceiveMessage(message);
    }
}

void InternalChatHandler::OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnEnterMucRoom(roomID, success, errorMsg);
    }
    // Outside the test above, so SDK listeners hear of the room even when the game does not. The
    // values go by position: room, success, error text.
    SDKContext::Instance().FireEvent(ChatHandlerOnEnterMucRoom, {roomID, success, errorMsg});
}

void InternalChatHandler::OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnReEnterMucRoom(roomID, success, errorMsg);
    }
    // Carries the same three values as the first entry; the event's name is what tells the two
    // apart.
    SDKContext::Instance().FireEvent(ChatHandlerOnReEnterMucRoom, {roomID, success, errorMsg});
}

void InternalChatHandler::OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnLeaveMucRoom(roomID, success, errorMsg);
    }
    SDKContext::Instance().FireEvent(ChatHandlerOnLeaveMucRoom, {roomID, success, errorMsg});
}

void InternalChatHandler::OnGetMucRoomMember(const std::string& roomID,
                                             const std::vector<MucRoomMemberInfo>& memberInfo, bool success,
                                             const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnGetMucRoomMember(roomID, memberInfo, success, errorMsg);
    }
}

// The list is handed on as it came, even if empty, so the handler has to look at success to tell
// an empty result from a failed request.
void InternalChatHandler::OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messageList,
                                           bool success, const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnHistoryMessage(with, messageList, success, errorMsg);
    }
}

void InternalChatHandler::OnReferenceMessage(const std::string& with, const std::vector<ChatMessage>& messageList,
                                             bool success, const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnReferenceMessage(with, messageList, success, errorMsg);
    }
}

void InternalChatHandler::OnStickyAnnouncementMessage(const std::string& with,
                                                      const std::vector<StickyAnnounceMsg>& messageList, bool success,
                                                      const std::string& errorMsg) {
    if (const auto handler = Game()) {
        handler->OnStickyAnnouncementMessage(with, messageList, success, errorMsg);
    }
}

// The ids come by reference, so a handler that needs them after the call should copy them.
void InternalChatHandler::OnSessionUpdate(const std::vector<std::string>& sessionIDs) {
    if (const auto handler = Game()) {
        handler->OnSessionUpdate(sessionIDs);
    }
}

void InternalChatHandler::OnSessionListUpdate() {
    if (const auto handler = Game()) {
        handler->OnSessionListUpdate();
    }
}

void InternalChatHandler::OnSessionListInit(bool success, const std::string& message) {
    if (const auto handler = Game()) {
        handler->OnSessionListInit(success, message);
    }
}

// The error pointer is passed on unchecked and the chat gives none, so a handler must not
// dereference it without a test.
void InternalChatHandler::OnSendMessageFailedWithError(const ChatMessage& message, const ChatError* error) {
    if (const auto handler = Game()) {
        handler->OnSendMessageFailedWithError(message, error);
    }
}

void InternalChatHandler::OnSendMessageFailedWithMute(const ChatMessage& message, const std::string& errorMessage,
                                                      const ChatError* error) {
    if (const auto handler = Game()) {
        handler->OnSendMessageFailedWithMute(message, errorMessage, error);
    }
}

void InternalChatHandler::OnActiveBlackList(bool hasBlackList, bool activedBlackList, const std::string& message) {
    if (const auto handler = Game()) {
        handler->OnActiveBlackList(hasBlackList, activedBlackList, message);
    }
}

void InternalChatHandler::OnGetBlackListCallBack(bool hasBlackList, const std::vector<std::string>& characterList,
                                                 const std::string& message) {
    if (const auto handler = Game()) {
        handler->OnGetBlackListCallBack(hasBlackList, characterList, message);
    }
}

// The optional is passed through unchanged: no list and an empty list reach the handler as two
// different things.
void InternalChatHandler::OnSetBlackListCallBack(bool success,
                                                 const std::optional<std::vector<std::string>>& characterList,
                                                 const std::string& message) {
    if (const auto handler = Game()) {
        handler->OnSetBlackListCallBack(success, characterList, message);
    }
}

// The value of isOn is passed even when success is false, so the handler should look at success
// first.
void InternalChatHandler::OnGetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) {
    if (const auto handler = Game()) {
        handler->OnGetStrangerSwitchCallBack(success, isOn, message);
    }
}

void InternalChatHandler::OnSetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) {
    if (const auto handler = Game()) {
        handler->OnSetStrangerSwitchCallBack(success, isOn, message);
    }
}

} // namespace NYX::Chat
