/*
 * The mail interface for the game: it passes each request to the one SDKMailImplement instance,
 * turning id texts into numbers and a composed mail into JSON on the way. Several calls first ask
 * IsOpen, which answers the callback with a refusal while the mail service is switched off; others
 * go straight to the engine. The share calls run inside Guarded, which turns an exception into a
 * failed callback.
 */
#include "sdk/services/mail/SDKMail.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "sdk/core/Codes.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;
constexpr const char* ClosedText = "sdk mail service isn't opened";

SDKMailImplement& Engine() {
    return SDKMailImplement::Instance();
}

/// False, after refusing, while the mail service is switched off.
bool IsOpen(const SDKMail::SDKMailCallBack& callBack) {
    if (SDKContext::Instance().ServiceStatus().MailServiceOpened) {
        return true;
    }
    NYX_WARNING(ClosedText);
    if (callBack) {
        callBack(false, ClosedText, std::nullopt);
    }
    return false;
}

// Runs `call` before it returns, so the lambdas below may capture their arguments by reference.
// Only what is thrown during the call is caught, not an error in work the engine finishes later.
template <class Data, class Call>
void Guarded(const char* what, const OnNyxFinish<std::optional<Data>>& callback, Call&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        NYX_LOG(std::string("Exception ") + what + " mails.e=" + error.what());
        if (callback) {
            callback(false, Codes::CODE_EXCEPTION, std::string("Exception ") + what + " mails.e=" + error.what(),
                     std::nullopt);
        }
    }
}

// Used for the receivers and the sender alike. The member names are those of the payload and
// differ from the fields: toUserName travels as "to" and gameID as "gameid".
Value UserJson(const MailUserInfo& user) {
    return ValueMap{{"id", user.userID},     {"type", user.userType},     {"gameid", user.gameID},
                    {"to", user.toUserName}, {"biuserid", user.BIUserID}, {"notify_address", user.NotifyAddress}};
}

} // namespace

void SDKMail::Init(const std::string& clientID, SDKMailCallBack callBack, Param param, bool isNewClient,
                   SDKMailImplement::SDKMailDataListCallBack newMailCallBack,
                   SDKMailImplement::SDKMailSyncBriefCompleteCallBack mailSyncBriefCallback,
                   OnNyxFinish<Ids> mailDeleteCallback) {
    (void)isNewClient;
    // Passes no callback, so while the service is off the refusal is only logged and `callBack` is
    // never called.
    if (!IsOpen(nullptr)) {
        return;
    }
    Engine().ClientID = clientID;
    // The client id and the three callbacks are handed over before ServerInfo is called, so they
    // are in place by the time it runs.
    Engine().Init(std::move(newMailCallBack), std::move(mailSyncBriefCallback), std::move(mailDeleteCallback));
    Engine().ServerInfo(std::move(param), std::move(callBack));
}

// Does not ask IsOpen, so the engine can still be closed after the service has been switched off.
void SDKMail::Deinit() {
    Engine().DeInit();
}

// Goes to the engine without asking IsOpen, as do the two calls below: this class gives no refusal
// for them.
void SDKMail::GetBoxInfo(const SDKMailImplement::BoxInfoCallBack& callBack) {
    Engine().GetBoxInfo(callBack);
}

void SDKMail::GetMailListNew(int64_t startMailID, int32_t numberOfPage, int32_t boxID,
                             const SDKMailImplement::SDKMailDataListCallBack& callBack) {
    Engine().GetMailListNew(startMailID, numberOfPage, boxID, callBack);
}

void SDKMail::GetMailContent(int64_t mailId, SDKMailImplement::SDKMailDataCallBack callBack) {
    Engine().GetMailContent(mailId, std::move(callBack));
}

// The switch is asked here because DeleteMails does not ask it. Texts that are no number are left
// out, so "12,x,15" deletes 12 and 15, and a missing list becomes an empty one.
void SDKMail::DeleteMail(const std::string& gidList, const std::optional<std::string>& nmidList,
                         SDKMailCallBack callBack, bool deleteRelation, Param param) {
    if (!IsOpen(callBack)) {
        return;
    }
    Ids ids;
    for (const std::string& part : Base::Split(nmidList.value_or(""), ',')) {
        if (const auto id = Base::TryParse<int64_t>(part)) {
            ids.push_back(*id);
        }
    }
    DeleteMails(gidList, ids, std::move(param), std::move(callBack), deleteRelation);
}

// Takes `param` before `callBack`, the reverse of DeleteMail, and leaves the switch unasked.
void SDKMail::DeleteMails(const std::string& gidList, const std::optional<Ids>& mailIDs, Param param,
                          SDKMailCallBack callBack, bool deleteRelation) {
    Engine().DeleteMails(gidList, mailIDs, std::move(param), std::move(callBack), deleteRelation, 0, std::nullopt,
                         false);
}

void SDKMail::DeleteBoxMail(const std::string& boxID, bool reserveUnreadOrAttachmentUnfetched, SDKMailCallBack callBack,
                            Param param) {
    if (IsOpen(callBack)) {
        Engine().DeleteBoxMail(boxID, reserveUnreadOrAttachmentUnfetched, std::move(param), std::move(callBack));
    }
}

void SDKMail::ReadMail(const std::string& mailID, SDKMailCallBack callBack, bool markRead, Param param) {
    if (IsOpen(callBack)) {
        Engine().ReadMail(mailID, std::move(param), std::move(callBack), markRead);
    }
}

