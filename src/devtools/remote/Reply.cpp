#include "devtools/remote/Reply.h"

#include "base/text/Format.h"

#include <algorithm>

namespace Vexar {
namespace {

void WriteText(Base::Bytes& out, std::string_view text) {
    for (uint64_t length = text.size();; length >>= 7) {
        const auto low = static_cast<uint8_t>(length & 0x7F);
        if (length < 0x80) {
            out.push_back(low);
            break;
        }
        out.push_back(low | 0x80);
    }
    out.insert(out.end(), text.begin(), text.end());
}

struct Reader {
    Base::ByteView Rest;

    std::optional<bool> Flag() {
        if (Rest.empty() || Rest[0] > 1) {
            return std::nullopt;
        }
        const bool value = Rest[0] == 1;
        Rest = Rest.subspan(1);
        return value;
    }

    std::optional<std::string> Text() {
        uint64_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (Rest.empty() || shift > 56) {
                return std::nullopt;
            }
            const uint8_t byte = Rest[0];
            Rest = Rest.subspan(1);
            length |= uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        if (length > Rest.size()) {
            return std::nullopt;
        }
        std::string text(reinterpret_cast<const char*>(Rest.data()), length);
        Rest = Rest.subspan(length);
        return text;
    }
};

} // namespace

std::string Reply::ToText() const {
    return WithReturn ? Text : NoReturnText;
}

Base::Bytes Reply::Encode() const {
    Base::Bytes out;
    out.push_back(WithReturn ? 1 : 0);
    WriteText(out, WithReturn ? Text : std::string_view());
    out.push_back(HasError ? 1 : 0);
    WriteText(out, Message);
    WriteText(out, StackTrace);
    return out;
}

std::optional<Reply> Reply::Decode(Base::ByteView record) {
    Reader reader{record};
    Reply reply;
    const auto withReturn = reader.Flag();
    auto text = withReturn ? reader.Text() : std::nullopt;
    const auto hasError = text ? reader.Flag() : std::nullopt;
    auto message = hasError ? reader.Text() : std::nullopt;
    auto stack = message ? reader.Text() : std::nullopt;
    if (!stack || !reader.Rest.empty()) {
        return std::nullopt;
    }
    return Reply{*withReturn, std::move(*text), *hasError, std::move(*message), std::move(*stack)};
}

std::string TooLongMessage() {
    return Base::Format("The expression is longer than {0} bytes.", MaxExpressionBytes);
}

Base::Bytes TakenOverNotice(bool binary, TakeOver why) {
    const std::string_view text =
        why == TakeOver::Busy ? std::string_view(TakenOverBusyText) : std::string_view(TakenOverText);
    if (binary) {
        return Reply{.HasError = true, .Message = std::string(text)}.Encode();
    }
    const Base::ByteView bytes = Base::AsBytes(text);
    return {bytes.begin(), bytes.end()};
}

TakeOver TakeOverOf(Base::ByteView message) {
    for (const TakeOver why : {TakeOver::Idle, TakeOver::Busy}) {
        if (std::ranges::equal(message, TakenOverNotice(true, why)) ||
            std::ranges::equal(message, TakenOverNotice(false, why))) {
            return why;
        }
    }
    return TakeOver::None;
}

} // namespace Vexar
