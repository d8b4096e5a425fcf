#pragma once

#include "base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What the mail engine's requests share: how ids travel and when a reply counts as a success.
namespace NYX::MailReplies {

/// The ids from `first` on, `count` of them, joined with ",".
[[nodiscard]] inline std::string JoinIds(const std::vector<int64_t>& ids, size_t first, size_t count) {
    std::string joined;
    for (size_t i = first; i < first + count; ++i) {
        if (i > first) {
            joined += ',';
        }
        joined += std::to_string(ids[i]);
    }
    return joined;
}

/// The request went through and its reply is an object without "error_msg".
[[nodiscard]] inline bool Succeeded(bool success, const std::optional<Base::ValueMap>& map) {
    return success && map && !map->Contains("error_msg");
}

} // namespace NYX::MailReplies
