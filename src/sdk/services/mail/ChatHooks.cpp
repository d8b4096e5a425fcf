/*
 * Installs two callbacks: one enters a mail room through ChatClient, the other copies the mail
 * lists out of a chat event's argument.
 */
#include "sdk/services/mail/ChatHooks.h"

#include "sdk/chat/ChatClient.h"
#include "sdk/core/Hooks.h"
#include "sdk/services/mail/SDKMailImplement.h"

namespace NYX::Chat {

void ConnectMailHooks() {
    Hooks::EnterMailRoom = [](const std::string& roomId) { ChatClient::EnterRoom(roomId, ""); };
    ReadMailNotice = [](const Base::Value& argument) -> std::optional<MailNotice> {
        const Payload* body = argument.IsObject() ? argument.ObjectAs<Payload>() : nullptr;
        // An argument that is no object, or a payload without an announcement, gives nullopt
        // rather than an empty notice.
        if (!body || !body->mailAnnouncePayloadValue) {
            return std::nullopt;
        }
        const MailAnnouncePayloadValue& mail = *body->mailAnnouncePayloadValue;
        return MailNotice{mail.new_mails, mail.lost_mails, mail.status_change_mails, mail.present_mail_group_jid};
    };
}

} // namespace NYX::Chat
