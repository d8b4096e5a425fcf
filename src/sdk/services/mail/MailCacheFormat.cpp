/*
 * Turns one cached record (a mail, the table of boxes or a list of ids) into JSON text and back.
 * Write picks a writer by the type held in the variant and tags the tree with a type name; Read
 * parses the text and lets that tag choose the matching reader. The readers fetch members through
 * shared checking helpers, so a missing key or a value of the wrong kind ends in an exception
 * instead of a half-filled record. A writer and its reader must agree on the key names.
 */
#include "sdk/services/mail/MailCacheFormat.h"

#include "base/Exception.h"
#include "base/codec/Json.h"

#include <cmath>
#include <limits>

namespace NYX::MailCacheFormat {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;

constexpr std::string_view TypeKey = "$type";
constexpr std::string_view MailType = "MailData";
constexpr std::string_view TableType = "BoxMailTable";
constexpr std::string_view IdListType = "MailIdList";

[[noreturn]] void Malformed(std::string_view what) {
    throw Base::InvalidDataException(std::string("The mail cache file holds a malformed ") + std::string(what) + ".");
}

Value TextOf(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

// Tells an absent key from a null one: absence throws here, while null is returned for the caller
// to judge. The reference points into the parsed tree and lives no longer than it.
const Value& MemberOf(const Value& object, std::string_view key) {
    const Value* member = object.IsMap() ? object.Find(key) : nullptr;
    if (!member) {
        Malformed(key);
    }
    return *member;
}

// Undoes TextOf: null becomes nullopt, while an empty string stays a present text.
std::optional<std::string> ReadText(const Value& object, std::string_view key) {
    const Value& member = MemberOf(object, key);
    if (member.IsNull()) {
        return std::nullopt;
    }
    if (!member.IsText()) {
        Malformed(key);
    }
    return member.AsText();
}

int64_t ReadInt(const Value& object, std::string_view key) {
    const Value& member = MemberOf(object, key);
    if (!member.IsInt()) {
        Malformed(key);
    }
    return member.AsInt();
}

int32_t ReadInt32(const Value& object, std::string_view key) {
    const int64_t value = ReadInt(object, key);
    // Checked before the cast, which would otherwise fold a large number into a wrong one:
    // 4294967297 would become 1.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        Malformed(key);
    }
    return static_cast<int32_t>(value);
}

// A time that is not finite is written as null and read back as NaN.
double ReadDouble(const Value& object, std::string_view key) {
    const Value& member = MemberOf(object, key);
    if (member.IsNull()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (!member.IsNumber()) {
        Malformed(key);
    }
    // JSON has one number type, so a whole time such as 1700000000 may be parsed as an integer;
    // both forms are accepted.
    return member.IsInt() ? static_cast<double>(member.AsInt()) : member.AsDouble();
}

// Sets every key even when its value is absent, because ReadMail throws on a missing one. A field
// added here and read there the same way makes files written earlier unreadable.
Value WriteMail(const MailData& mail) {
    ValueMap map;
    map.Set(std::string(TypeKey), std::string(MailType));
    map.Set("Brief", TextOf(mail.Brief));
    map.Set("HasAttachment", mail.HasAttachment);
    map.Set("MailContentId", mail.MailContentId);
    map.Set("Body", TextOf(mail.Body));
    map.Set("Attachment", TextOf(mail.Attachment));
    map.Set("Extdata", TextOf(mail.Extdata));
    // Stays null when the mail has no Base, which is how ReadMail tells that case from a Base with
    // fields.
    Value base;
    if (mail.Base) {
        const StoredMailBase& b = *mail.Base;
        ValueMap baseMap;
        baseMap.Set("MailId", b.MailId);
        baseMap.Set("Flags", b.Flags);
        baseMap.Set("Type", b.Type);
        baseMap.Set("BoxId", b.BoxId);
        baseMap.Set("GroupId", TextOf(b.GroupId));
        baseMap.Set("RelationId", b.RelationId);
        baseMap.Set("CreateTime", b.CreateTime);
        baseMap.Set("ExpireAfter", b.ExpireAfter);
        Value head;
        if (b.Head) {
            head = ValueMap{
                {"From", TextOf(b.Head->From)}, {"To", TextOf(b.Head->To)}, {"Subject", TextOf(b.Head->Subject)}};
        }
        baseMap.Set("Head", std::move(head));
        base = std::move(baseMap);
    }
    map.Set("Base", std::move(base));
    return map;
}

MailData ReadMail(const Value& object) {
    MailData mail;
    mail.Brief = ReadText(object, "Brief");
    mail.HasAttachment = ReadInt32(object, "HasAttachment");
    mail.MailContentId = ReadInt(object, "MailContentId");
    mail.Body = ReadText(object, "Body");
    mail.Attachment = ReadText(object, "Attachment");
    mail.Extdata = ReadText(object, "Extdata");
    const Value& base = MemberOf(object, "Base");
    if (!base.IsNull()) {
        // Engaged first and filled in place; a malformed field throws out of the function, so no
        // caller sees the half-read mail.
        StoredMailBase& b = mail.Base.emplace();
        b.MailId = ReadInt(base, "MailId");
        b.Flags = ReadInt32(base, "Flags");
        b.Type = ReadInt32(base, "Type");
        b.BoxId = ReadInt32(base, "BoxId");
        b.GroupId = ReadText(base, "GroupId");
        b.RelationId = ReadInt(base, "RelationId");
        b.CreateTime = ReadDouble(base, "CreateTime");
        b.ExpireAfter = ReadInt(base, "ExpireAfter");
        const Value& head = MemberOf(base, "Head");
        if (!head.IsNull()) {
            b.Head = StoredMailHead{ReadText(head, "From"), ReadText(head, "To"), ReadText(head, "Subject")};
        }
    }
    return mail;
}

// Boxes go into a list of objects, not an object keyed by id, so the table's order, on which
// GetBoxID relies, is held by the list and the ids stay integers.
Value WriteTable(const BoxMailTable& table) {
    ValueList boxes;
    for (const auto& [boxId, entries] : table) {
        ValueList list;
        list.reserve(entries.size());
        for (const BoxMailEntry& entry : entries) {
            list.emplace_back(ValueMap{{"mailId", entry.mailId},
                                       {"createTime", entry.createTime},
                                       {"flags", entry.flags},
                                       {"hasAttachment", entry.hasAttachment}});
        }
        boxes.emplace_back(ValueMap{{"boxId", boxId}, {"entries", std::move(list)}});
    }
    return ValueMap{{std::string(TypeKey), std::string(TableType)}, {"boxes", std::move(boxes)}};
}

const ValueList& ListOf(const Value& object, std::string_view key) {
    const Value& member = MemberOf(object, key);
    if (!member.IsList()) {
        Malformed(key);
    }
    return member.AsList();
}

BoxMailTable ReadTable(const Value& object) {
    BoxMailTable table;
    for (const Value& box : ListOf(object, "boxes")) {
        // Indexing creates the box even if its entries list is empty, so an emptied box survives
        // the round trip.
        std::vector<BoxMailEntry>& entries = table[ReadInt32(box, "boxId")];
        for (const Value& entry : ListOf(box, "entries")) {
            entries.push_back({ReadInt(entry, "mailId"), ReadDouble(entry, "createTime"), ReadInt32(entry, "flags"),
                               ReadInt32(entry, "hasAttachment")});
        }
    }
    return table;
}

Value WriteIds(const std::vector<int64_t>& ids) {
    ValueList list(ids.begin(), ids.end());
    return ValueMap{{std::string(TypeKey), std::string(IdListType)}, {"ids", std::move(list)}};
}

std::vector<int64_t> ReadIds(const Value& object) {
    std::vector<int64_t> ids;
    for (const Value& id : ListOf(object, "ids")) {
        // One id of the wrong kind rejects the whole list, since a shortened list would pass for a
        // complete one.
        if (!id.IsInt()) {
            Malformed("ids");
        }
        ids.push_back(id.AsInt());
    }
    return ids;
}

} // namespace

std::string Write(const MailCacheManager::StoredObject& graph) {
    const Value tree = std::visit(
        [](const auto& data) -> Value {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, MailData>) {
                return WriteMail(data);
            } else if constexpr (std::is_same_v<T, BoxMailTable>) {
                return WriteTable(data);
            } else {
                // Takes whatever the two tests above leave, so a type added to the variant needs
                // its own branch before this one.
                return WriteIds(data);
            }
        },
        graph);
    return Base::Json::Write(tree);
}

MailCacheManager::StoredObject Read(std::string_view text) {
    const std::optional<Value> tree = Base::Json::TryParse(text);
    if (!tree || !tree->IsMap()) {
        Malformed("object");
    }
    const Value& type = MemberOf(*tree, TypeKey);
    // The kind is tested before AsText, so a tag that is a number or null falls through to the
    // last Malformed call.
    if (type.IsText() && type.AsText() == MailType) {
        return ReadMail(*tree);
    }
    if (type.IsText() && type.AsText() == TableType) {
        return ReadTable(*tree);
    }
    if (type.IsText() && type.AsText() == IdListType) {
        return ReadIds(*tree);
    }
    Malformed("record type");
}

} // namespace NYX::MailCacheFormat
