#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace NYX {

/// The session that an account request was asked for. Every answer that can write the session, or tell the game that
/// it holds one, checks its ticket first: an answer for a session that has ended (a logout) or been replaced (another
/// account's login, a switch, a bind that took another account) since it was asked is dropped, and its caller hears a
/// failure. A rotation of the same account's tokens is no change of session. Main thread.
class SessionTicket {
public:
    /// What the caller of an answer dropped for a gone session hears.
    static constexpr const char* GoneMessage = "The session that this was asked for ended or was replaced meanwhile";

    /// The session in force now.
    [[nodiscard]] static SessionTicket Current();
    /// Ends every session handed out so far: called by the logout and whatever else forgets the login.
    static void EndSessions() noexcept;
    /// Another account's session took the place of the one in force (a switch, a refresh that answered another
    /// account): every ticket of an account handed out so far is gone, even when that account comes back later.
    static void SessionReplaced() noexcept;

    /// Whether the session this ticket stands for has ended or been replaced.
    [[nodiscard]] bool Gone() const;
    /// Gone, with a log line naming `what` was dropped.
    [[nodiscard]] bool Drops(std::string_view what) const;
    /// The operation that holds the ticket has written the session itself (its own login): from now on it stands for
    /// the session in force.
    void Renew() { *this = Current(); }

private:
    SessionTicket(uint64_t generation, uint64_t replaced, std::string account)
        : m_Generation(generation), m_Replaced(replaced), m_Account(std::move(account)) {}

    uint64_t m_Generation;
    uint64_t m_Replaced;
    /// Empty while nobody was logged in.
    std::string m_Account;
};

/// A ticket that the operation holding it may renew while its answer is on its way (SessionTicket::Renew).
using SharedTicket = std::shared_ptr<SessionTicket>;

[[nodiscard]] inline const SessionTicket& TicketOf(const SessionTicket& ticket) noexcept {
    return ticket;
}
[[nodiscard]] inline const SessionTicket& TicketOf(const SharedTicket& ticket) noexcept {
    return *ticket;
}

/// `answer`, bound to the session of `ticket` (the one in force now): called after that session is gone, it logs and
/// calls `gone` with no arguments instead. Wrap the answer when the request is sent, never when it comes back.
template <class Answer, class Gone, class Ticket = SessionTicket>
[[nodiscard]] auto WhileSessionLasts(std::string_view what, Answer answer, Gone gone,
                                     Ticket ticket = SessionTicket::Current()) {
    return [ticket = std::move(ticket), what = std::string(what), answer = std::move(answer),
            gone = std::move(gone)](auto&&... args) {
        if (TicketOf(ticket).Drops(what)) {
            return gone();
        }
        return answer(std::forward<decltype(args)>(args)...);
    };
}

} // namespace NYX
