#include "sdk/core/RateGuard.h"

#include "sdk/core/GlobalUtil.h"
#include "sdk/core/UnixTime.h"

namespace NYX::CommonUtil {

bool IsApiInvokedTooQuick(const std::string& apiName, int64_t apiInvokeInterval) {
    int64_t& last = GlobalUtil::sApiInvokedTimeCache[apiName];
    const int64_t now = CurrentTimeMillis();
    // A clock that was set back must not lock the player out until it has caught up.
    if (now >= last && now - last <= apiInvokeInterval) {
        return true;
    }
    last = now;
    return false;
}

} // namespace NYX::CommonUtil
