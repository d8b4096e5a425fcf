#pragma once

#include "base/Value.h"
#include "devserver/Server.h"
#include "devserver/services/Gateway.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DevServer {

/// The mail server, at "/mailserver": each character's mails in numbered boxes with their read, star, share and
/// attachment marks, the id list, briefs, statuses, contents and polling, reads, deletes, moves, sends between
/// characters, copies of group mails and shares. Moving a mail to another box takes its waiting attachment, once. It
/// knows a character by the character token that the gateway issued. Any thread; the routes outlive this object.
///
/// The mail notices that a real server pushes over chat go to the notice sink, which the chat service fills.
class MailService {
public:
    /// One mail as the server holds it.
    struct Mail {
        int64_t Id = 0;
        int32_t Box = 0;
        int32_t Flags = 0;
        int32_t Type = 0;
        int32_t HasAttachment = 0;
        std::string GroupId;
        int64_t CreateTime = 0;
        std::string From;
        std::string To;
        std::string Subject;
        std::string Brief;
        std::string Body;
        std::string Attachment;
        std::string Extdata;
    };
    /// Called with the character and the notice's value: {"message_type", "new_mails" or "lost_mails", ...}.
    using NoticeSink = std::function<void(const std::string& character, const Base::Value& notice)>;

    MailService(Server& server, Gateway& gateway);

    /// Gives the character a new mail and answers its id. Ids grow across all characters.
    int64_t Deliver(const std::string& character, Mail mail);
    /// Gives the character `count` mails in the box, numbered in their briefs from 1.
    std::vector<int64_t> DeliverMany(const std::string& character, int count, int32_t box = 0);
    /// Removes the mail, as its expiry would.
    void Expire(const std::string& character, int64_t id);
    /// The character's mails, by id.
    [[nodiscard]] std::vector<Mail> Mails(const std::string& character) const;
    /// How many moves of the mail to a box came after its attachment was taken: a collection asked again.
    [[nodiscard]] int Repeated(int64_t id) const;
    /// Adds a group mail, which "/mail/copy" copies to the character that asks.
    int64_t PostToGroup(const std::string& group, Mail mail);
    void SetGroups(const std::string& character, std::vector<std::string> rooms);
    /// From now on, a character whose box is still empty the first time it asks for it finds a copy of this mail
    /// there; none, as at first, leaves new boxes empty.
    void SetWelcomeMail(std::optional<Mail> mail);
    /// The batch size that polls announce; 0 announces none.
    void SetPullLimit(int32_t limit);
    void SetNoticeSink(NoticeSink sink);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
