#pragma once

#include "base/OrderedMap.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// The two posts to the collector service: one report, and a batch of key steps. Each is signed with
/// CollectorServerUtil and answered with the reply as it came. Any thread; the callback may be empty.
class CollectorRequests {
public:
    using Callback =
        std::function<void(bool success, const std::string& message, const std::optional<std::string>& content)>;

    /// A failure before sending is only logged.
    static void UploadLogInfo(const std::string& action, const std::string& code, const std::string& msg,
                              const std::string& platform, const std::string& commonParam, Callback callback);
    /// A success only when the collector says so.
    static void UploadBatchLog(const std::vector<Base::OrderedMap<std::string, std::string>>& paramDictList,
                               Callback callback);
};

} // namespace NYX
