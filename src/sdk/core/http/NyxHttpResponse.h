#pragma once

#include "base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// Header names, compared exactly, each with its values.
using HeaderLists = Base::OrderedMap<std::string, std::vector<std::string>>;

/// The outcome of one request of the native back end.
class NyxHttpResponse {
public:
    NyxHttpResponse(bool succeed, int32_t httpCode, std::string message,
                    std::optional<Base::ValueMap> responseHeaders = {}, std::optional<Base::Bytes> data = {});

    bool Succeed;
    /// 0 when no server answered.
    int32_t HttpCode;
    std::string Message;
    std::optional<Base::Bytes> Data;

    /// Nothing for an empty body too.
    [[nodiscard]] std::optional<std::string> GetDataAsText() const;
    [[nodiscard]] const std::optional<Base::ValueMap>& GetHeaders() const noexcept { return m_Headers; }
    [[nodiscard]] std::optional<HeaderLists> GetHeadersList() const;
    [[nodiscard]] std::string ToString() const;

private:
    std::optional<Base::ValueMap> m_Headers;
};

} // namespace NYX
