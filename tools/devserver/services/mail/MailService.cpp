#include "devserver/services/mail/MailService.h"

#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace DevServer {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;
using Mail = MailService::Mail;

constexpr int IsRead = 1;
constexpr int IsShared = 4;
constexpr int IsGetAttachment = 8;
constexpr int HasUncollectedAttachment = 1;

std::vector<int64_t> IdsOf(const std::string& text) {
    std::vector<int64_t> ids;
    for (const std::string& part : Base::Split(text, ',')) {
        if (const auto id = Base::TryParse<int64_t>(Base::Trim(part))) {
            ids.push_back(*id);
        }
    }
    return ids;
}

ValueList ListOf(const std::vector<int64_t>& ids) {
    return ValueList(ids.begin(), ids.end());
}

ValueMap BriefOf(const Mail& mail) {
    const ValueMap head{{"from", mail.From}, {"to", mail.To}, {"subject", mail.Subject}};
    const ValueMap base{{"nmid", mail.Id},
                        {"flags", mail.Flags},
                        {"type", mail.Type},
                        {"box_id", mail.Box},
                        {"group_id", mail.GroupId},
                        {"relation_id", 0},
                        {"create_time", mail.CreateTime},
                        {"expire_after", 0},
                        {"head", head}};
    return {
        {"brief", mail.Brief}, {"has_attachment", mail.HasAttachment}, {"mail_content_id", mail.Id}, {"base", base}};
}

/// The wall clock's seconds, which a client's stepped clock does not move.
int64_t NowSeconds() {
    return Base::DateTime::SystemUtcNow().ToUnixSeconds();
}

} // namespace

struct MailService::State {
    using Box = std::map<int64_t, Mail>;

    mutable std::mutex Mutex;
    Gateway* Tokens = nullptr;
    int64_t LastId = 5000;
    std::map<std::string, Box> Characters;
    std::map<std::string, Box> Groups;
    std::map<std::string, std::vector<std::string>> Rooms;
    /// The group mails each character has copied already.
    std::map<std::string, std::set<int64_t>> Copied;
    int32_t PullLimit = 0;
    NoticeSink Sink;
    std::optional<Mail> Welcome;
    /// The characters that have asked for their box, and so have had the welcome mail if they were to.
    std::set<std::string> Greeted;
    /// For each mail, the moves to collect it that came after its attachment was taken.
    std::map<int64_t, int> Repeated;

    Box& MailsOf(const std::string& character) { return Characters[character]; }

    /// The character's box, with the welcome mail in it on the first look at an empty one.
    Box& BoxOf(const std::string& character) {
        Box& box = MailsOf(character);
        if (Welcome && Greeted.insert(character).second && box.empty()) {
            Add(box, *Welcome);
        }
        return box;
    }

    int64_t Add(Box& box, Mail mail) {
        mail.Id = ++LastId;
        if (mail.CreateTime == 0) {
            mail.CreateTime = NowSeconds() * 1000 + mail.Id;
        }
        box[mail.Id] = std::move(mail);
        return LastId;
    }

    void Notify(const std::string& character, std::string_view type, const std::vector<int64_t>& ids) {
        if (!Sink) {
            return;
        }
        ValueList mails;
        for (const int64_t id : ids) {
            mails.emplace_back(ValueMap{{"nmid", id}});
        }
        Sink(character, ValueMap{{"message_type", type}, {type == "lost" ? "lost_mails" : "new_mails", mails}});
    }

    Response OnIdList(const Request&, Box& mails) {
        ValueList ids;
        for (const auto& [id, mail] : mails) {
            ids.emplace_back(id);
        }
        return Response::Object({{"nmids", ids}, {"error_code", 0}});
    }

    Response OnBrief(const Request& request, Box& mails) {
        ValueList info;
        for (const int64_t id : IdsOf(request.Field("nmids"))) {
            if (const auto found = mails.find(id); found != mails.end()) {
                info.emplace_back(BriefOf(found->second));
            }
        }
        return Response::Object({{"info", info}});
    }

