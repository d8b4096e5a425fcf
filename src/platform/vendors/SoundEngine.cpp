/*
 * Gives each result code the middleware's own name.
 */
#include "platform/vendors/SoundEngine.h"

namespace Vendors {

std::string_view ToString(AudioResult result) noexcept {
    switch (result) {
    case AudioResult::Success:
        return "AK_Success";
    case AudioResult::InvalidFile:
        return "AK_InvalidFile";
    case AudioResult::InvalidParameter:
        return "AK_InvalidParameter";
    case AudioResult::PathNotFound:
        return "AK_PathNotFound";
    // A value outside the enumeration also leaves the switch, so it reads as AK_Fail too.
    case AudioResult::Fail:
        break;
    }
    return "AK_Fail";
}

} // namespace Vendors
