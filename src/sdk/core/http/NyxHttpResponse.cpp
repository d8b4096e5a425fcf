#include "sdk/core/http/NyxHttpResponse.h"

#include "base/text/Format.h"
#include "base/text/Utf.h"

namespace NYX {

NyxHttpResponse::NyxHttpResponse(bool succeed, int32_t httpCode, std::string message,
                                 std::optional<Base::ValueMap> responseHeaders, std::optional<Base::Bytes> data)
    : Succeed(succeed), HttpCode(httpCode), Message(std::move(message)), Data(std::move(data)),
      m_Headers(std::move(responseHeaders)) {}

std::optional<std::string> NyxHttpResponse::GetDataAsText() const {
    return Data && !Data->empty() ? std::optional(Base::SanitizeUtf8(Base::AsText(*Data))) : std::nullopt;
}

std::optional<HeaderLists> NyxHttpResponse::GetHeadersList() const {
    if (!m_Headers) {
        return std::nullopt;
    }
    HeaderLists lists;
    for (const auto& [name, value] : *m_Headers) {
        std::vector<std::string>& texts = lists[name];
        if (value.IsList()) {
            for (const Base::Value& element : value.AsList()) {
                texts.push_back(Base::ToText(element));
            }
        } else if (!value.IsNull()) {
            texts.push_back(Base::ToText(value));
        }
    }
    return lists;
}

std::string NyxHttpResponse::ToString() const {
    return Base::Format("Succeed:{0}, HttpCode:{1}, Message:{2}, Data:{3}", Succeed, HttpCode, Message,
                        GetDataAsText().value_or(""));
}

} // namespace NYX
