#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <vector>

namespace Engine {

enum class LightType : uint8_t { Spot, Directional, Point };

/// How a light would cast shadows. The renderer draws none: the mode is kept for those that set and read it.
enum class LightShadows : uint8_t { None, Hard, Soft };

/// A light of the scene. Shaders that light what they draw (through `Lit` in their fragment) read the main light's
/// colour times its intensity as "_LightColor0", with alpha 1, and the direction towards it as
/// "_WorldSpaceLightPos0"; a directional light shines along its transform's +z. Without a light "_LightColor0" has
/// alpha 0, and lit shaders draw as unlit ones do.
class Light final : public Component {
public:
    /// The enabled directional light of the greatest intensity, the first enabled of those that tie.
    [[nodiscard]] static Ref<Light> Main();
    /// The enabled lights, in the order in which they were enabled.
    [[nodiscard]] static const std::vector<Ref<Light>>& All();
    static void RegisterType();
    /// Sets the lighting inputs of every shader from the main light; the renderer calls it for each camera.
    static void Apply();

    LightType Type = LightType::Directional;
    Color LightColor{1, 1, 1, 1};
    float Intensity = 1;
    LightShadows Shadows = LightShadows::None;

    [[nodiscard]] LightShadows ShadowMode() const noexcept { return Shadows; }
    void SetShadowMode(LightShadows mode) noexcept { Shadows = mode; }

private:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