    Response OnStatus(const Request& request, Box& mails) {
        ValueList statuses;
        for (const int64_t id : IdsOf(request.Field("nmids"))) {
            if (const auto found = mails.find(id); found != mails.end()) {
                statuses.emplace_back(ValueMap{{"nmid", id}, {"flags", found->second.Flags}});
            }
        }
        return Response::Object({{"mail_status", statuses}});
    }

    Response OnPolling(const Request& request, Box& mails) {
        const int64_t latest = Base::TryParse<int64_t>(request.Field("latest_nmid")).value_or(0);
        ValueList fresh;
        for (auto mail = mails.upper_bound(latest); mail != mails.end(); ++mail) {
            fresh.emplace_back(mail->first);
        }
        ValueMap reply{{"copied_nmids", ValueList()}, {"new_nmids", fresh}, {"lost_nmids", ValueList()}};
        if (PullLimit > 0) {
            reply.Set("mail_brief_pull_limit", PullLimit);
        }
        return Response::Object(reply);
    }

    Response OnGroups(const Request&, const std::string& character) {
        ValueList rooms;
        for (const std::string& room : Rooms[character]) {
            rooms.emplace_back(room);
        }
        return Response::Object({{"mail_group_list", rooms}});
    }

    Response OnContent(const Request& request, Box& mails) {
        const auto found = mails.find(Base::TryParse<int64_t>(request.Field("nmid")).value_or(0));
        if (found == mails.end()) {
            return Response::Object({{"error_msg", "no such mail"}});
        }
        return Response::Object(
            {{"body", found->second.Body}, {"attr", found->second.Attachment}, {"extdata", found->second.Extdata}});
    }

    Response OnDelete(const Request& request, Box& mails) {
        ValueList deleted;
        for (const int64_t id : IdsOf(request.Field("nmid_list"))) {
            if (mails.erase(id) > 0) {
                deleted.emplace_back(id);
            }
        }
        return Response::Object({{"id_list", deleted}});
    }

    Response OnDeleteBox(const Request& request, Box& mails) {
        const int32_t box = Base::TryParse<int32_t>(request.Field("box_id")).value_or(0);
        const bool reserve = Base::ToLower(request.Field("reserve_unread_or_attachment_unfetched")) == "true";
        std::erase_if(mails, [&](const auto& entry) {
            const Mail& mail = entry.second;
            const bool keep =
                reserve && ((mail.Flags & IsRead) == 0 ||
                            (mail.HasAttachment == HasUncollectedAttachment && (mail.Flags & IsGetAttachment) == 0));
            return mail.Box == box && !keep;
        });
        return Response::Object({});
    }

    Response OnRead(const Request& request, Box& mails) {
        const auto found = mails.find(Base::TryParse<int64_t>(request.Field("nmid")).value_or(0));
        if (found == mails.end()) {
            return Response::Object({{"error_msg", "no such mail"}});
        }
        if (request.Field("mark_read") == "true") {
            found->second.Flags |= IsRead;
        }
        return Response::Object({});
    }

    Response OnReadMark(const Request& request, Box& mails) {
        for (const int64_t id : IdsOf(request.Field("nmid_list"))) {
            if (const auto found = mails.find(id); found != mails.end()) {
                found->second.Flags |= IsRead;
            }
        }
        return Response::Object({});
    }

    /// Filing a mail in another box is how a player collects it: its waiting attachment is taken then, and only then,
    /// so that a move asked for again (its first answer lost, say) grants nothing a second time. The answer names the
    /// mails whose attachment this move took.
    Response OnMove(const Request& request, Box& mails) {
        const int32_t box = Base::TryParse<int32_t>(request.Field("box_id")).value_or(0);
        ValueList collected;
        for (const int64_t id : IdsOf(request.Field("nmid_list"))) {
            const auto found = mails.find(id);
            if (found == mails.end()) {
                continue;
            }
            if (found->second.HasAttachment == HasUncollectedAttachment &&
                (found->second.Flags & IsGetAttachment) != 0) {
                ++Repeated[id];
            }
            if (found->second.Box == box) {
                continue;
            }
            Mail& mail = found->second;
            mail.Box = box;
            if (mail.HasAttachment == HasUncollectedAttachment && (mail.Flags & IsGetAttachment) == 0) {
                mail.Flags |= IsGetAttachment;
                collected.emplace_back(id);
            }
        }
        return Response::Object({{"collected_nmids", collected}});
    }

