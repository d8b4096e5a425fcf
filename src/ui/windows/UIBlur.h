#pragma once

#include "app/quality/GameQuality.h"
#include "platform/engine/Component.h"

#include <vector>

namespace Engine {
class Image;
class Material;
class RenderTexture;
} // namespace Engine

namespace KVN::UI {

/// Shows on its image a blurred copy of the frame in which it was enabled. A click on it closes the top window.
class UIBlur final : public Engine::Component {
public:
    /// Does nothing: the picture has one size at every quality.
    static void ResizeRT(GameQuality::RenderQuality /*from*/, GameQuality::RenderQuality /*to*/) noexcept {}

    static void RegisterType();

private:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void BlurFrame();
    void SetCapturing(bool capturing);

    float m_DownSample = 4;
    /// Kept out of the picture.
    std::vector<Engine::Ref<Engine::SceneObject>> m_TopShowObjs;
    Engine::Ref<Engine::Image> m_TargetTex;
    Engine::Ref<Engine::RenderTexture> m_RenderTexture;
    /// The image's own material may be one that other images share.
    Engine::Ref<Engine::Material> m_Material;
    Engine::RoutineHandle m_Effect;
    bool m_IsCapturing = false;
};

} // namespace KVN::UI
