#pragma once

#include "base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

/// The mail records that the chat's mail notices carry and the mail engine reads.
namespace NYX {

// Pushed records. The chat reads and writes them as JSON objects keyed by their field names ("base" for `baseObj`);
// every field is written, an absent text or part as null. A key that is missing or null leaves the field as it starts;
// a value of the wrong kind throws InvalidCastException, FormatException or OverflowException.

struct InnerHead {
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> subject;

    [[nodiscard]] static InnerHead FromJson(const Base::Value& json);
    [[nodiscard]] Base::Value ToJson() const;
};

struct InnerBase {
    int64_t nmid = 0;
    int32_t flags = 0;
    int32_t type = 0;
    int32_t box_id = 0;
    std::optional<std::string> group_id;
    int64_t relation_id = 0;
    int64_t create_time = 0;
    int64_t expire_after = 0;
    std::optional<InnerHead> head;

    [[nodiscard]] static InnerBase FromJson(const Base::Value& json);
    [[nodiscard]] Base::Value ToJson() const;
};

struct InnerBriefInfo {
    std::optional<std::string> brief;
    int32_t has_attachment = 0;
    int64_t mail_content_id = 0;
    /// Keyed "base".
    std::optional<InnerBase> baseObj;

    [[nodiscard]] static InnerBriefInfo FromJson(const Base::Value& json);
    [[nodiscard]] Base::Value ToJson() const;
};

struct InnerMailContentInfo {
    int64_t nmid = 0;
    std::optional<std::string> body;
    std::optional<std::string> attr;
    std::optional<std::string> extdata;
    int64_t create_time = 0;
    int64_t expire_after = 0;

    [[nodiscard]] static InnerMailContentInfo FromJson(const Base::Value& json);
    [[nodiscard]] Base::Value ToJson() const;
};

/// One pushed mail id, with its brief and content when the server sends them.
struct LostMail {
    int64_t nmid = -1;
    int64_t box_id = -1;
    /// Absent when only the id is pushed.
    std::optional<InnerBriefInfo> mail_brief_info;
    std::optional<InnerMailContentInfo> mail_content;

    [[nodiscard]] int64_t GetMailId() const noexcept { return nmid; }
    [[nodiscard]] int64_t GetBoxId() const noexcept { return box_id; }

    [[nodiscard]] static LostMail FromJson(const Base::Value& json);
    [[nodiscard]] Base::Value ToJson() const;
};

/// The new flag word of one mail, pushed or read from the server's status reply.
struct MailStatusChangeNotification {
    int64_t nmid = -1;
    int32_t flags = 0;

    [[nodiscard]] int64_t GetMailId() const noexcept { return nmid; }
    [[nodiscard]] int32_t GetFlags() const noexcept { return flags; }

    [[nodiscard]] static MailStatusChangeNotification FromJson(const Base::Value& json);
    [[nodiscard]] Base::Value ToJson() const;
};

} // namespace NYX
