#pragma once

#include "base/Delegate.h"
#include "base/Immortal.h"
#include "base/Value.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/names/Names.h"
#include "sdk/services/mail/MailRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

/// What the mail engine reads of a mail notice that the chat pushes.
struct MailNotice {
    std::optional<std::vector<LostMail>> new_mails;
    std::optional<std::vector<LostMail>> lost_mails;
    std::optional<std::vector<MailStatusChangeNotification>> status_change_mails;
    std::optional<std::string> present_mail_group_jid;
};

/// Turns the argument of a mail notice event into what the engine reads; nothing when it is no mail notice. The chat,
/// whose message record the events carry, fills it; a MailNotice object is read as it stands.
inline Base::Delegate<std::optional<MailNotice>(const Base::Value& argument)> ReadMailNotice;

/// The mail engine: keeps the current character's mail cache in step with the mail server (a start-up
/// synchronisation, a poll every 30 seconds and at each chat login, the notices the chat pushes) and carries out the
/// game's mail operations. Main thread: requests answer there, its timers fire there, and the SDK events come there.
///
/// A reply is bound to the character that was open when its request went out: once another character's mails are
/// open, a late reply changes no cache and only clears its in-flight mark.
class SDKMailImplement {
public:
    using SDKMailImplementCallBack =
        std::function<void(bool success, const std::string& message, const std::optional<Base::ValueMap>& data)>;
    using SDKMailDataCallBack = std::function<void(bool success, const std::string& message, const MailDataPtr& data)>;
    using SDKMailDataListCallBack = std::function<void(bool success, const std::string& message,
                                                       const std::optional<std::vector<MailDataPtr>>& data)>;
    using SDKMailSyncBriefCompleteCallBack = std::function<void()>;
    using BoxInfoCallBack = std::function<void(bool success, int errorCode, const std::string& errMsg,
                                               const std::optional<std::vector<BoxInfo>>& data)>;
    using Ids = std::vector<int64_t>;

    static constexpr int32_t DEFAULT_LIMIT = 100;
    static constexpr int32_t RETRY_TIMES_LIMIT = 3;
    static constexpr const char* ErrorMessageKey = "error_msg";
    static constexpr const char* ErrorMessageCode = "error_code";
    static constexpr double HeartbeatInterval = 30.0;
    static constexpr const char* HeartbeatTimerId = "TimerId_Mail_Heartbeat";
    static constexpr const char* NewMailTimerId = "TimerId_Mail_NewMail";

    [[nodiscard]] static SDKMailImplement& Instance();
    /// The ids of a reply member that is a list; nothing when it is missing or no list. An element that is no number
    /// throws.
    [[nodiscard]] static std::optional<Ids> IdList(const std::optional<Base::ValueMap>& map, std::string_view key);

    int32_t MailBriefPullLimit = 0;
    std::string ClientID;
    Names::ServerName ServerName = Names::ServerName::Mailserver;

    // Opening, closing, requests.
    void Init(SDKMailDataListCallBack newMailCallback, SDKMailSyncBriefCompleteCallBack mailSyncBriefCallback,
              OnNyxFinish<Ids> mailDeleteCallback);
    void DeInit();
    void Get(const std::string& path, std::optional<Base::ValueMap> parameters, SDKMailImplementCallBack callBack);
    void Post(const std::string& path, std::optional<Base::ValueMap> parameters, SDKMailImplementCallBack callBack);
    void Put(const std::string& path, std::optional<Base::ValueMap> parameters, SDKMailImplementCallBack callBack);
    void Delete(const std::string& path, std::optional<Base::ValueMap> parameters, SDKMailImplementCallBack callBack);

    // Synchronisation and polling.
    void StartHeartBeat();
    void StopHeartBeat();
    void PollingOfflineMails();
    void ChatOnLogin(const Base::ValueList& args);
    void GetMailBoxGroupList();
    void GetMailIDList(int count);
    void SyncMailStatus(Ids mailIds, int64_t startIndex);
    void SyncMailStatusComplete();
    void GetBriefComplete(bool isFirst);
    void GetMailBrief(const std::optional<Ids>& mailIds, SDKMailDataListCallBack callBack, int64_t startIndex,
                      std::optional<std::vector<MailDataPtr>> result, bool isFirstSync, bool isInternalCall);
    void GetMailBriefLimit(const std::optional<Ids>& mailIds, SDKMailDataListCallBack callBack, int count);

    // Pushed events.
    void NewMail(const Base::ValueList& args);
    void NewMail(const Ids& newMailIds);
    void OnNewMailDeal(const Ids& mailIds);
    void NewMailWithBrief(const std::vector<LostMail>& briefMails);
    void DeleteLostMail(const Ids& lostMails);
    void MailStatusChange(const Base::ValueList& args);
    void NewMailToGroup(const Base::ValueList& args);
    void GroupMemberAdd(const Base::ValueList& args);
    void OnCharacterLogin(const Base::ValueList& args);

