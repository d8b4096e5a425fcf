#include "platform/render/Light.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Shader.h"

namespace Engine {
namespace {

std::vector<Ref<Light>>& EnabledLights() {
    static Base::Immortal<std::vector<Ref<Light>>> s_Lights;
    return *s_Lights;
}

} // namespace

Ref<Light> Light::Main() {
    Ref<Light> main;
    for (const Ref<Light>& light : All()) {
        if (light->Type == LightType::Directional && (!main || light->Intensity > main->Intensity)) {
            main = light;
        }
    }
    return main;
}

const std::vector<Ref<Light>>& Light::All() {
    return EnabledLights();
}

void Light::RegisterType() {
    Reflect::Enum<LightType>().Values({"Spot", "Directional", "Point"});
    Reflect::Enum<LightShadows>().Values({"None", "Hard", "Soft"});
    Reflect::Class<Light>()
        .Base<Component>()
        .Field("Type", &Light::Type)
        .Field("Color", &Light::LightColor)
        .Field("Intensity", &Light::Intensity)
        .Field("Shadows", &Light::Shadows)
        .Property("ShadowMode", &Light::ShadowMode, &Light::SetShadowMode);
}

void Light::Apply() {
    static const PropertyId ColorId("_LightColor0");
    static const PropertyId DirectionId("_WorldSpaceLightPos0");
    PropertyBlock& globals = Shader::Globals();
    const Ref<Light> light = Main();
    if (!light) {
        globals.SetVector(ColorId, Vector4(1, 1, 1, 0));
        globals.SetVector(DirectionId, Vector4(0, 1, 0, 0));
        return;
    }
    const Color& color = light->LightColor;
    globals.SetVector(ColorId, Vector4(Vector3(color.R, color.G, color.B) * light->Intensity, 1));
    const Vector3 towards = -light->GetTransform()->Forward();
    globals.SetVector(DirectionId, Vector4(towards, 0));
}

void Light::OnEnable() {
    EnabledLights().emplace_back(this);
}

void Light::OnDisable() {
    std::erase(EnabledLights(), Ref(this));
}

} // namespace Engine
