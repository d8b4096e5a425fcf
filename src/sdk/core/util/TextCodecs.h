#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace NYX::CommonUtil {

/// What UrlEncode keeps beside letters and digits unless told otherwise: the characters that mean nothing in a URL.
inline constexpr std::string_view UrlUnreserved = "-._~";
/// Writes every byte but letters, digits and those of `kept` as %XX, with lower-case digits; empty for a blank text.
[[nodiscard]] std::string UrlEncode(std::string_view str, std::string_view kept = UrlUnreserved);
/// These two answer `def` for no text, and DecodeBase64 also for one that is not Base64.
[[nodiscard]] std::string EncodeBase64(std::optional<std::string_view> text, std::string def = {});
[[nodiscard]] std::string DecodeBase64(std::optional<std::string_view> text, std::string def = {});
/// 32 lower-case hexadecimal digits.
[[nodiscard]] std::string GetMd5(std::string_view str);

} // namespace NYX::CommonUtil
