#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/PropertyBlock.h"

#include <functional>
#include <vector>

namespace Engine {
class Renderer;
}

namespace KVN {

/// An annotation: the editing tools show the field, but do not let it be changed.
struct ReadOnlyAttribute {};

/// Reports whether its object is active, whenever it is enabled or disabled.
class ActiveStateChangeNotifier final : public Engine::Component {
public:
    std::function<void(bool)> OnActiveStateChange;

    static void RegisterType();

private:
    void OnEnable() override { Report(); }
    void OnDisable() override { Report(); }
    void Report();
};

/// Each overrides one shader property of one renderer, if there is one, and leaves its material alone.
namespace RendererUtility {
void SetColor(Engine::Renderer* renderer, Engine::PropertyId name, Engine::Color color);
void SetFloat(Engine::Renderer* renderer, Engine::PropertyId name, float value);
void SetTexture(Engine::Renderer* renderer, Engine::PropertyId name, Engine::Ref<Engine::Texture> value);
} // namespace RendererUtility

namespace Utils {

/// Gives the line renderer beside it a new jagged line in every frame, unless the game is paused.
class LightningChain final : public Engine::Component {
public:
    /// Segments are halved, and `displacement` with them, until that is below this.
    float detail = 1;
    float displacement = 15;
    /// Where these are not set, the positions stand in.
    Engine::Ref<Engine::Transform> start;
    Engine::Ref<Engine::Transform> target;
    Engine::Vector3 startPosition{0};
    Engine::Vector3 targetPosition{0};
    Engine::Vector3 startOffset{0};
    /// Moves what the line aims at, but not its last point.
    Engine::Vector3 targetOffset{0};
    float yOffset = 0;

    static void RegisterType();

private:
    void AddRequiredComponents(Engine::SceneObject& owner) override;
    void OnUpdate() override;
    void CollectLinPos(Engine::Vector3 from, Engine::Vector3 to, float displace, int halvings);

    std::vector<Engine::Vector3> m_KeyPoints;
};

} // namespace Utils
} // namespace KVN
