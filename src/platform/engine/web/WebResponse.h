#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

/// In the order sent; a name may repeat, and its case does not count.
using WebHeaders = std::vector<std::pair<std::string, std::string>>;

namespace HttpStatus {
inline constexpr int Ok = 200;
inline constexpr int PartialContent = 206;
inline constexpr int BadRequest = 400;
inline constexpr int NotFound = 404;
inline constexpr int RangeNotSatisfiable = 416;
} // namespace HttpStatus

/// What a server says before the body, after any redirects.
struct WebResponse {
    /// 0 until it has answered.
    int Status = 0;
    std::string Reason;
    WebHeaders Headers;

    /// The first header of that name.
    [[nodiscard]] std::optional<std::string> Header(std::string_view name) const;
    /// Each is absent when its header is missing or malformed.
    [[nodiscard]] std::optional<uint64_t> ContentLength() const;
    /// The first byte and the full size that "Content-Range" gives.
    [[nodiscard]] std::optional<uint64_t> RangeStart() const;
    [[nodiscard]] std::optional<uint64_t> RangeTotal() const;
};

} // namespace Engine
