#pragma once

#include "sdk/services/mail/SDKMailImplement.h"

namespace NYX {

/// The mail service of the current character, as game code uses it. Main thread. The operations marked gated refuse
/// while the mail service is switched off, calling back (false, "sdk mail service isn't opened", none).
class SDKMail {
public:
    using SDKMailCallBack = SDKMailImplement::SDKMailImplementCallBack;
    template <class T>
    using SDKMailCallBackOf =
        std::function<void(bool success, int errorCode, const std::string& errMsg, const std::optional<T>& data)>;
    using Ids = SDKMailImplement::Ids;
    using Param = std::optional<Base::ValueMap>;

    SDKMail() = delete;

    /// Gated, but a refusal only logs. `isNewClient` changes nothing.
    static void Init(const std::string& clientID, SDKMailCallBack callBack, Param param, bool isNewClient,
                     SDKMailImplement::SDKMailDataListCallBack newMailCallBack,
                     SDKMailImplement::SDKMailSyncBriefCompleteCallBack mailSyncBriefCallback,
                     OnNyxFinish<Ids> mailDeleteCallback);
    static void Deinit();
    static void GetBoxInfo(const SDKMailImplement::BoxInfoCallBack& callBack);
    static void GetMailListNew(int64_t startMailID, int32_t numberOfPage, int32_t boxID,
                               const SDKMailImplement::SDKMailDataListCallBack& callBack);
    static void GetMailContent(int64_t mailId, SDKMailImplement::SDKMailDataCallBack callBack);
    /// Gated. Obsolete: use DeleteMails. The parts of `nmidList` that are no number are dropped.
    [[deprecated("Please use DeleteMails method replace as soon as possible.")]] static void
    DeleteMail(const std::string& gidList, const std::optional<std::string>& nmidList, SDKMailCallBack callBack,
               bool deleteRelation, Param param);
    static void DeleteMails(const std::string& gidList, const std::optional<Ids>& mailIDs, Param param,
                            SDKMailCallBack callBack, bool deleteRelation);
    /// Gated.
    static void DeleteBoxMail(const std::string& boxID, bool reserveUnreadOrAttachmentUnfetched,
                              SDKMailCallBack callBack, Param param);
    /// Gated.
    static void ReadMail(const std::string& mailID, SDKMailCallBack callBack, bool markRead, Param param);
    /// Obsolete: use the list form. A part that is no number counts as 0.
    [[deprecated("Please use the list form of ReadMails.")]] static void
    ReadMails(const std::optional<std::string>& mailIds, SDKMailCallBack callBack, Param param);
    static void ReadMails(const std::optional<Ids>& mailIds, SDKMailCallBack callBack, Param param, bool skipHasRead);
    /// Gated.
    static void CollectionMail(const std::string& mailIDs, const std::string& boxID, SDKMailCallBack callBack,
                               Param param);
    /// Gated.
    static void SendMail(const std::string& payload, SDKMailCallBack callBack, Param param);
    static void SendMail(const MailStruct& payload, SDKMailCallBack callBack, Param param);
    /// Gated.
    static void MoveMail(const std::string& mailIDList, const std::string& boxID, SDKMailCallBack callBack, Param param,
                         uint64_t resetExpireTime);
    /// Gated.
    static void CopyMail(const std::string& fromGameId, const std::string& fromActualType,
                         const std::string& fromActualId, SDKMailCallBack callBack, Param param);
    /// The three share operations report what goes wrong below them as CODE_EXCEPTION.
    static void GetShareMails(const std::optional<Ids>& mailIds,
                              OnNyxFinish<std::optional<std::vector<MailDataPtr>>> callback);
    static void ShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback);
    static void UnShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback);

    /// The JSON that the record form of SendMail sends.
    [[nodiscard]] static std::string PayloadJson(const MailStruct& payload);
};

} // namespace NYX
