#pragma once

#include "sdk/chat/ChatRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace NYX::Chat {

/// The SDK's game id, or the empty text before the SDK has one.
[[nodiscard]] std::string CurrentGameId();

/// The envelope of every frame. Its record travels as JSON text inside the string "content" or "result"; T is that
/// record, or std::string for frames that carry text or are read only for their status.
template <class T>
struct WsChatMessage {
    std::optional<std::string> GameId = CurrentGameId();
    WsChatMessageType Type = WsChatMessageType::UnKnown;
    std::optional<std::string> MessageId;
    std::optional<T> Content;
    std::optional<T> Result;
    bool Success = false;
    int32_t ErrorCode = 0;
    std::optional<std::string> ErrorMsg;

    /// Every key, nulls included, in the order of the fields.
    [[nodiscard]] std::string ToJson() const {
        Base::ValueMap map;
        map.Set("game_id", Text(GameId));
        map.Set("type", GetMessageNameWithType(Type));
        map.Set("msg_id", Text(MessageId));
        map.Set("content", Carried(Content));
        map.Set("result", Carried(Result));
        map.Set("success", Success);
        map.Set("err_code", int64_t{ErrorCode});
        map.Set("err_msg", Text(ErrorMsg));
        return WriteJson(map);
    }

    /// Throws for text that is not an envelope within ChatLimits or whose record does not read.
    [[nodiscard]] static WsChatMessage FromJson(std::string_view json) {
        {
            QuickObject frame;
            if (ReadQuickObject(json, frame)) {
                if (auto message = FromMembers(frame)) {
                    return std::move(*message);
                }
            }
        }
        return FromValue(ParseBounded(json));
    }

    /// The same, from the members of a frame that the quick reader took; none where it declines, and the frame is
    /// then to be read the general way. It throws where the general way throws for that frame.
    [[nodiscard]] static std::optional<WsChatMessage> FromMembers(const QuickObject& frame) {
        WsChatMessage message;
        QuickFieldReader reader{frame};
        reader("game_id", message.GameId);
        std::optional<std::string> type;
        reader("type", type);
        reader("msg_id", message.MessageId);
        if (!reader.Ok || !QuickUnwrap(frame.Find("content"), message.Content) ||
            !QuickUnwrap(frame.Find("result"), message.Result)) {
            return std::nullopt;
        }
        message.Type = GetMessageTypeWithName(type.value_or(""));
        reader("success", message.Success);
        reader("err_code", message.ErrorCode);
        reader("err_msg", message.ErrorMsg);
        if (!reader.Ok) {
            return std::nullopt;
        }
        return message;
    }

    /// The same, from a frame already parsed.
    [[nodiscard]] static WsChatMessage FromValue(const Base::Value& frame) {
        if (!frame.IsMap()) {
            throw Base::InvalidCastException("A chat frame must be a JSON object.");
        }
        WsChatMessage message;
        FieldReader reader{frame};
        reader("game_id", message.GameId);
        std::optional<std::string> type;
        reader("type", type);
        message.Type = GetMessageTypeWithName(type.value_or(""));
        reader("msg_id", message.MessageId);
        message.Content = Unwrap(frame.Find("content"));
        message.Result = Unwrap(frame.Find("result"));
        reader("success", message.Success);
        reader("err_code", message.ErrorCode);
        reader("err_msg", message.ErrorMsg);
        return message;
    }

private:
    static Base::Value Text(const std::optional<std::string>& text) {
        return text ? Base::Value(*text) : Base::Value();
    }

    static Base::Value Carried(const std::optional<T>& value) {
        if (!value) {
            return {};
        }
        if constexpr (std::is_same_v<T, std::string>) {
            return *value;
        } else {
            return ToJsonText(*value);
        }
    }

    // As Unwrap below, from a token.
    static bool QuickUnwrap(const QuickToken& carried, std::optional<T>& value) {
        if (carried.IsNull()) {
            value = Unwrap(nullptr);
            return true;
        }
        if (carried.Type != QuickToken::Kind::Text) {
            return false;
        }
        if constexpr (std::is_same_v<T, std::string>) {
            value = carried.Text();
        } else if (carried.Raw.empty()) {
            value.reset();
        } else {
            value = FromJsonText<T>(carried.Text());
        }
        return true;
    }

    // A record must come as a JSON string; null or absent is no record, and for text the empty text.
    static std::optional<T> Unwrap(const Base::Value* carried) {
        if (!carried || carried->IsNull()) {
            if constexpr (std::is_same_v<T, std::string>) {
                return std::string();
            } else {
                return std::nullopt;
            }
        }
        if (!carried->IsText()) {
            throw Base::InvalidCastException("A chat frame carries its record as a JSON string.");
        }
        if constexpr (std::is_same_v<T, std::string>) {
            return carried->AsText();
        } else {
            if (carried->AsText().empty()) {
                return std::nullopt;
            }
            return FromJsonText<T>(carried->AsText());
        }
    }
};

} // namespace NYX::Chat
