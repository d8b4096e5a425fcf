#pragma once

#include "base/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vexar {

/// What the remote evaluator answers to one expression, in either of its two forms.
struct Reply {
    bool WithReturn = false;
    /// The value's text form; empty without a value.
    std::string Text;
    bool HasError = false;
    std::string Message;
    std::string StackTrace;

    /// The text form: the value's text, or "$NoReturn" when there is no value, errors included.
    [[nodiscard]] std::string ToText() const;
    /// The binary record: with-return byte, text, has-error byte, message, stack trace; each text is its UTF-8 length
    /// as a base-128 number, low group first, followed by its bytes.
    [[nodiscard]] Base::Bytes Encode() const;
    /// Nothing for bytes that are not one whole record.
    [[nodiscard]] static std::optional<Reply> Decode(Base::ByteView record);

    friend bool operator==(const Reply&, const Reply&) = default;
};

/// A client's first message with this number asks for binary records; the service answers "true".
inline constexpr int64_t BinaryRepliesProbe = 11556654433221;
/// A tool's last message, whose answer it knows: its value, as text. Answers carry no id, so a service that answered a
/// line twice shows only here, where the answer owed to the last line comes in place of this one's.
inline constexpr std::string_view ClosingCheck = "1122334455";
inline constexpr const char* NoReturnText = "$NoReturn";
/// The longest expression that the service evaluates, in bytes. A longer one is answered with TooLongMessage()
/// unread; a tool refuses it with the same text before sending it.
inline constexpr size_t MaxExpressionBytes = 64 * 1024;
[[nodiscard]] std::string TooLongMessage();
/// The answer to a request that found the service's queue full.
inline constexpr const char* BusyText = "The evaluation service is busy: too many expressions are waiting.";
/// Why each kind of connection gave its slot, in the words of its notice and of the tools that tell their user of it.
inline constexpr std::string_view IdleReason =
    "every slot was taken, and this connection was idle between two expressions";
inline constexpr std::string_view BusiestReason =
    "every slot was taken, and this connection had kept the service busy longer than any other of late";
inline constexpr std::string_view TakenOverOpening =
    "The evaluation service gave this connection's slot to a newcomer: ";
/// What a connection is sent as it closes, when the service gives its slot to a newcomer while every slot is taken:
/// an error record in binary form, this text in text form. It answers no expression, and a tool tells it from an
/// answer by its text. One connection was idle between two expressions; the other had kept the service busy longer
/// than any other of late; an answer it waits for never comes.
inline const std::string TakenOverText = std::string(TakenOverOpening) + std::string(IdleReason) + ".";
inline const std::string TakenOverBusyText = std::string(TakenOverOpening) + std::string(BusiestReason) + ".";
enum class TakeOver { None, Idle, Busy };
/// The notice in the form that the connection's replies take.
[[nodiscard]] Base::Bytes TakenOverNotice(bool binary, TakeOver why = TakeOver::Idle);
/// Which notice a message is, in either form; None for any other message.
[[nodiscard]] TakeOver TakeOverOf(Base::ByteView message);

} // namespace Vexar
