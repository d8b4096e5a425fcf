#pragma once

#include "devserver/Server.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DevServer {

/// The minor-protection service at "/antiaddiction": SMS codes and their check, the operator one-click token (both
/// answered with the number's hash and a verification token for the account service), and the
/// real-name certification of an account, from which a player's age follows. A code that a person would receive is
/// printed to the server's log. Any thread; the routes outlive this object.
class AntiAddiction {
public:
    static constexpr const char* Root = "/antiaddiction";
    /// Codes one phone may ask for before it must wait.
    static constexpr int CodesPerPhone = 5;

    explicit AntiAddiction(Server& server);

    /// The last code sent to the phone; nothing before one was.
    [[nodiscard]] std::optional<std::string> LastCode(const std::string& phone) const;
    /// What a checked code or operator token is answered with in place of the number.
    [[nodiscard]] static std::string PhoneHash(const std::string& phone);
    /// Every verification token handed out so far.
    [[nodiscard]] std::vector<std::string> Secrets() const;
    /// The server's log lines, oldest first.
    [[nodiscard]] std::vector<std::string> Log() const;
    /// An operator token that stands for the phone.
    void AddOneClickToken(std::string token, std::string phone);
    /// Whether today is one on which minors may play, and whether now lies in their window.
    void SetMinorWindow(bool holiday, bool playAllowTime);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
