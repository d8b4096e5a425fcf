#pragma once

#include "platform/engine/Ref.h"

#include <functional>

namespace Engine {
class Camera;
}

namespace KVNCore::Script::UI {

/// Shakes a camera in the horizontal plane, one shake at a time in the whole process. It needs the CoroutineMgr.
class CameraShakeHelper {
public:
    /// Ignored while a shake runs. Each frame's offset is added to where the camera is, so without `isNeedRestorePos`
    /// it ends displaced. Losing the camera ends the shake without `onShakeEnd`.
    static void ShakeScreenRandomOffset(Engine::Ref<Engine::Camera> camera, float duration, float magnitude,
                                        bool isNeedRestorePos, std::function<void()> onShakeEnd = {});
    /// Neither restores the camera nor calls back.
    static void StopShakeScreen();
    [[nodiscard]] static bool IsShakingScreen();
};

} // namespace KVNCore::Script::UI
