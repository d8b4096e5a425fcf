/*
 * Defines the body of a chat message: one record per kind of content, the Payload that carries one
 * of them, and the helper that builds both. Fields pairs each member with its JSON name and hands
 * it to an io object, and the records derived from PayloadValueBase pass their type members first
 * through BaseFields. On the receiving side WsChatManager reads a notice into WsNotifyResult and
 * chooses the event to fire by the payload's type code.
 */
#pragma once

#include "sdk/chat/ChatRecords.h"
#include "sdk/core/records/MailNoticeRecords.h"

#include <optional>
#include <string>

namespace NYX::Chat {

/// What every payload value starts with; its type text and code always agree.
struct PayloadValueBase {
    // The derived records do not set these two themselves. A value filled by hand must set both:
    // without the text CreatePayload gives none, and the code stays at TextType even for an image.
    std::optional<std::string> payloadTypeInString;
    PayloadType payloadTypeInEnum = PayloadType::TextType;
    // Makes the records polymorphic, so that the concrete kind can be checked behind the base
    // pointer CreatePayload takes. It also rules out brace initialisation member by member.
    virtual ~PayloadValueBase() = default;
    // A member template cannot be virtual, so Fields has to be called on the concrete type;
    // through the base only these two members can be reached.
    template <class IO>
    void BaseFields(IO& io) {
        io("payloadTypeInString", payloadTypeInString);
        io("payloadTypeInEnum", payloadTypeInEnum);
    }
};

struct TextPayloadVal : PayloadValueBase {
    std::optional<std::string> content;
    std::optional<std::string> sourceLanguage;
    std::optional<TextMap> contentTranslated;
    template <class IO>
    void Fields(IO& io) {
        BaseFields(io);
        io("content", content);
        io("sourceLanguage", sourceLanguage);
        io("contentTranslated", contentTranslated);
    }
};

struct ImagePayloadVal : PayloadValueBase {
    std::optional<std::string> mediaUrl;
    std::optional<std::string> title;
    std::optional<TextMap> titleTranslated;
    template <class IO>
    void Fields(IO& io) {
        BaseFields(io);
        io("mediaUrl", mediaUrl);
        io("title", title);
        io("titleTranslated", titleTranslated);
    }
};

// The recording and its text each have their own translations, and either may be missing without
// the other.
struct AudioPayloadVal : PayloadValueBase {
    std::optional<std::string> mediaUrl;
    std::optional<TextMap> mediaUrlTranslated;
    std::optional<std::string> content;
    std::optional<TextMap> contentTranslated;
    template <class IO>
    void Fields(IO& io) {
        BaseFields(io);
        io("mediaUrl", mediaUrl);
        io("mediaUrlTranslated", mediaUrlTranslated);
        io("content", content);
        io("contentTranslated", contentTranslated);
    }
};

struct VideoPayloadVal : PayloadValueBase {
    std::optional<std::string> mediaUrl;
    template <class IO>
    void Fields(IO& io) {
        BaseFields(io);
        io("mediaUrl", mediaUrl);
    }
};

/// Text of a user-defined message that the filter is to check.
struct NeedFilterContent {
    std::optional<std::string> content;
    std::optional<TextMap> contentTranslated;
    template <class IO>
    void Fields(IO& io) {
        io("content", content);
        io("contentTranslated", contentTranslated);
    }
};

// Text for the filter is named apart from data, so text put in data alone is not marked for
// checking.
struct UserDefinedPayloadVal : PayloadValueBase {
    std::optional<std::string> data;
    std::optional<NeedFilterContent> needFilterContent;
    template <class IO>
    void Fields(IO& io) {
        BaseFields(io);
        io("data", data);
        io("needFilterContent", needFilterContent);
    }
};

// WsChatManager fires the chat notification event for ChatType without looking at this slot, so a
// listener must check that it is filled.
struct NotifyClientInformation : PayloadValueBase {
    std::optional<std::string> notify_type;
    std::optional<std::string> muc_room_id;
    template <class IO>
    void Fields(IO& io) {
        BaseFields(io);
        io("notify_type", notify_type);
        io("muc_room_id", muc_room_id);
    }
};

/// A mail notice pushed over chat.
struct MailAnnouncePayloadValue : PayloadValueBase {
    // Selects the event that WsChatManager fires; a missing or unknown text matches no branch and
    // fires nothing.
    std::optional<std::string> message_type;
    std::optional<std::string> message_id;
    std::optional<std::string> game_id;
    std::optional<std::string> present_mail_group_jid;
    std::optional<std::string> leave_mail_group_jid;
    std::optional<std::string> need_copy_mail_group_region_id;
    // Type and id reach NewMailToGroup as one argument, a list with the id first: type 3 and id 42
    // give {42, 3}. Both start at 0, so an unset value looks the same as zero.
    int32_t need_copy_mail_group_type = 0;
    int64_t need_copy_mail_group_id = 0;
    // For these three lists no value and an empty list are different states, so test for a value
    // before going through them.
    std::optional<std::vector<LostMail>> lost_mails;
    std::optional<std::vector<LostMail>> new_mails;
    std::optional<std::vector<MailStatusChangeNotification>> status_change_mails;
    template <class IO>
    void Fields(IO& io) {
        BaseFields(io);
        io("message_type", message_type);
        io("message_id", message_id);
        io("game_id", game_id);
        io("present_mail_group_jid", present_mail_group_jid);
        io("leave_mail_group_jid", leave_mail_group_jid);
        io("need_copy_mail_group_region_id", need_copy_mail_group_region_id);
        io("need_copy_mail_group_type", need_copy_mail_group_type);
        io("need_copy_mail_group_id", need_copy_mail_group_id);
        io("lost_mails", lost_mails);
        io("new_mails", new_mails);
        io("status_change_mails", status_change_mails);
    }
};

/// A message's body: one value, in the slot of its kind.
struct Payload {
    // Type text and code stand here as well as in the value, so a reader can choose the slot
    // before opening it. The slot itself may still be empty, which WsChatManager checks for mail.
    std::optional<std::string> payloadTypeInString;
    PayloadType payloadTypeInEnum = PayloadType::TextType;
    /// Free JSON of the game's; "playerID" in it names the sender's character.
    std::optional<std::string> meta;
    // The slots are separate optionals, so the type does not stop two from being filled; whoever
    // builds a Payload has to keep to one.
    std::optional<TextPayloadVal> textPayloadValue;
    std::optional<ImagePayloadVal> imagePayloadValue;
    std::optional<AudioPayloadVal> audioPayloadValue;
    std::optional<VideoPayloadVal> videoPayloadValue;
    std::optional<UserDefinedPayloadVal> userDefinedPayloadValue;
    std::optional<MailAnnouncePayloadValue> mailAnnouncePayloadValue;
    std::optional<NotifyClientInformation> notifyClientInfo;
    // A Payload built here carries "player" unless its builder changes it.
    std::optional<std::string> source = "player";
    template <class IO>
    void Fields(IO& io) {
        // These names are the JSON format shared with the other side: a C++ member can be renamed
        // freely, its quoted name cannot.
        io("payloadTypeInString", payloadTypeInString);
        io("payloadTypeInEnum", payloadTypeInEnum);
        io("meta", meta);
        io("textPayloadValue", textPayloadValue);
        io("imagePayloadValue", imagePayloadValue);
        io("audioPayloadValue", audioPayloadValue);
        io("videoPayloadValue", videoPayloadValue);
        io("userDefinedPayloadValue", userDefinedPayloadValue);
        io("mailAnnouncePayloadValue", mailAnnouncePayloadValue);
        io("notifyClientInfo", notifyClientInfo);
        io("source", source);
    }
    [[nodiscard]] std::string ToJson() const { return ToJsonText(*this); }
    /// Null for an empty text; throws for text that is no Payload.
    [[nodiscard]] static std::optional<Payload> Parse(const std::optional<std::string>& json);
};

// WsChatManager compares the addressee with the logged-in character's id and drops the notice if
// they differ: one for "12" is ignored while "15" is logged in, and so is one with no addressee.
struct WsNotifyResult {
    std::optional<std::string> from;
    /// The character the notice is for.
    std::optional<std::string> to;
    std::optional<Payload> Content;
    template <class IO>
    void Fields(IO& io) {
        io("from", from);
        io("to", to);
        // The JSON name differs from the member's, and the converter reads the body as JSON text
        // held in a string, not as a nested object.
        io("body", Content, JsonStringConverter<Payload>{});
    }
};

} // namespace NYX::Chat

