#pragma once

#include "platform/engine/SceneObject.h"

#include <vector>

namespace Engine {
class Camera;
class Canvas;
class Material;
class RawImage;
class RenderTexture;
} // namespace Engine

/// While enabled, draws copies of some UI objects into a texture, for the shader of `Img` to rework. It needs a canvas
/// on its own object.
class UiParticlePost : public Engine::Component {
public:
    /// Copied anew at each enable.
    std::vector<Engine::Ref<Engine::Transform>> DrawTargets;
    /// These three go to the material of `Img` while any of them is above 0.
    float StrengthY = 0.89f;
    float StrengthX = 0;
    float Alpha = 0;
    Engine::Ref<Engine::RawImage> Img;
    /// Layouts store it; the component does not read it.
    Engine::Ref<Engine::Material> Mat;

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    void CreateCamera();
    void CreateCanvas(int sortingOrder);
    void CopyTargets();
    void Show(Engine::RenderTexture* capture);

    Engine::Ref<Engine::RenderTexture> m_Capture;
    Engine::Ref<Engine::Camera> m_CacheCamera;
    Engine::Ref<Engine::Canvas> m_CacheCanvas;
};
