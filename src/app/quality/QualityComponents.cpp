/*
 * Two scene components tie objects to the global quality: one switches its object or listed
 * components by a minimum level, the other passes a level set in the scene on to GameQuality. Both
 * remember their last result in an optional, so the first call always acts and repeats do nothing.
 */
#include "app/quality/QualityComponents.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"

namespace KVN {

void GameQualityActiveComp::RegisterType() {
    Reflect::Class<GameQualityActiveComp>()
        .Base<Engine::Component>()
        .Field("m_RenderQuality", &GameQualityActiveComp::m_RenderQuality)
        .Field("m_Behaviours", &GameQualityActiveComp::m_Behaviours);
}

void GameQualityActiveComp::OnStart() {
    if (const auto camera = GetComponent<Engine::Camera>()) {
        camera->ForceIntoRenderTexture = false;
    }
    GameQuality::QualityChanged.Add({this, &GameQualityActiveComp::OnQualityChanged});
    Evaluate();
}

void GameQualityActiveComp::OnDestroy() {
    // Done here and not on disabling, because an object that has switched itself off must still
    // hear of the change that switches it on again.
    GameQuality::QualityChanged.Remove({this, &GameQualityActiveComp::OnQualityChanged});
}

void GameQualityActiveComp::Evaluate() {
    // With HighQuality as the minimum, MediumQuality gives false, and HighQuality and
    // VeryHighQuality give true.
    const bool active = GameQuality::Quality() >= m_RenderQuality;
    if (std::exchange(m_Active, active) == active) {
        return;
    }
    if (m_Behaviours.empty()) {
        GetSceneObject()->SetActive(active);
    }
    for (const Engine::Ref<Engine::Component>& behaviour : m_Behaviours) {
        if (behaviour) {
            behaviour->SetEnabled(active);
        }
    }
}

void QualitySetting::RegisterType() {
    Reflect::Class<QualitySetting>()
        .Base<Engine::Component>()
        .Field("m_RenderQuality", &QualitySetting::m_RenderQuality)
        .Method("SetQuality", &QualitySetting::SetQuality);
}

void QualitySetting::SetQuality(GameQuality::RenderQuality quality) {
    if (std::exchange(m_Quality, quality) != quality) {
        m_RenderQuality = quality;
        GameQuality::SetQuality(quality, true);
    }
}

} // namespace KVN
