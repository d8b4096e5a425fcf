#pragma once

#include "sdk/core/TextMap.h"

#include <string>
#include <string_view>

namespace NYX {

/// Signs what is sent to the collector. Any thread.
class CollectorServerUtil {
public:
    /// Covers the values of the query and the form, in the order of their names, and the body. Empty for a blank URL.
    [[nodiscard]] static std::string GenerateReqSign(std::string_view url, const TextMap* formParams,
                                                     std::string_view bodyStr);
    /// With the settings' key of the moment.
    [[nodiscard]] static std::string GenerateSign(std::string_view paramsStr, std::string_view bodyStr);
    /// With a key taken earlier, for a signature made off the main thread, where the settings may be changing.
    [[nodiscard]] static std::string GenerateSign(std::string_view paramsStr, std::string_view bodyStr,
                                                  std::string_view secretKey);
};

} // namespace NYX
