#pragma once

#include "app/quality/GameQuality.h"
#include "platform/engine/Component.h"

#include <optional>
#include <vector>

namespace KVN {

/// Keeps its object, or only the listed components, switched on from a certain level up.
class GameQualityActiveComp final : public Engine::Component {
public:
    static void RegisterType();

private:
    void OnStart() override;
    void OnDestroy() override;
    void OnQualityChanged(GameQuality::RenderQuality, GameQuality::RenderQuality) { Evaluate(); }
    void Evaluate();

    GameQuality::RenderQuality m_RenderQuality = GameQuality::RenderQuality::LowQuality;
    std::vector<Engine::Ref<Engine::Component>> m_Behaviours;
    /// Empty until the first evaluation.
    std::optional<bool> m_Active;
};

/// Shows the level in a scene, and lets the scene set it.
class QualitySetting final : public Engine::Component {
public:
    void SetQuality(GameQuality::RenderQuality quality);

    static void RegisterType();

private:
    void OnCreate() override { SetQuality(GameQuality::Quality()); }

    GameQuality::RenderQuality m_RenderQuality = GameQuality::RenderQuality::HighQuality;
    std::optional<GameQuality::RenderQuality> m_Quality;
};

} // namespace KVN