    // Mail operations.
    void ServerInfo(std::optional<Base::ValueMap> param, SDKMailImplementCallBack callBack);
    void GetBoxInfo(const BoxInfoCallBack& callBack);
    void GetMailListNew(int64_t startMailID, int32_t numberOfPage, int32_t boxID,
                        const SDKMailDataListCallBack& callBack);
    void GetMailContent(int64_t mailId, SDKMailDataCallBack callBack);
    void DeleteMails(const std::string& gidList, const std::optional<Ids>& mailIds, std::optional<Base::ValueMap> param,
                     SDKMailImplementCallBack callBack, bool deleteRelation, int64_t startIndex,
                     std::optional<Base::ValueList> result, bool isInternalCall);
    void DeleteMailsDirectly(const std::string& gidList, const Ids& mailIDs, std::optional<Base::ValueMap> param,
                             SDKMailImplementCallBack callBack, bool deleteRelation);
    void DeleteBoxMail(const std::string& boxID, bool reserveUnreadOrAttachmentUnfetched,
                       std::optional<Base::ValueMap> param, SDKMailImplementCallBack callBack);
    void ReadMail(const std::string& mailID, std::optional<Base::ValueMap> param, SDKMailImplementCallBack callBack,
                  bool markRead);
    void ReadMails(const std::optional<Ids>& mailIds, std::optional<Base::ValueMap> param,
                   SDKMailImplementCallBack callBack, int64_t startIndex, std::optional<Ids> result, bool skipHasRead,
                   bool isInternalCall);
    void ReadMailsDirectly(const Ids& mailIds, std::optional<Base::ValueMap> param, SDKMailImplementCallBack callBack);
    void SendMail(const std::string& payload, std::optional<Base::ValueMap> param, SDKMailImplementCallBack callBack);
    void MoveMail(const std::string& mailIDList, const std::string& boxID, std::optional<Base::ValueMap> param,
                  SDKMailImplementCallBack callBack, uint64_t resetExpireTime);
    void CopyMail(const std::string& fromGameId, const std::string& fromActualType, const std::string& fromActualId,
                  int64_t fromTimestamp, std::optional<Base::ValueMap> param, SDKMailImplementCallBack callBack);
    void GetShareMails(const std::optional<Ids>& mailIds,
                       OnNyxFinish<std::optional<std::vector<MailDataPtr>>> callback);
    void ShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback);
    void UnShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback);

    [[nodiscard]] bool IsInit() const noexcept { return _isInit; }
    [[nodiscard]] bool IsGetBriefComplete() const noexcept { return _isGetBriefComplete; }
    [[nodiscard]] const std::optional<MailGroupList>& GroupList() const noexcept { return _groupList; }

private:
    SDKMailImplement();
    friend class Base::Immortal<SDKMailImplement>;

    using Reply =
        std::function<void(bool success, const std::string& message, const std::optional<Base::ValueMap>& map)>;
    void Send(int method, const std::string& path, std::optional<Base::ValueMap> parameters,
              SDKMailImplementCallBack callBack);
    [[nodiscard]] int32_t BatchLimit() const noexcept;
    [[nodiscard]] bool IsCurrent(uint64_t epoch) const noexcept { return epoch == m_Epoch; }
    [[nodiscard]] bool IsRunningSync(uint64_t epoch) const noexcept { return epoch == m_SyncEpoch; }
    void OpenCharacter(const std::string& characterId);
    void OnIdList(int count, uint64_t epoch, bool success, const std::string& message,
                  const std::optional<Base::ValueMap>& map);
    void QueueSyncCallback();
    void SetShared(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback, bool share);

    std::optional<MailGroupList> _groupList;
    bool _isInit = false;
    bool _isGetBriefComplete = false;
    bool _isSyncMailStatusComplete = false;
    std::string _characterId;
    bool _isGetNewMailComplete = true;
    std::map<int64_t, bool> _contentIdDictionary;
    SDKMailDataListCallBack _newMailcallBack;
    SDKMailSyncBriefCompleteCallBack _mailSyncBriefCallback;
    OnNyxFinish<Ids> _mailDeleteCallback;

    /// Counts the changes of the character whose mails are open; a reply carries the value of its request.
    uint64_t m_Epoch = 0;
    /// The value of m_Epoch when the running start-up synchronisation began. A reply of that run that comes after a
    /// character change still ends its half, as a failure would, so that the game hears that the run is over; one of
    /// an older run ends nothing.
    uint64_t m_SyncEpoch = 0;
    /// The character whose mails were opened last; unlike _characterId it outlasts DeInit.
    std::string m_OpenCharacter;
    /// The new mail ids that wait for the brief half of the start-up synchronisation.
    Ids m_WaitingNewMailIds;
    /// The ids that wait, under each timer's name, for the new-mail fetch in flight.
    std::map<std::string, Ids> m_WaitingDealIds;
};

} // namespace NYX
