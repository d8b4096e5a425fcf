#pragma once

#include "platform/java/Object.h"

namespace NYX::CommonUtil {

/// False only for a problem of the device's Play services that the player can resolve, for which it shows the system's
/// dialog over `activity`; true whenever the check is off or cannot be made.
[[nodiscard]] bool isGooglePlayServicesAvailable(const Java::Object& activity);

} // namespace NYX::CommonUtil
