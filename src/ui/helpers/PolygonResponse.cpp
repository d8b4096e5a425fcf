/*
 * Projects polygon touch areas onto the ground through the main camera and finds the area that
 * holds a ground point. Enabling a collider registers it and requests a projection, which OnUpdate
 * carries out once there is a main camera. A lookup walks the colliders in the order they
 * registered, tries the circle left by the last projection, and counts edge crossings only where
 * that passes. The three crossing tests share one walk over the edges and differ in how they judge
 * a single edge.
 */
#include "ui/helpers/PolygonResponse.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"

#include <algorithm>

namespace KVN::UI {

using Engine::Ref;
using Engine::Vector2;
using Engine::Vector3;

namespace {

float SquaredDistance(Vector2 a, Vector2 b) {
    return glm::dot(a - b, a - b);
}

/// The origin when the line of sight misses the ground.
Vector2 ProjectOnGround(const Engine::Camera& camera, Vector3 point) {
    // Going to the viewport and back gives the ray along which the camera sees the point, so the
    // result is the ground spot that the point covers on screen, not the one straight below it.
    const Engine::Ray ray = camera.ViewportPointToRay(camera.WorldToViewportPoint(point));
    const std::optional<float> distance = Engine::Plane().Raycast(ray);
    const Vector3 hit = distance ? ray.PointAt(*distance) : Vector3(0);
    return {hit.x, hit.z};
}

/// Whether `crosses(from, to)` holds for an odd number of edges.
template <class Test>
bool HasOddCrossings(PolygonResponseMgr::Polygon polygon, Test crosses) {
    bool odd = false;
    // Starting from the last corner closes the polygon. With no corners `previous` wraps round,
    // but the loop does not run and the answer is false.
    for (size_t i = 0, previous = polygon.size() - 1; i < polygon.size(); previous = i++) {
        odd ^= crosses(polygon[previous], polygon[i]);
    }
    return odd;
}

} // namespace

void PolygonResponseCollider::ApplyWorldPoints() {
    if (UVPoints.empty()) {
        // FastCheckCollision compares strictly, so a zero radius rejects every point.
        SqrRadius = 0;
        WorldPoints.clear();
        return;
    }
    const auto camera = Engine::Camera::Main();
    if (!camera) {
        // Nothing has been cleared yet, so the previous projection stays usable.
        return;
    }
    WorldPoints.clear();
    Center = Vector2(0);
    for (const Vector2& corner : UVPoints) {
        Center += WorldPoints.emplace_back(ProjectOnGround(*camera, GetTransform()->TransformPoint({corner, 0})));
    }
    Center /= static_cast<float>(WorldPoints.size());
    SqrRadius = 0;
    for (const Vector2& corner : WorldPoints) {
        SqrRadius = std::max(SqrRadius, SquaredDistance(corner, Center));
    }
}

const std::vector<Vector2>& PolygonResponseCollider::GetPolygon() {
    if (!UVPoints.empty() && WorldPoints.size() != UVPoints.size()) {
        ApplyWorldPoints();
    }
    return WorldPoints;
}

bool PolygonResponseCollider::FastCheckCollision(Vector2 worldPos) const noexcept {
    return SquaredDistance(worldPos, Center) < SqrRadius;
}

void PolygonResponseCollider::OnEnable() {
    m_IsApplyWorldPoints = true;
    PolygonResponseMgr::GetInstance().RegisterResponseCollider(this);
}

void PolygonResponseCollider::OnDisable() {
    PolygonResponseMgr::GetInstance().UnregisterResponseCollider(this);
}

void PolygonResponseCollider::OnUpdate() {
    if (AutoApply && GetTransform()->HasChanged()) {
        GetTransform()->SetHasChanged(false);
        m_IsApplyWorldPoints = true;
    }
    // The request stays pending until there is a camera, since ApplyWorldPoints would return
    // without projecting and the request would be lost.
    if (m_IsApplyWorldPoints && Engine::Camera::Main()) {
        m_IsApplyWorldPoints = false;
        ApplyWorldPoints();
    }
}

void PolygonResponseCollider::RegisterType() {
    Reflect::Class<PolygonResponseCollider>()
        .Base<Engine::Component>()
        .Field("AutoApply", &PolygonResponseCollider::AutoApply)
        .Field("UVPoints", &PolygonResponseCollider::UVPoints)
        .Field("WorldPoints", &PolygonResponseCollider::WorldPoints)
        .Field("Center", &PolygonResponseCollider::Center)
        .Field("SqrRadius", &PolygonResponseCollider::SqrRadius);
}

PolygonResponseMgr& PolygonResponseMgr::GetInstance() {
    static Base::Immortal<PolygonResponseMgr> s_Instance;
    return *s_Instance;
}

void PolygonResponseMgr::RegisterResponseCollider(PolygonResponseCollider* collider) {
    // Null and repeated registrations are ignored. New entries go to the end, which keeps the
    // order that decides between overlapping areas.
    if (collider && std::ranges::find(m_Colliders, Ref(collider)) == m_Colliders.end()) {
        m_Colliders.emplace_back(collider);
    }
}

void PolygonResponseMgr::UnregisterResponseCollider(PolygonResponseCollider* collider) {
    std::erase(m_Colliders, Ref(collider));
}

Ref<PolygonResponseCollider> PolygonResponseMgr::GetResponseCollider(Vector2 worldPos) const {
    for (const auto& area : m_Colliders) {
        if (area && area->FastCheckCollision(worldPos) && PosInPolygon3(worldPos, area->GetPolygon())) {
            return area;
        }
    }
    return nullptr;
}

bool PolygonResponseMgr::PosInPolygon(Vector2 checkPoint, Polygon polygonPoints) {
    return HasOddCrossings(polygonPoints, [p = checkPoint](Vector2 from, Vector2 to) {
        // A corner level with the point counts as below it, so a side passing through that corner
        // is counted once, and a level edge never reaches the division. For the edge (4, 4) to (0,
        // 0) and the point (1, 2), the edge lies at x = 2, right of the point, and is crossed.
        return (from.y > p.y) != (to.y > p.y) && p.x < (from.x - to.x) * (p.y - to.y) / (from.y - to.y) + to.x;
    });
}

bool PolygonResponseMgr::PosInPolygon2(Vector2 checkPoint, Polygon polygonPoints) {
    static constexpr float UprightTolerance = 0.001f;
    return HasOddCrossings(polygonPoints, [p = checkPoint](Vector2 from, Vector2 to) {
        // Here a corner level with the point counts as above it. Nearly upright edges are settled
        // by the x bound alone.
        return std::min(from.y, to.y) < p.y && p.y <= std::max(from.y, to.y) && p.x <= std::max(from.x, to.x) &&
               (std::abs(from.x - to.x) < UprightTolerance ||
                from.x + (p.y - from.y) * (to.x - from.x) / (to.y - from.y) >= p.x);
    });
}

bool PolygonResponseMgr::PosInPolygon3(Vector2 checkPoint, Polygon polygonPoints) {
    return HasOddCrossings(polygonPoints, [p = checkPoint](Vector2 from, Vector2 to) {
        const float edgeSide = (p.y - to.y) * (from.x - to.x);
        const float pointSide = (p.x - to.x) * (from.y - to.y);
        // This is PosInPolygon's comparison multiplied by from.y - to.y, which turns it round when
        // `from` is the lower end. For the edge (4, 4) to (0, 0) and the point (1, 2), edgeSide is
        // 8 and pointSide 4, so it is crossed.
        return (from.y > p.y) != (to.y > p.y) && (from.y > p.y ? edgeSide > pointSide : edgeSide < pointSide);
    });
}

} // namespace KVN::UI
