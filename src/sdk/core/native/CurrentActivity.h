#pragma once

#include "platform/java/Object.h"

namespace NYX::CommonUtil {

/// The activity that hosts the player, which most Java calls take; null on failure.
[[nodiscard]] Java::Object GetAndroidCurrentActivity();

} // namespace NYX::CommonUtil
