#pragma once

#include "base/Bytes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <string>

namespace Engine {
class Texture;
}

namespace KVN::UI {

/// Copies part of the drawn screen into a texture. Areas are in pixels and are cut to the screen; of an empty one
/// nothing is captured. Call it once the frame is drawn.
class UICapture : public Engine::Component {
public:
    /// A slot for callers that capture from a routine.
    [[nodiscard]] static Engine::RoutineHandle& CurCoroutine();

    /// Shows the capture in the KVNRawImage on this object.
    void CaptureScreen(Engine::Rect rect);
    /// Captures all but margins of `rect.X` and `rect.Y`, saves that as "ScreenShot.jpg" in the application's data
    /// folder and answers the file's bytes. A failure to write is thrown.
    Base::Bytes CaptureScreenUI(Engine::Rect rect, std::string& fileName);

    static void RegisterType();

protected:
    void OnDestroy() override;

private:
    bool CaptureFrame(Engine::Rect rect);

    Engine::Ref<Engine::Texture> m_Texture2D;
};

/// Repairs the drawing order of a canvas nested in an older layout, by giving it its own sorting for one frame.
class UIFixOldPrefabNestedCanvas : public Engine::Component {
public:
    static void RegisterType();

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    void SetOverrideSorting(bool enable);

    bool m_NeedUpdate = false;
};

} // namespace KVN::UI
