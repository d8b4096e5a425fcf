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

// The pushed records' JSON form: a missing or null member leaves the field as it starts.

const ValueMap& ObjectOf(const Value& json, std::string_view record) {
    if (!json.IsMap()) {
        throw Base::InvalidCastException(
            Base::Format("A {0} must be a JSON object, not {1}.", record, json.KindName()));
    }
    return json.AsMap();
}

const Value* Member(const ValueMap& map, std::string_view key) {
    const Value* value = map.Find(key);
    return value && !value->IsNull() ? value : nullptr;
}

void Read(const ValueMap& map, std::string_view key, int64_t& field) {
    if (const Value* value = Member(map, key)) {
        field = Convert::ToInt64(*value);
    }
}

void Read(const ValueMap& map, std::string_view key, int32_t& field) {
    if (const Value* value = Member(map, key)) {
        field = Convert::ToInt32(*value);
    }
}

void Read(const ValueMap& map, std::string_view key, std::optional<std::string>& field) {
    if (const Value* value = Member(map, key)) {
        field = Convert::ToText(*value);
    }
}

template <class Record>
void Read(const ValueMap& map, std::string_view key, std::optional<Record>& field) {
    if (const Value* value = Member(map, key)) {
        field = Record::FromJson(*value);
    }
}

template <class Record>
Value JsonOf(const std::optional<Record>& part) {
    return part ? part->ToJson() : Value();
}

// The reply-map form: every member read as text, a text that does not parse giving 0.

template <class Scalar>
Scalar ParsedText(const ValueMap* dict, std::string_view key) {
    return Base::TryParse<Scalar>(PlainJSON::SafeGetString(dict, key)).value_or(Scalar{});
}

const ValueMap* MapMember(const ValueMap* dict, std::string_view key) {
    const Value* value = dict ? dict->Find(key) : nullptr;
    return value ? PlainJSON::AsDictionary(*value) : nullptr;
}

} // namespace

InnerHead InnerHead::FromJson(const Value& json) {
    const ValueMap& map = ObjectOf(json, "mail head");
    InnerHead head;
    Read(map, "from", head.from);
    Read(map, "to", head.to);
    Read(map, "subject", head.subject);
    return head;
}

Value InnerHead::ToJson() const {
    ValueMap map;
    map.Set("from", Value(from));
    map.Set("to", Value(to));
    map.Set("subject", Value(subject));
    return map;
}

InnerBase InnerBase::FromJson(const Value& json) {
    const ValueMap& map = ObjectOf(json, "mail base");
    InnerBase base;
    Read(map, "nmid", base.nmid);
    Read(map, "flags", base.flags);
    Read(map, "type", base.type);
    Read(map, "box_id", base.box_id);
    Read(map, "group_id", base.group_id);
    Read(map, "relation_id", base.relation_id);
    Read(map, "create_time", base.create_time);
    Read(map, "expire_after", base.expire_after);
    Read(map, "head", base.head);
    return base;
}

Value InnerBase::ToJson() const {
    ValueMap map;
    map.Set("nmid", nmid);
    map.Set("flags", flags);
    map.Set("type", type);
    map.Set("box_id", box_id);
    map.Set("group_id", Value(group_id));
    map.Set("relation_id", relation_id);
    map.Set("create_time", create_time);
    map.Set("expire_after", expire_after);
    map.Set("head", JsonOf(head));
    return map;
}

InnerBriefInfo InnerBriefInfo::FromJson(const Value& json) {
    const ValueMap& map = ObjectOf(json, "mail brief");
    InnerBriefInfo brief;
    Read(map, "brief", brief.brief);
    Read(map, "has_attachment", brief.has_attachment);
    Read(map, "mail_content_id", brief.mail_content_id);
    Read(map, "base", brief.baseObj);
    return brief;
}

Value InnerBriefInfo::ToJson() const {
    ValueMap map;
    map.Set("brief", Value(brief));
    map.Set("has_attachment", has_attachment);
    map.Set("mail_content_id", mail_content_id);
    map.Set("base", JsonOf(baseObj));
    return map;
}

InnerMailContentInfo InnerMailContentInfo::FromJson(const Value& json) {
    const ValueMap& map = ObjectOf(json, "mail content");
    InnerMailContentInfo content;
    Read(map, "nmid", content.nmid);
    Read(map, "body", content.body);
    Read(map, "attr", content.attr);
    Read(map, "extdata", content.extdata);
    Read(map, "create_time", content.create_time);
    Read(map, "expire_after", content.expire_after);
    return content;
}

Value InnerMailContentInfo::ToJson() const {
    ValueMap map;
    map.Set("nmid", nmid);
    map.Set("body", Value(body));
    map.Set("attr", Value(attr));
    map.Set("extdata", Value(extdata));
    map.Set("create_time", create_time);
    map.Set("expire_after", expire_after);
    return map;
}

LostMail LostMail::FromJson(const Value& json) {
    const ValueMap& map = ObjectOf(json, "pushed mail");
    LostMail mail;
    Read(map, "nmid", mail.nmid);
    Read(map, "box_id", mail.box_id);
    Read(map, "mail_brief_info", mail.mail_brief_info);
    Read(map, "mail_content", mail.mail_content);
    return mail;
}

Value LostMail::ToJson() const {
    ValueMap map;
    map.Set("nmid", nmid);
    map.Set("box_id", box_id);
    map.Set("mail_brief_info", JsonOf(mail_brief_info));
    map.Set("mail_content", JsonOf(mail_content));
    return map;
}

MailStatusChangeNotification MailStatusChangeNotification::FromJson(const Value& json) {
    const ValueMap& map = ObjectOf(json, "mail status change");
    MailStatusChangeNotification notification;
    Read(map, "nmid", notification.nmid);
    Read(map, "flags", notification.flags);
    return notification;
}

Value MailStatusChangeNotification::ToJson() const {
    ValueMap map;
    map.Set("nmid", nmid);
    map.Set("flags", flags);
    return map;
}

void StoredMailBase::SetBit(MailFlag flag, bool value) noexcept {
    int32_t word = 0;
    for (const MailFlag known : {MailFlag::IsRead, MailFlag::IsStar, MailFlag::IsShared, MailFlag::IsGetAttachment}) {
        const bool set = known == flag ? value : (Flags & Bit(known)) != 0;
        word |= set ? Bit(known) : 0;
    }
    Flags = word;
}

void StoredMailBase::SetFlag(int32_t flag) noexcept {
    for (const MailFlag known : {MailFlag::IsRead, MailFlag::IsShared, MailFlag::IsStar, MailFlag::IsGetAttachment}) {
        if ((flag & Bit(known)) != 0) {
            SetBit(known, true);
        }
    }
}

int64_t StoredMailBase::GetCreateTimeLong() const noexcept {
    constexpr double Limit = 9223372036854775808.0; // 2^63, the first double beyond the range
    if (std::isnan(CreateTime)) {
        return 0;
    }
    if (CreateTime >= Limit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (CreateTime < -Limit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(CreateTime);
}

int64_t MailData::MailId() const {
    if (!Base) {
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
    if (info.baseObj) {
        const InnerBase& inner = *info.baseObj;
        MailBase& base = mail.Base.emplace();
        base.MailId = inner.nmid;
        base.Flags = inner.flags;
        base.Type = inner.type;
        base.BoxId = inner.box_id;
        base.GroupId = inner.group_id;
        base.RelationId = inner.relation_id;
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
            groups.List.push_back(element.IsNull() ? std::string() : Base::ToText(element));
        }
    }
    return groups;
}

} // namespace NYX
