#pragma once

#include "platform/java/Object.h"

namespace Java {

/// The Android view that the engine draws in. Throws JavaException when there is no activity.
[[nodiscard]] inline Object PlayerView() {
    return CurrentActivity().Call<Object>("getPlayerView");
}

} // namespace Java
