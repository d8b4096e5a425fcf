#pragma once

#include "base/Value.h"
#include "sdk/core/records/MailNoticeRecords.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The records the mail service hands around: the mail as the game and the cache see it, the box overview, the group
/// list and the records with which the game composes a mail. The pushed records that chat notices carry are the
/// base's (MailNoticeRecords.h).
namespace NYX {

/// The sender, receiver and subject of a stored mail, known as MailData::MailHead.
struct StoredMailHead {
    std::optional<std::string> From;
    std::optional<std::string> To;
    std::optional<std::string> Subject;

    friend bool operator==(const StoredMailHead&, const StoredMailHead&) = default;
};

/// The header part of a stored mail, known as MailData::MailBase.
class StoredMailBase {
public:
    enum class MailFlag : int32_t { IsRead = 1, IsStar = 2, IsShared = 4, IsGetAttachment = 8 };

    using MailHead = StoredMailHead;

    int64_t MailId = 0;
    /// Of MailFlag bits. A setter rebuilds the word from the four known bits, so another bit the server sent is
    /// dropped then.
    int32_t Flags = 0;
    int32_t Type = 0;
    int32_t BoxId = 0;
    std::optional<std::string> GroupId;
    int64_t RelationId = 0;
    /// As the server gives it.
    double CreateTime = 0;
    int64_t ExpireAfter = 0;
    std::optional<MailHead> Head;

    [[nodiscard]] bool IsRead() const noexcept { return (Flags & Bit(MailFlag::IsRead)) != 0; }
    [[nodiscard]] bool IsStar() const noexcept { return (Flags & Bit(MailFlag::IsStar)) != 0; }
    [[nodiscard]] bool IsShared() const noexcept { return (Flags & Bit(MailFlag::IsShared)) != 0; }
    [[nodiscard]] bool IsGetAttachment() const noexcept { return (Flags & Bit(MailFlag::IsGetAttachment)) != 0; }
    void SetIsRead(bool value) noexcept { SetBit(MailFlag::IsRead, value); }
    void SetIsStar(bool value) noexcept { SetBit(MailFlag::IsStar, value); }
    void SetIsShared(bool value) noexcept { SetBit(MailFlag::IsShared, value); }
    void SetIsGetAttachment(bool value) noexcept { SetBit(MailFlag::IsGetAttachment, value); }
    /// Sets each known bit that `flag` holds; clears none, so 0 leaves the word as it is.
    void SetFlag(int32_t flag) noexcept;
    /// CreateTime toward zero; NaN gives 0 and a time beyond the 64-bit range its nearest end.
    [[nodiscard]] int64_t GetCreateTimeLong() const noexcept;

    friend bool operator==(const StoredMailBase&, const StoredMailBase&) = default;

    [[nodiscard]] static constexpr int32_t Bit(MailFlag flag) noexcept { return static_cast<int32_t>(flag); }

private:
    void SetBit(MailFlag flag, bool value) noexcept;
};

/// One mail as the game sees it and as the cache stores it. The mail map and the game share one record, so it is held
/// by shared pointer. Texts are null where the source had none; the cache keeps that.
class MailData {
public:
    using MailBase = StoredMailBase;
    using MailHead = StoredMailHead;

    std::optional<std::string> Brief;
    int32_t HasAttachment = 0;
    int64_t MailContentId = 0;
    /// Empty until the content has been fetched.
    std::optional<std::string> Body;
    std::optional<std::string> Attachment;
    std::optional<std::string> Extdata;
    std::optional<MailBase> Base;

    /// Both throw NullReferenceException for a mail without Base, on which the cache's saves rely.
    [[nodiscard]] int64_t MailId() const;
    [[nodiscard]] int32_t BoxId() const;

    [[nodiscard]] static bool IsRead(int32_t flags) noexcept {
        return (flags & MailBase::Bit(MailBase::MailFlag::IsRead)) != 0;
    }
    [[nodiscard]] static bool IsStar(int32_t flags) noexcept {
        return (flags & MailBase::Bit(MailBase::MailFlag::IsStar)) != 0;
    }
    [[nodiscard]] static bool IsShared(int32_t flags) noexcept {
        return (flags & MailBase::Bit(MailBase::MailFlag::IsShared)) != 0;
    }
    [[nodiscard]] static bool IsGetAttachment(int32_t flags) noexcept {
        return (flags & MailBase::Bit(MailBase::MailFlag::IsGetAttachment)) != 0;
    }

    /// From a pushed mail that carries its brief; without "base" in the brief the mail has no Base. Throws
    /// ArgumentException for a mail without brief.
    [[nodiscard]] static MailData FromLostMail(const LostMail& lostMail);
    /// From a brief or shared mail of a server reply (none counts as empty). Every member is read as text and parsed,
    /// a text that does not parse giving 0; Base and its Head are always made; Attachment and Extdata are not read.
    [[nodiscard]] static MailData FromDictionary(const ::Base::ValueMap* dict);

    friend bool operator==(const MailData&, const MailData&) = default;
};

/// One box of the overview.
struct BoxInfo {
    int32_t BoxId = 0;
    int32_t UnReadNum = 0;
    int32_t TotalNum = 0;

    friend bool operator==(const BoxInfo&, const BoxInfo&) = default;
};

/// The chat rooms of the character's mail groups.
struct MailGroupList {
    std::vector<std::string> List;

    /// Each element of the member "mail_group_list" in its text form (null as empty); empty when that is no list.
    [[nodiscard]] static MailGroupList FromDictionary(const Base::ValueMap* dict);
};

// Records with which the game composes a mail to send.

// A text left unset is none, which the payload writes as null rather than as an empty text.

struct MailUserInfo {
    int32_t userID = 0;
    int32_t userType = 0;
    std::optional<std::string> gameID;
    std::optional<std::string> serverID;
    std::optional<std::string> toUserName;
    std::optional<std::string> BIUserID;
    std::optional<std::string> NotifyAddress;
};

struct MailHeader {
    std::optional<std::string> From;
    std::optional<std::string> To;
    std::optional<std::string> Subject;
};

/// The header of a mail to send; the stored header part is MailData::MailBase.
struct MailBase {
    MailHeader Header;
    int32_t Mid = 0;
    int32_t Flags = 0;
    int32_t Type = 0;
    int32_t BoxID = 0;
    std::optional<std::string> GroupID;
    int32_t Relation = 0;
    int32_t CreateTime = 0;
};

struct MailInfo {
    MailBase Base;
    std::optional<std::string> Title;
    std::optional<std::string> Body;
    std::optional<std::string> Attachments;
    std::optional<std::string> ExtensionData;
    int32_t Expire = 0;
    std::optional<std::string> NlpMessage;
};

struct MailStruct {
    std::vector<MailUserInfo> receivrInfoList;
    MailInfo mailInfo;
    MailUserInfo senderInfo;
};

using MailDataPtr = std::shared_ptr<MailData>;

} // namespace NYX
