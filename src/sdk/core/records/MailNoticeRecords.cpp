/*
 * Converts the mail records between structs and JSON values. FromJson insists on an object, starts
 * from a default record and lets the Read overloads lay the members that are present over it;
 * ToJson writes the same keys back. Nested parts recurse, so a pushed mail pulls in its brief, the
 * brief its base and the base its head. A conversion that throws leaves the whole chain, and the
 * caller gets no half-read record.
 */
#include "sdk/core/records/MailNoticeRecords.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "sdk/core/json/Convert.h"

namespace NYX {
namespace {

using Base::Value;
using Base::ValueMap;

// The pushed records' JSON form: a missing or null member leaves the field as it starts.

const ValueMap& ObjectOf(const Value& json, std::string_view record) {
    // Tested before AsMap so that the error can name the record. The reference returned points
    // into `json`, which must outlive it.
    if (!json.IsMap()) {
        throw Base::InvalidCastException(
            Base::Format("A {0} must be a JSON object, not {1}.", record, json.KindName()));
    }
    return json.AsMap();
}

// Folds a missing key and an explicit null into one answer, so the Read overloads need a single
// test. The pointer leads into `map`.
const Value* Member(const ValueMap& map, std::string_view key) {
    const Value* value = map.Find(key);
    return value && !value->IsNull() ? value : nullptr;
}

// The type of the field picks the overload and with it the conversion, so changing a field's type
// also changes how its JSON is read.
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

// Texts need this overload beside the template below: a plain function wins over an equally good
// template, and std::string has no FromJson.
void Read(const ValueMap& map, std::string_view key, std::optional<std::string>& field) {
    if (const Value* value = Member(map, key)) {
        field = Convert::ToText(*value);
    }
}

// For nested records. A value under the key that is neither null nor an object throws from the
// record's own FromJson.
template <class Record>
void Read(const ValueMap& map, std::string_view key, std::optional<Record>& field) {
    if (const Value* value = Member(map, key)) {
        field = Record::FromJson(*value);
    }
}

// An absent part becomes a null value, which Member skips on the way back, so absence survives a
// round trip.
template <class Record>
Value JsonOf(const std::optional<Record>& part) {
    return part ? part->ToJson() : Value();
}

} // namespace

InnerHead InnerHead::FromJson(const Value& json) {
    const ValueMap& map = ObjectOf(json, "mail head");
    InnerHead head;
    // An empty text sets the field and null does not, so a reader can tell the two apart.
    Read(map, "from", head.from);
    Read(map, "to", head.to);
    Read(map, "subject", head.subject);
    return head;
}

Value InnerHead::ToJson() const {
    ValueMap map;
    // The keys must match those in FromJson: one renamed on one side only would read back as the
    // field's default, with no error.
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

// The id and the times are the content's own; nothing here compares them with those of the mail or
// brief around it.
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
    // Both ids start at -1, so {"nmid": 5} gives nmid 5, box_id -1 and neither part.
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
    // Without "flags" the result holds 0, just as when the server sends 0.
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

} // namespace NYX
