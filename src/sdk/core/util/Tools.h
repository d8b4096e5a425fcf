#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace NYX {

class IosUtil {
public:
    /// Does nothing on this platform.
    static void SendMailboxToGoogle(std::string_view /*mailAddress*/) {}
};

class MailTool {
public:
    /// The ids of `array1` that `array2` lacks, in order and with their duplicates.
    [[nodiscard]] static std::vector<int64_t> GetArrayNewValue(std::vector<int64_t> array1,
                                                               const std::vector<int64_t>& array2) {
        std::erase_if(array1, [&](int64_t id) { return std::ranges::find(array2, id) != array2.end(); });
        return array1;
    }
};

} // namespace NYX