    Response OnSend(const Request& request, const std::string& sender) {
        const std::optional<Value> payload = Base::Json::TryParse(request.Field("payload"));
        if (!payload || !payload->IsMap() || !(*payload)["receivers"].IsList() || !(*payload)["mail"].IsMap()) {
            return Response::Object({{"error_msg", "the payload is no mail"}});
        }
        const Value& mail = (*payload)["mail"];
        const Value& head = mail["base"]["head"];
        std::vector<int64_t> sent;
        for (const Value& receiver : (*payload)["receivers"].AsList()) {
            const std::string character = Base::ToText(receiver["id"]);
            Mail copy{.Type = 1,
                      .From = sender,
                      .To = head["to"].IsText() ? head["to"].AsText() : character,
                      .Subject = head["subject"].IsText() ? head["subject"].AsText() : "",
                      .Brief = mail["brief"].IsText() ? mail["brief"].AsText() : "",
                      .Body = mail["body"].IsText() ? mail["body"].AsText() : "",
                      .Attachment = mail["attr"].IsText() ? mail["attr"].AsText() : "",
                      .Extdata = mail["extdata"].IsText() ? mail["extdata"].AsText() : ""};
            const int64_t id = Add(MailsOf(character), std::move(copy));
            sent.push_back(id);
            Notify(character, "new", {id});
        }
        return Response::Object({{"nmids", ListOf(sent)}});
    }

    Response OnCopy(const Request& request, const std::string& character) {
        const std::string group = request.Field("from_actual_id");
        std::vector<int64_t> copied;
        for (const auto& [groupMailId, mail] : Groups[group]) {
            if (Copied[character].insert(groupMailId).second) {
                Mail copy = mail;
                copy.GroupId = group;
                copied.push_back(Add(MailsOf(character), std::move(copy)));
            }
        }
        Notify(character, "new", copied);
        return Response::Object({{"nmids", ListOf(copied)}});
    }

    Response OnShare(const Request& request, Box& mails) {
        const std::vector<int64_t> ids = IdsOf(request.Field("nmids"));
        if (request.Method == "GET") {
            ValueList info;
            for (const auto& [owner, box] : Characters) {
                for (const int64_t id : ids) {
                    const auto found = box.find(id);
                    if (found != box.end() && (found->second.Flags & IsShared) != 0) {
                        ValueMap brief = BriefOf(found->second);
                        brief.Set("body", found->second.Body);
                        info.emplace_back(std::move(brief));
                    }
                }
            }
            return Response::Object({{"info", info}});
        }
        for (const int64_t id : ids) {
            if (const auto found = mails.find(id); found != mails.end()) {
                found->second.Flags =
                    request.Method == "PUT" ? found->second.Flags | IsShared : found->second.Flags & ~IsShared;
            }
        }
        return Response::Object({});
    }
};

