#pragma once

#include "base/Bytes.h"
#include "base/OrderedMap.h"
#include "sdk/services/mail/MailRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace NYX {

/// One mail of a box, with what counts, pages and status refreshes need.
struct BoxMailEntry {
    int64_t mailId = 0;
    double createTime = 0;
    int32_t flags = 0;
    int32_t hasAttachment = 0;

    friend bool operator==(const BoxMailEntry&, const BoxMailEntry&) = default;
};

/// Box id to its mails, newest first after each save; boxes keep the order in which they were added.
using BoxMailTable = Base::OrderedMap<int32_t, std::vector<BoxMailEntry>>;

/// The current character's mails on the device: an in-memory index (the mail map and the box table) and, under the
/// persistent data folder, one encrypted file per mail, the box table and the server's id list.
///
/// The index is the mail engine's, on the main thread. Files are read and deleted on the caller's thread and written by
/// one save thread, in request order, each by a temporary file and a rename, so a reader sees the old file or the new.
/// The one exception is the short list of mails being moved, written at once, since it must be on disk before the
/// move's request leaves. Four failed decryptions of the box table in a row switch every file to the plain form for
/// good, kept in the preferences, since a device whose cipher keeps failing would otherwise lose its cache at every
/// start.
class MailCacheManager {
public:
    static constexpr int32_t BoxIdNotFound = -99;
    static constexpr const char* MailBoxCacheKey = "box_mail_id_list";
    static constexpr const char* MailIDListCacheKey = "mail_id_list";
    static constexpr const char* MovingMailCacheKey = "moving_mail_id_list";
    static constexpr const char* MailCryptoFailedKey = "mail_crypto_failed_key";

    /// What one file holds.
    using StoredObject = std::variant<MailData, BoxMailTable, std::vector<int64_t>>;
    /// A write waiting for the save thread; the data is the caller's copy of the moment of the request. A later write
    /// of the same file replaces it.
    struct SerializeTask {
        std::string filePath;
        StoredObject data;
    };

    MailCacheManager() = delete;

    // Storage.

    /// Loads the crypto-failure count and starts the save thread when none runs.
    static void Init();
    /// Stops the save thread (after the write it is doing) and drops the mail map and the box table. Queued writes wait
    /// for the next Init.
    static void DeInit();
    [[nodiscard]] static std::string CachedPersistentDataPath();
    [[nodiscard]] static std::string CachingDataPath();
    static void CreateCachingDirectoryIfNeeded();
    static void CreateCachingDirectoryWithPath(const std::string& path);
    /// Blank when the character id could lead outside its folder ("/", "\", NUL, "." or ".."): nothing is read or
    /// written for such a character.
    [[nodiscard]] static std::string GetCachingDataPath(const std::string& name, bool playerSpecified);
    [[nodiscard]] static std::string GetMailCachingDataPath(const std::string& name, int32_t boxId);
    /// Run by the save thread.
    static void SerializeObject(const StoredObject& graph, const std::string& filePath);
    /// Null for a missing file. A file that does not read as a T, in either form, is deleted unless `keepDamaged`, for
    /// a caller that must first act on its loss. Input and output errors other than a missing file are thrown.
    template <class T>
    [[nodiscard]] static std::optional<T> DeserializeObject(const std::string& filePath, bool keepDamaged = false);
    /// The stored bytes read as the plain form; `filePath` names them in the log.
    template <class T>
    [[nodiscard]] static std::optional<T> DeserializeCryptoObjectExceptionCallback(const std::string& filePath,
                                                                                   Base::ByteView stored);
    static void DeleteBoxMailIDListCache(const std::string& filePath);
    [[nodiscard]] static bool IsCryptoFailedLimited();
    static void RecordCryptoFailedCount(const std::string& filePath);
    static void ResetCryptoFailedCount(const std::string& filePath);
    [[nodiscard]] static int32_t CryptoFailedCount();
    /// Writes queued or being written; the save thread is idle at 0.
    [[nodiscard]] static size_t PendingWrites();
    /// Drops the file's writes still waiting and waits out one in progress, so that a deletion that follows is not
    /// undone by a late write.
    static void Unqueue(const std::string& filePath);
    /// Unqueue, then deletes the file if it is there, logging a failure under the text.
    static void DeleteCacheFile(const std::string& filePath, std::string_view failure);

    // Index.