// A missing list stays missing and is not turned into an empty one, so the engine can tell the two
// apart.
void SDKMail::ReadMails(const std::optional<std::string>& mailIds, SDKMailCallBack callBack, Param param) {
    std::optional<Ids> ids;
    if (mailIds) {
        ids.emplace();
        for (const std::string& part : Base::Split(*mailIds, ',')) {
            // Unlike in DeleteMail, a text that is no number keeps its place as 0: "12, x, 15"
            // gives 12, 0 and 15. The blanks around each id are trimmed first.
            ids->push_back(Base::TryParse<int64_t>(Base::Trim(part)).value_or(0));
        }
    }
    ReadMails(ids, std::move(callBack), std::move(param), false);
}

// Both forms of ReadMails end here, and neither asks IsOpen.
void SDKMail::ReadMails(const std::optional<Ids>& mailIds, SDKMailCallBack callBack, Param param, bool skipHasRead) {
    (void)skipHasRead; // the engine is always asked to skip, which changes nothing there
    Engine().ReadMails(mailIds, std::move(param), std::move(callBack), 0, std::nullopt, true, false);
}

// A MoveMail to `boxID` with 0 as the reset of the expiry time.
void SDKMail::CollectionMail(const std::string& mailIDs, const std::string& boxID, SDKMailCallBack callBack,
                             Param param) {
    if (IsOpen(callBack)) {
        Engine().MoveMail(mailIDs, boxID, std::move(param), std::move(callBack), 0);
    }
}

void SDKMail::SendMail(const std::string& payload, SDKMailCallBack callBack, Param param) {
    if (IsOpen(callBack)) {
        Engine().SendMail(payload, std::move(param), std::move(callBack));
    }
}

// Asks the switch before it builds the JSON, so a closed service costs no conversion. The text
// form asks again, but a refusal here returns first, so the callback hears of it once.
void SDKMail::SendMail(const MailStruct& payload, SDKMailCallBack callBack, Param param) {
    if (IsOpen(callBack)) {
        SendMail(PayloadJson(payload), std::move(callBack), std::move(param));
    }
}

// The ids go to the engine as the text they came in; nothing is parsed or checked here.
void SDKMail::MoveMail(const std::string& mailIDList, const std::string& boxID, SDKMailCallBack callBack, Param param,
                       uint64_t resetExpireTime) {
    if (IsOpen(callBack)) {
        Engine().MoveMail(mailIDList, boxID, std::move(param), std::move(callBack), resetExpireTime);
    }
}

void SDKMail::CopyMail(const std::string& fromGameId, const std::string& fromActualType,
                       const std::string& fromActualId, SDKMailCallBack callBack, Param param) {
    if (IsOpen(callBack)) {
        Engine().CopyMail(fromGameId, fromActualType, fromActualId, 0, std::move(param), std::move(callBack));
    }
}

// `callback` goes both to the engine, for the result, and to Guarded, for an exception, so the
// caller can be told of a failure in either case.
void SDKMail::GetShareMails(const std::optional<Ids>& mailIds,
                            OnNyxFinish<std::optional<std::vector<MailDataPtr>>> callback) {
    Guarded<std::vector<MailDataPtr>>("get share", callback, [&] { Engine().GetShareMails(mailIds, callback); });
}

void SDKMail::ShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback) {
    Guarded<Ids>("share", callback, [&] { Engine().ShareMails(mailIds, callback); });
}

void SDKMail::UnShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback) {
    Guarded<Ids>("UnShare", callback, [&] { Engine().UnShareMails(mailIds, callback); });
}

// Builds the payload from the inside out: head, base, mail, then the whole with receivers and
// sender. An unset text is written as null. An empty receiver list gives an empty list, not a
// missing member.
std::string SDKMail::PayloadJson(const MailStruct& payload) {
    ValueList receivers;
    for (const MailUserInfo& user : payload.receivrInfoList) {
        receivers.push_back(UserJson(user));
    }
    const MailInfo& info = payload.mailInfo;
    // This is the MailBase for composing a mail, not MailData::MailBase, whose ids are 64 bits
    // wide and whose fields have other names.
    const MailBase& base = info.Base;
    const ValueMap head{{"from", base.Header.From}, {"to", base.Header.To}, {"subject", base.Header.Subject}};
    const ValueMap baseJson{{"head", head},
                            {"mid", base.Mid},
                            {"flags", base.Flags},
                            {"type", base.Type},
                            {"box_id", base.BoxID},
                            {"group_id", base.GroupID},
                            {"relation_id", base.Relation},
                            {"create_time", base.CreateTime}};
    // Some names change on the way: Title is sent as "brief", Attachments as "attr" and
    // ExtensionData as "extdata". A renamed field must keep its text here, since that is what the
    // receiver of the payload reads.
    const ValueMap mail{{"base", baseJson},
                        {"brief", info.Title},
                        {"body", info.Body},
                        {"attr", info.Attachments},
                        {"extdata", info.ExtensionData},
                        {"expire", info.Expire},
                        {"nlp_message", info.NlpMessage}};
    return PlainJSON::Serialize(
        ValueMap{{"receivers", receivers}, {"mail", mail}, {"sender", UserJson(payload.senderInfo)}});
}

} // namespace NYX