MailService::MailService(Server& server, Gateway& gateway) : m_State(std::make_shared<State>()) {
    m_State->Tokens = &gateway;
    using Answer = Response (State::*)(const Request&, State::Box&);
    const std::pair<const char*, Answer> boxOperations[] = {
        {"/mail/nmid", &State::OnIdList},     {"/mail/brief", &State::OnBrief},
        {"/mail/status", &State::OnStatus},   {"/mail/polling", &State::OnPolling},
        {"/mail/content", &State::OnContent}, {"/mail/box", &State::OnDeleteBox},
        {"/mail/read", &State::OnRead},       {"/mail/read/mark", &State::OnReadMark},
        {"/mail/move", &State::OnMove},       {"/mail/share", &State::OnShare},
    };
    // The gateway outlives no route, so the character is found through it on each request.
    const auto character = [shared = m_State](const Request& request) { return shared->Tokens->CharacterOf(request); };
    for (const auto& [path, answer] : boxOperations) {
        server.Route(std::string("/mailserver") + path, [shared = m_State, answer, character](const Request& request) {
            const std::string who = character(request);
            if (who.empty()) {
                return Response::Error(401, "invalid token");
            }
            const std::lock_guard lock(shared->Mutex);
            return (shared.get()->*answer)(request, shared->BoxOf(who));
        });
    }
    using CharacterAnswer = Response (State::*)(const Request&, const std::string&);
    const std::pair<const char*, CharacterAnswer> characterOperations[] = {
        {"/mail/group/list", &State::OnGroups}, {"/new/mail", &State::OnSend}, {"/mail/copy", &State::OnCopy}};
    for (const auto& [path, answer] : characterOperations) {
        server.Route(std::string("/mailserver") + path, [shared = m_State, answer, character](const Request& request) {
            const std::string who = character(request);
            if (who.empty()) {
                return Response::Error(401, "invalid token");
            }
            const std::lock_guard lock(shared->Mutex);
            return (shared.get()->*answer)(request, who);
        });
    }
    server.Route("/mailserver/mail", [shared = m_State, character](const Request& request) {
        const std::string who = character(request);
        if (who.empty()) {
            return Response::Error(401, "invalid token");
        }
        const std::lock_guard lock(shared->Mutex);
        return request.Method == "DELETE" ? shared->OnDelete(request, shared->MailsOf(who))
                                          : Response::Error(405, "only DELETE");
    });
    server.Route("/mailserver/info", [character](const Request& request) {
        return character(request).empty() ? Response::Error(401, "invalid token")
                                          : Response::Object({{"name", "kvn mail"}});
    });
}

int64_t MailService::Deliver(const std::string& character, Mail mail) {
    const std::lock_guard lock(m_State->Mutex);
    const int64_t id = m_State->Add(m_State->MailsOf(character), std::move(mail));
    m_State->Notify(character, "new", {id});
    return id;
}

std::vector<int64_t> MailService::DeliverMany(const std::string& character, int count, int32_t box) {
    std::vector<int64_t> ids;
    for (int i = 1; i <= count; ++i) {
        ids.push_back(Deliver(character, {.Box = box,
                                          .Subject = "mail " + std::to_string(i),
                                          .Brief = "brief " + std::to_string(i),
                                          .Body = "body " + std::to_string(i)}));
    }
    return ids;
}

void MailService::Expire(const std::string& character, int64_t id) {
    const std::lock_guard lock(m_State->Mutex);
    if (m_State->MailsOf(character).erase(id) > 0) {
        m_State->Notify(character, "lost", {id});
    }
}

std::vector<MailService::Mail> MailService::Mails(const std::string& character) const {
    const std::lock_guard lock(m_State->Mutex);
    std::vector<Mail> mails;
    if (const auto found = m_State->Characters.find(character); found != m_State->Characters.end()) {
        for (const auto& [id, mail] : found->second) {
            mails.push_back(mail);
        }
    }
    return mails;
}

int MailService::Repeated(int64_t id) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->Repeated.find(id);
    return found == m_State->Repeated.end() ? 0 : found->second;
}

int64_t MailService::PostToGroup(const std::string& group, Mail mail) {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Add(m_State->Groups[group], std::move(mail));
}

void MailService::SetGroups(const std::string& character, std::vector<std::string> rooms) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Rooms[character] = std::move(rooms);
}

void MailService::SetWelcomeMail(std::optional<Mail> mail) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Welcome = std::move(mail);
}

void MailService::SetPullLimit(int32_t limit) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->PullLimit = limit;
}

void MailService::SetNoticeSink(NoticeSink sink) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Sink = std::move(sink);
}

} // namespace DevServer
