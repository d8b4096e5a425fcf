/*
 * Finds headers whatever their case and reads numbers out of them. A missing header is parsed as
 * empty text, which holds no number, so it comes out absent just like a malformed one.
 */
#include "platform/engine/web/WebResponse.h"

#include "base/text/Strings.h"

#include <charconv>

namespace Engine {
namespace {

// The number that stands in a header between `before` and `after`, either of which may be empty for an end.
std::optional<uint64_t> NumberIn(std::string_view text, std::string_view before, std::string_view after) {
    // From "bytes 500-999/1234", "bytes " and "-" give 500, while "/" and an empty `after` give
    // 1234.
    const size_t start = text.find(before);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(start + before.size());
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const std::string_view rest = text.substr(end - text.data());
    if (error != std::errc() || !(after.empty() ? rest.empty() : rest.starts_with(after))) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<std::string> WebResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : Headers) {
        if (Base::EqualsIgnoreCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<uint64_t> WebResponse::ContentLength() const {
    return NumberIn(Header("Content-Length").value_or(""), "", "");
}

std::optional<uint64_t> WebResponse::RangeStart() const {
    return NumberIn(Header("Content-Range").value_or(""), "bytes ", "-");
}

std::optional<uint64_t> WebResponse::RangeTotal() const {
    return NumberIn(Header("Content-Range").value_or(""), "/", "");
}

} // namespace Engine
