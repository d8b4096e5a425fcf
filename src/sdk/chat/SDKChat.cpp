/*
 * Asks the chat service to filter a text and wraps its JSON reply for reading. FilterText posts
 * the request and turns the reply into FilterWords for the callback; the getters then look up
 * their members on each call. Sensitivity is worked out here from the toxic flag and the two
 * texts.
 */
#include "sdk/chat/SDKChat.h"

#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/Reply.h"

namespace NYX::Chat {

// A value that is not text is converted, so the number 5 gives "5"; only null gives none.
std::optional<std::string> FilterWords::OriginContent() const {
    const Base::Value value = GetObject("origin_content");
    return value.IsNull() ? std::nullopt : std::optional(Base::ToText(value));
}

std::string FilterWords::AfterFilterContent() const {
    return GetString("after_filter_content");
}

// With "bad day" submitted and "*** day" returned the texts differ, so it is sensitive; with both
// "good day" only the toxic flag can make it so.
bool FilterWords::IsSensitive() const {
    // A missing original differs from any filtered text, the empty one included.
    return IsNlpToxic() || OriginContent() != AfterFilterContent();
}

std::optional<std::vector<std::optional<std::string>>> FilterWords::SensitiveWords() const {
    const Base::Value* words = Find("hit_key_word");
    // An empty list gives an empty vector, unlike a missing or wrongly typed member, which gives
    // none.
    if (!words || !words->IsList()) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> texts;
    for (const Base::Value& word : words->AsList()) {
        // Null entries keep their place, so positions match the service's list.
        texts.push_back(word.IsNull() ? std::nullopt : std::optional(Base::ToText(word)));
    }
    return texts;
}

void SDKChat::FilterText(const std::optional<std::string>& content, const std::optional<std::string>& set,
                         const std::optional<std::string>& stype, const std::optional<std::string>& fromUserId,
                         const std::optional<std::string>& toUserId, OnNyxFinish<std::optional<FilterWords>> callback) {
    // All five members are sent, with "" for a missing one, so the service cannot tell missing
    // from empty.
    Base::ValueMap param;
    param.Set("content", content.value_or(""));
    param.Set("set", set.value_or(""));
    param.Set("stype", stype.value_or(""));
    param.Set("from_user_id", fromUserId.value_or(""));
    param.Set("to_user_id", toUserId.value_or(""));
    SDKCore::NYXCharacterRequest(Names::ServerName::Chat, "/filter/content", SDKCore::Method::Post, std::move(param),
                                 [callback = std::move(callback)](bool success, const std::string& message,
                                                                  const std::optional<std::string>& data) {
                                     // A reply without data still goes through Parse, so the
                                     // callback hears of the failure with no verdict.
                                     const std::optional<Base::ValueMap> object =
                                         data ? CommonUtil::String2dict(*data) : std::nullopt;
                                     const auto reply = Reply<FilterWords>::Parse(
                                         success, message, object ? &*object : nullptr, [](const Base::ValueMap* dict) {
                                             return dict ? std::optional(FilterWords(dict)) : std::nullopt;
                                         });
                                     if (callback) {
                                         callback(reply.Replied, reply.ErrorCode, reply.ErrorMsg, reply.Data);
                                     }
                                 });
}

} // namespace NYX::Chat