namespace NYX::Chat {

/// Builds message bodies.
class PayloadHelper {
public:
    /// None for no value or a value without its type text. Throws ArgumentException for a value whose kind is not the
    /// one its type code names.
    [[nodiscard]] static std::optional<Payload> CreatePayload(const PayloadValueBase* payloadValue,
                                                              const std::optional<std::string>& meta);
    // The translations come before the source language here, the reverse of the record's member
    // order.
    [[nodiscard]] static TextPayloadVal CreateTextPayloadValue(const std::optional<std::string>& content,
                                                               const std::optional<TextMap>& contentTranslated,
                                                               const std::optional<std::string>& sourceLanguage = {});
    // Address and title have the same type, so swapping them compiles without a warning.
    [[nodiscard]] static ImagePayloadVal CreateImagePayloadValue(const std::optional<std::string>& mediaUrl,
                                                                 const std::optional<std::string>& title,
                                                                 const std::optional<TextMap>& titleTranslated);
    [[nodiscard]] static AudioPayloadVal CreateAudioPayloadValue(const std::optional<std::string>& mediaUrl,
                                                                 const std::optional<TextMap>& mediaUrlTranslated,
                                                                 const std::optional<std::string>& content,
                                                                 const std::optional<TextMap>& contentTranslated);
    [[nodiscard]] static VideoPayloadVal CreateVideoPayloadValue(const std::optional<std::string>& mediaUrl);
    // Keep the result in a variable before passing its address to CreatePayload, which takes a
    // pointer to the base.
    [[nodiscard]] static UserDefinedPayloadVal
    CreateUserDefinedPayloadValue(const std::optional<std::string>& data,
                                  const std::optional<NeedFilterContent>& needFilterContent);
};

} // namespace NYX::Chat
