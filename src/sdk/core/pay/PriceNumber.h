#pragma once

#include <string>
#include <string_view>

namespace NYX::CommonUtil {

/// Drops what stands before the first digit, such as a currency sign; a text without a digit comes back as it is.
[[nodiscard]] std::string ParsePriceNumber(std::string_view price);

} // namespace NYX::CommonUtil
