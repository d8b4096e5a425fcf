#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <span>
#include <vector>

namespace KVN::UI {

/// A touch area in the shape of a polygon, laid on the ground plane (y = 0) as the main camera sees it. Ground points
/// are (x, z). It is not projected again when only the camera moves.
class PolygonResponseCollider : public Engine::Component {
public:
    /// Projects again whenever the object has moved.
    bool AutoApply = false;
    /// The corners, in the object's own x and y.
    std::vector<Engine::Vector2> UVPoints;
    /// The corners on the ground, their mean, and the square of the largest distance from it.
    std::vector<Engine::Vector2> WorldPoints;
    Engine::Vector2 Center{0};
    float SqrRadius = 0;

    /// Does nothing while there is no main camera.
    void ApplyWorldPoints();
    /// WorldPoints, projected first if the number of corners has changed.
    const std::vector<Engine::Vector2>& GetPolygon();
    /// Whether the point lies inside the circle around the polygon.
    [[nodiscard]] bool FastCheckCollision(Engine::Vector2 worldPos) const noexcept;

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    bool m_IsApplyWorldPoints = false;
};

/// The enabled touch areas.
class PolygonResponseMgr {
public:
    using Polygon = std::span<const Engine::Vector2>;

    [[nodiscard]] static PolygonResponseMgr& GetInstance();

    void RegisterResponseCollider(PolygonResponseCollider* collider);
    void UnregisterResponseCollider(PolygonResponseCollider* collider);
    /// Of the areas that hold the ground point, the one registered first; null when there is none.
    [[nodiscard]] Engine::Ref<PolygonResponseCollider> GetResponseCollider(Engine::Vector2 worldPos) const;

    /// The bottom and left edges count as inside.
    [[nodiscard]] static bool PosInPolygon(Engine::Vector2 checkPoint, Polygon polygonPoints);
    /// The top and right edges count as inside.
    [[nodiscard]] static bool PosInPolygon2(Engine::Vector2 checkPoint, Polygon polygonPoints);
    /// As PosInPolygon, without a division.
    [[nodiscard]] static bool PosInPolygon3(Engine::Vector2 checkPoint, Polygon polygonPoints);

private:
    std::vector<Engine::Ref<PolygonResponseCollider>> m_Colliders;
};

} // namespace KVN::UI
