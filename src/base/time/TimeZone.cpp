#include "base/time/TimeZone.h"

#include "base/text/Utf.h"

#include <array>
#include <mutex>
#include <unicode/ucal.h>

namespace Base {

std::string LocalTimeZoneId() {
    // ICU's detection is not safe to run on two threads.
    static std::mutex s_Mutex;
    const std::lock_guard lock(s_Mutex);
    std::array<char16_t, 128> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucal_getHostTimeZone(buffer.data(), buffer.size(), &status);
    if (U_FAILURE(status)) {
        return {};
    }
    const std::string id = ToUtf8(std::u16string_view(buffer.data(), length));
    return id == UCAL_UNKNOWN_ZONE_ID ? std::string() : id;
}

} // namespace Base
