#pragma once

#include "base/async/Cancellation.h"

#include <memory>
#include <string>
#include <vector>

namespace NYX::Chat {
class ChatClient;
class IChatClientHandler;
} // namespace NYX::Chat

namespace Sample {

class WorldChatHandler;

/// The player's chat in the world room, through the public chat API: it logs in after the game's own login, enters
/// the room, keeps the room's last messages and sends the player's. Every change of its connection is logged as
/// "[Sample] Chat: " and one of "logging in", "connected", "reconnecting" or "offline", so that a log shows where the
/// chat stood when the game ended. Main thread.
class WorldChat {
public:
    /// The room every player of the sample meets in.
    static constexpr const char* Room = "reserved|world";
    /// How many of the room's messages it asks for and keeps.
    static constexpr int LastMessages = 10;

    WorldChat();
    ~WorldChat();
    WorldChat(const WorldChat&) = delete;
    WorldChat& operator=(const WorldChat&) = delete;

    /// Starts the login with the game's character, which must have logged in.
    void Start();
    /// Sends a text to the room; false while the chat is not connected.
    bool Send(const std::string& text);
    /// The room's last messages, oldest first, as "name: text", by the name that the sender's meta carries.
    [[nodiscard]] const std::vector<std::string>& Lines() const;
    /// "logging in", "connected", "reconnecting" or "offline".
    [[nodiscard]] const std::string& State() const;
    /// What the chat client reports to; before Start, it only records what it hears.
    [[nodiscard]] std::shared_ptr<NYX::Chat::IChatClientHandler> Handler() const;

private:
    std::shared_ptr<WorldChatHandler> m_Handler;
    std::unique_ptr<NYX::Chat::ChatClient> m_Client;
    /// Ends a login that waits to be retried.
    Base::CancellationSource m_Ending;
};

} // namespace Sample