    /// The table, loaded on first use. Change it only through the operations below, which keep its id index.
    static BoxMailTable& LoadBoxMailIDList();
    static void SaveBoxMailIDList();
    static void UpdateBoxMailIDList();
    static void RemoveBoxMailIDList();
    static void AddBoxMailID(int64_t mailId, int32_t boxId, double createTime, int32_t flags, int32_t hasAtt);
    static void RemoveBoxMailID(int64_t mailId, int32_t boxId);
    [[nodiscard]] static bool CheckMailIDIsExistInCache(int64_t mailId, int32_t boxId);
    [[nodiscard]] static int32_t GetBoxID(int64_t mailId);
    /// Both throw NullReferenceException for a mail without Base, changing nothing.
    static void SaveMail(const MailDataPtr& mail);
    static void UpdateMail(const MailDataPtr& mail);
    [[nodiscard]] static std::vector<MailDataPtr> LoadMails(const std::vector<int64_t>& mailIDs, int32_t boxId);
    [[nodiscard]] static std::vector<int64_t> GetMailIDListWith(int32_t boxId, int64_t startMailId, int32_t pageNumber);
    /// Null for an empty page.
    [[nodiscard]] static std::optional<std::vector<MailDataPtr>> LoadMails(int32_t boxId, int64_t startMailId,
                                                                           int32_t pageNumber);
    [[nodiscard]] static std::vector<MailDataPtr> LoadMailsPublic(const std::vector<int64_t>& mailIDs, int32_t boxId);
    static void UpdateMailFlags(const std::vector<int64_t>& mailIds, const std::function<void(MailData&)>& change);
    static void UpdateIsShared(const std::vector<int64_t>& mailIds, bool isShared);
    static void UpdateIsRead(const std::vector<int64_t>& mailIds, bool isRead);
    static void UpdateGetAttachment(const std::vector<int64_t>& mailIds, bool getAttachment);
    static void UpdateFlags(const std::vector<MailStatusChangeNotification>& notifications);
    static void MoveMail(const std::vector<int64_t>& mailIds, int32_t boxID, uint64_t resetExpireTime);
    static void RemoveMail(const std::vector<int64_t>& mailIds);
    static void RemoveMailWithBoxId(int32_t boxId);
    static void CheckMailIsDeleteInServer(const std::vector<int64_t>& requestIds,
                                          const std::vector<MailDataPtr>& responseData);
    [[nodiscard]] static std::vector<BoxInfo> GetBoxInfo();
    [[nodiscard]] static std::vector<int64_t> GetMailIdsWithNeedUpdateStatus();
    [[nodiscard]] static std::vector<int64_t> LoadAllBoxMailIDList();
    [[nodiscard]] static std::vector<int64_t> FilterUnreadMailIds(const std::vector<int64_t>& ids);
    [[nodiscard]] static int64_t GetBiggestMailID();
    static void SaveMailIDList(const std::optional<std::vector<int64_t>>& idList);
    static void RemoveMailIDList();

    /// Forgets what belongs to the character whose mails were open: the mail map, the box table (loaded again for the
    /// current character on next use) and the biggest mail id, which the next poll would otherwise send.
    static void ForgetCharacter();
    /// The mail engine asks here for the briefs of mails that the box table lists but neither memory nor disk holds.
    static void SetBriefRequester(std::function<void(const std::vector<int64_t>&)> requester);

    // Moves. No answer of the mail server but a brief names a mail's box, so a move that a stop cuts after the server
    // made it would leave the mail in its former box here for good. The mails of each move are therefore on disk from
    // before its request until the box table shows the move, and the next start-up asks for their briefs again. A file
    // that is there but does not read may have named any of them, so then every cached mail is taken as unresolved.

    /// Notes the cached mails among these, on disk at once, before their move is asked for.
    static void BeginMove(const std::vector<int64_t>& mailIds);
    /// The move's answer: `moved` once the table shows it, false when the server's part is unknown.
    static void EndMove(const std::vector<int64_t>& mailIds, bool moved);
    /// The noted mails whose move has no known outcome and no request out.
    [[nodiscard]] static std::vector<int64_t> UnresolvedMoves();
    /// These mails' boxes are the server's again, through their briefs.
    static void ResolvedMoves(const std::vector<int64_t>& mailIds);
    /// Drops the settled mails from the file once the save thread has written everything queued before.
    static void TrimMoves();

private:
    template <class Item>
    static Base::OrderedMap<int32_t, std::vector<Item>>
    ParseSameBoxMailIds(const std::vector<Item>& items, const std::function<int64_t(const Item&)>& mailIdConvert,
                        const std::function<void(int64_t)>& noneBoxFoundCallback);
    static void UpdateGrouped(const Base::OrderedMap<int32_t, std::vector<int64_t>>& grouped,
                              const std::function<void(MailData&)>& change);
    static void Queue(std::string filePath, StoredObject data);
    static void CheckSaveTask(uint64_t generation);
};

} // namespace NYX
