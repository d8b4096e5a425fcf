// What game code asks about iOS, as the Android build answers it.
#pragma once

#include <string>
#include <string_view>

namespace KVN {
namespace iOS {

class IOSUtility {
public:
    [[nodiscard]] static std::string GetValueFromInfoPlist(std::string_view /*key*/) { return {}; }
};

} // namespace iOS

struct iOSDeviceInfo {
    static inline bool IOS_13_OR_NEWER = false;
};

} // namespace KVN
