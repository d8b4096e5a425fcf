/*
 * Builds mail records from two sources, a pushed mail with typed members and a server reply whose
 * members are read as text, and keeps the flag word and creation time of a stored mail within
 * their rules. Missing parts of a reply become defaults, while a pushed mail without its brief is
 * refused with an exception.
 */
#include "sdk/services/mail/MailRecords.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace NYX {
namespace {

using Base::Value;
using Base::ValueMap;

// The reply-map form: every member read as text, a text that does not parse giving 0.

template <class Scalar>
Scalar ParsedText(const ValueMap* dict, std::string_view key) {
    return Base::TryParse<Scalar>(PlainJSON::SafeGetString(dict, key)).value_or(Scalar{});
}

// Null for a null map, a missing member or one that is no map. The result can be passed straight
// back in, so a reply without "base" needs no checks for "head".
const ValueMap* MapMember(const ValueMap* dict, std::string_view key) {
    const Value* value = dict ? dict->Find(key) : nullptr;
    return value ? PlainJSON::AsDictionary(*value) : nullptr;
}

} // namespace

// With Flags 17, setting IsStar gives 1 | 2 = 3: IsRead is carried over, and 16 is no known bit
// and is lost.
void StoredMailBase::SetBit(MailFlag flag, bool value) noexcept {
    int32_t word = 0;
    for (const MailFlag known : {MailFlag::IsRead, MailFlag::IsStar, MailFlag::IsShared, MailFlag::IsGetAttachment}) {
        const bool set = known == flag ? value : (Flags & Bit(known)) != 0;
        word |= set ? Bit(known) : 0;
    }
    Flags = word;
}

// On the word 1, a `flag` of 6 gives 7. A `flag` of 16 matches no known bit, so SetBit is not
// called and the word keeps even its unknown bits.
void StoredMailBase::SetFlag(int32_t flag) noexcept {
    for (const MailFlag known : {MailFlag::IsRead, MailFlag::IsShared, MailFlag::IsStar, MailFlag::IsGetAttachment}) {
        if ((flag & Bit(known)) != 0) {
            SetBit(known, true);
        }
    }
}

int64_t StoredMailBase::GetCreateTimeLong() const noexcept {
    constexpr double Limit = 9223372036854775808.0; // 2^63, the first double beyond the range
    // Tested first, since a comparison with NaN is false and it would otherwise reach the cast,
    // which is undefined for it.
    if (std::isnan(CreateTime)) {
        return 0;
    }
    if (CreateTime >= Limit) {
        return std::numeric_limits<int64_t>::max();
    }
    // "<" here but ">=" above, because -2^63 itself fits into 64 bits and 2^63 does not.
    if (CreateTime < -Limit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(CreateTime);
}

int64_t MailData::MailId() const {
    if (!Base) {
        // Inside this class `Base` is the member, so the namespace needs the leading "::".
        throw ::Base::NullReferenceException("The mail has no base.");
    }
    return Base->MailId;
}

int32_t MailData::BoxId() const {
    if (!Base) {
        throw ::Base::NullReferenceException("The mail has no base.");
    }
    return Base->BoxId;
}

MailData MailData::FromLostMail(const LostMail& lostMail) {
    if (!lostMail.mail_brief_info) {
        throw ::Base::ArgumentException("The pushed mail carries no brief.");
    }
    const InnerBriefInfo& info = *lostMail.mail_brief_info;
    MailData mail;
    mail.Brief = info.brief;
    mail.HasAttachment = info.has_attachment;
    mail.MailContentId = info.mail_content_id;
    // Without this part Base stays empty, and MailId and BoxId throw for the mail.
    if (info.baseObj) {
        const InnerBase& inner = *info.baseObj;
        MailBase& base = mail.Base.emplace();
        base.MailId = inner.nmid;
        base.Flags = inner.flags;
        base.Type = inner.type;
        base.BoxId = inner.box_id;
        base.GroupId = inner.group_id;
        base.RelationId = inner.relation_id;
        // A double holds whole numbers exactly up to 2^53; a larger time may be rounded.
        base.CreateTime = static_cast<double>(inner.create_time);
        base.ExpireAfter = inner.expire_after;
        if (inner.head) {
            base.Head = MailHead{inner.head->from, inner.head->to, inner.head->subject};
        }
    }
    if (lostMail.mail_content) {
        mail.Body = lostMail.mail_content->body;
        mail.Attachment = lostMail.mail_content->attr;
        mail.Extdata = lostMail.mail_content->extdata;
    }
    return mail;
}

MailData MailData::FromDictionary(const ::Base::ValueMap* dict) {
    MailData mail;
    mail.Brief = PlainJSON::SafeGetString(dict, "brief");
    mail.HasAttachment = ParsedText<int32_t>(dict, "has_attachment");
    mail.MailContentId = ParsedText<int64_t>(dict, "mail_content_id");

    const ValueMap* baseDict = MapMember(dict, "base");
    // Made even when the reply has no "base", so MailId gives 0 for such a mail instead of
    // throwing.
    MailBase& base = mail.Base.emplace();
    base.MailId = ParsedText<int64_t>(baseDict, "nmid");
    base.Flags = ParsedText<int32_t>(baseDict, "flags");
    base.Type = ParsedText<int32_t>(baseDict, "type");
    base.BoxId = ParsedText<int32_t>(baseDict, "box_id");
    base.GroupId = PlainJSON::SafeGetString(baseDict, "group_id");
    base.RelationId = ParsedText<int64_t>(baseDict, "relation_id");
    base.CreateTime = ParsedText<double>(baseDict, "create_time");
    base.ExpireAfter = ParsedText<int64_t>(baseDict, "expire_after");

    const ValueMap* headDict = MapMember(baseDict, "head");
    base.Head = MailHead{PlainJSON::SafeGetString(headDict, "from"), PlainJSON::SafeGetString(headDict, "to"),
                         PlainJSON::SafeGetString(headDict, "subject")};

    mail.Body = PlainJSON::SafeGetString(dict, "body");
    return mail;
}

MailGroupList MailGroupList::FromDictionary(const ValueMap* dict) {
    MailGroupList groups;
    const Value* list = dict ? dict->Find("mail_group_list") : nullptr;
    if (list && list->IsList()) {
        for (const Value& element : list->AsList()) {
            // A null keeps its place as an empty text, so the list is as long as the one in the
            // reply.
            groups.List.push_back(element.IsNull() ? std::string() : Base::ToText(element));
        }
    }
    return groups;
}

} // namespace NYX
