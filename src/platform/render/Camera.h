#pragma once

#include "platform/engine/Component.h"
#include "platform/render/Texture.h"

#include <vector>

namespace Engine {

enum class CameraClear : uint8_t { Color, DepthOnly, Nothing };

/// Looks along its transform's +z, with +x to the right and +y up. Screen points are pixels from the bottom left,
/// viewport points run from (0, 0) to (1, 1); the z of both is the distance in front of the camera.
class Camera final : public Component {
public:
    /// The first enabled camera that is marked as main.
    [[nodiscard]] static Ref<Camera> Main();
    /// The enabled cameras, in the order in which they were enabled.
    [[nodiscard]] static const std::vector<Ref<Camera>>& All();
    static void RegisterType();

    bool IsMain = false;
    bool Orthographic = false;
    /// Half the height of the view, in world units.
    float OrthographicSize = 5;
    /// Vertical, in degrees.
    float FieldOfView = 60;
    float NearClip = 0.3f;
    float FarClip = 1000;
    /// Cameras draw from the lowest depth up.
    float Depth = 0;
    CameraClear Clear = CameraClear::Color;
    Color BackgroundColor{0, 0, 0, 0};
    /// One bit for each layer that it draws.
    int32_t CullingMask = -1;
    /// None for the screen.
    Ref<RenderTexture> TargetTexture;
    /// Draws into a scratch texture, which is then copied to the target.
    bool ForceIntoRenderTexture = false;

    [[nodiscard]] bool SeesLayer(int layer) const noexcept { return (uint32_t(CullingMask) >> (layer & 31)) & 1; }
    [[nodiscard]] int PixelWidth() const;
    [[nodiscard]] int PixelHeight() const;
    [[nodiscard]] float Aspect() const;
    /// Half the height of the view at that distance, in world units.
    [[nodiscard]] float HalfHeightAt(float distance) const;
    [[nodiscard]] Matrix4 WorldToCameraMatrix() const;
    [[nodiscard]] Matrix4 ProjectionMatrix() const;

    [[nodiscard]] Vector3 WorldToViewportPoint(Vector3 point) const;
    [[nodiscard]] Vector3 WorldToScreenPoint(Vector3 point) const;
    [[nodiscard]] Vector3 ViewportToWorldPoint(Vector3 point) const;
    [[nodiscard]] Vector3 ScreenToWorldPoint(Vector3 point) const;
    [[nodiscard]] Vector2 ScreenToViewportPoint(Vector2 point) const;
    /// From the near plane outwards.
    [[nodiscard]] Ray ViewportPointToRay(Vector2 point) const;
    [[nodiscard]] Ray ScreenPointToRay(Vector2 point) const;

    /// Draws once, now, whether or not it is enabled.
    void Render();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
