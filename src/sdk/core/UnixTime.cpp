#include "sdk/core/UnixTime.h"

#include "sdk/core/NyxGameTime.h"

namespace NYX::CommonUtil {

int64_t CurrentTimeMillis() {
    return ToUnixMillis(Base::DateTime::UtcNow());
}

int64_t ToUnixMillis(Base::DateTime dateTime) {
    return NyxGameTime::TicksToUtcTimestampMilliseconds(dateTime.ToUniversalTime());
}

} // namespace NYX::CommonUtil
