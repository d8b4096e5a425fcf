#pragma once

#include <cstdint>

namespace KVN::UI {

/// Switches the map camera through the static methods of the game code's "KVN.Map.MapMgr". Without that class the
/// operations do nothing and answer false. Main thread only.
class CameraUtils {
public:
    static void SetCameraEnable(bool enable);
    [[nodiscard]] static bool GetCameraEnable();

    /// The map manager counts who holds the camera off. One that cannot is simply switched.
    static void DisableCameraTracked(int32_t ownerId);
    static void EnableCameraTracked(int32_t ownerId);

    /// Whether only one reference keeps the current camera on.
    [[nodiscard]] static bool CameraWillBeDisabled();
};

} // namespace KVN::UI
