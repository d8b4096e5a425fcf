#pragma once

#include "sdk/services/mail/MailCacheManager.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace NYX {

/// The mail cache's index in memory, which only the mail engine's thread touches.
struct MailCacheState {
    std::unordered_map<int64_t, MailDataPtr> MailDataCache;
    std::optional<BoxMailTable> BoxMailIDList;
    std::vector<int64_t> MailIDList;
    int64_t BiggestMailId = 0;
    std::function<void(const std::vector<int64_t>&)> BriefRequester;

    void DropIndex() {
        MailDataCache.clear();
        BoxMailIDList.reset();
    }

    [[nodiscard]] static MailCacheState& Get() {
        static MailCacheState state;
        return state;
    }
};

} // namespace NYX
