#include "CityView.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/Transforms.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "resources/facade/ResourceMgr.h"
#include "world/city/CityGridMap.h"
#include "world/cityscene/CityGroundCtrl.h"
#include "world/troops/TroopSystems.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Systems.h"
#include "world/vertexanim/VertexAnimationEntity.h"

#include <algorithm>
#include <cmath>

namespace Sample {

using namespace Engine::Entities;
using namespace TroopCore;
using namespace TroopCore::ComponentData;
using Engine::Color32;
using Engine::Vector2Int;
using Engine::Vector3;
using Logic::CMRawGrid;
using Logic::CMRect;

namespace {

constexpr int64_t CityPlayer = 1;
constexpr const char* SoldierPath = "Assets/Troops/Soldier.asset";
constexpr const char* GroundShaderPath = "Assets/Q9/ResNew/City/CityGround.shader";
/// World units a second.
constexpr float MarchSpeed = 2.5f;
constexpr float SoldierScale = 0.34f;
/// The fog's mask has this many pixels a side over the whole ground; the areas are bands across the map.
constexpr int MaskSize = KVN::World::CityGroundCtrl::MaskSize;
constexpr int AreaRows[] = {0, 11, 22, 32};

const Color32 Grass{92, 138, 70, 255}, GrassLine{84, 128, 64, 255}, Water{52, 96, 158, 255},
    RoadColor{222, 200, 128, 255};

struct Wish {
    int64_t id;
    CMRect hotspot;
    CMRect size;
    Color32 color;
    /// A well is walked past; the others stand in the way.
    bool blocksPath = true;
};
// The hall by the south edge, a barracks and a well beside it, and the farm across the river.
const Wish Wishes[] = {
    {1, {10, 3, 1, 1}, {0, 0, 3, 3}, {176, 74, 58, 255}},
    {2, {5, 4, 1, 1}, {0, 0, 2, 2}, {118, 96, 160, 255}},
    {3, {8, 8, 1, 1}, {0, 0, 1, 1}, {84, 170, 210, 255}, false},
    {4, {9, 19, 1, 1}, {0, 0, 3, 2}, {206, 178, 84, 255}},
};

int AreaOfZ(float z) {
    const int row = int(z / (CityView::Depth * CityView::CellSize) * MaskSize);
    int area = 0;
    while (area + 1 < CityView::Areas && row >= AreaRows[area + 1]) {
        ++area;
    }
    return area;
}

} // namespace

Vector3 CityView::WorldOf(Vector2Int pathCell) noexcept {
    const float half = CellSize / 2;
    return {(float(pathCell.x) + 0.5f) * half, 0, (float(pathCell.y) + 0.5f) * half};
}

namespace {

Engine::Entities::World& GameWorld() {
    World* world = World::DefaultGameObjectInjectionWorld();
    if (!world) {
        throw EntityException("The city needs the game world, which the engine makes when it starts.");
    }
    return *world;
}

} // namespace

CityView::CityView() : m_World(GameWorld()), m_StartTime(m_World.Time().ElapsedTime) {
    // A constructor that throws runs no destructor, as when the soldier's bundle cannot be read: what was registered
    // and added by then is taken back here, or the world would go on calling into a view that is gone.
    try {
        TroopLogic::RegisterImp(this);
        EcsVertexAnimation::VertexAnimMgr::Init(nullptr);
        BuildCity();
        BuildScene();
        BuildTroop();
    } catch (...) {
        TearDown();
        throw;
    }
}

CityView::~CityView() {
    TearDown();
}

void CityView::TearDown() {
    for (const auto& soldier : m_Soldiers) {
        soldier->Destroy(SoldierPath);
    }
    if (m_World.Exists(m_Troop)) {
        m_World.DestroyEntity(m_Troop);
    }
    for (auto system = m_Systems.rbegin(); system != m_Systems.rend(); ++system) {
        m_World.DestroySystem(**system);
    }
    EcsVertexAnimation::VertexAnimMgr::DeInit();
    if (TroopLogic::Registered() == this) {
        TroopLogic::RegisterImp(nullptr);
    }
    Engine::Destroy(m_Scene.Get());
}

void CityView::BuildCity() {
    // A river across the middle with a ford on the west side.
    std::vector<int32_t> terrain(size_t(Width * Depth), CMRawGrid::TCommon);
    for (int32_t x = 0; x < Width; ++x) {
        if (x != 2 && x != 3) {
            terrain[size_t(x * Depth + 12)] = CMRawGrid::TDeadSpace;
        }
    }
    Logic::CityGridMap& map = Logic::CMMgr::I().GetCtrl(CityPlayer);
    map.Init(Width, Depth, &terrain);
    const CMRect view(0, 0, Width, Depth);
    std::vector<std::pair<CMRect, Color32>> placed;
    for (const Wish& wish : Wishes) {
        const auto place = map.GetRecommendPlace(&wish.hotspot, &wish.size, &view);
        if (!place || !place->IsPlaceable()) {
            continue;
        }
        const CMRect rect = place->PlaceRect();
        const auto blocks =
            wish.blocksPath ? Logic::BuildingPathFindingClass::Do : Logic::BuildingPathFindingClass::DoNot;
        if (map.PlaceBuilding(wish.id, &rect, Logic::BuildingCollisionClass::Do, blocks, false)) {
            placed.emplace_back(rect, wish.color);
            ++m_Buildings;
        }
    }
    // The road from the hall's door to the farm's.
    if (placed.size() == std::size(Wishes)) {
        map.FindPath(Vector2Int(placed[0].first.X, placed[0].first.Y), Vector2Int(placed[3].first.X, placed[3].first.Y),
                     &m_Road);
    }

    // The map as the ground shows it, one texel a path cell.
    m_Map = Engine::Texture::Create(2 * Width, 2 * Depth, Engine::PixelFormat::RGBA8);
    m_Map->SetFilter(Engine::TextureFilter::Point);
    for (int32_t px = 0; px < 2 * Width; ++px) {
        for (int32_t py = 0; py < 2 * Depth; ++py) {
            const bool water = map.GetBuildingGridType(px / 2, py / 2) == CMRawGrid::TDeadSpace;
            m_Map->SetPixel(px, py, water ? Water : ((px / 2 + py / 2) % 2 == 0 ? Grass : GrassLine));
        }
    }
    for (const Vector2Int& cell : m_Road) {
        m_Map->SetPixel(cell.x, cell.y, RoadColor);
    }
    for (const auto& [rect, color] : placed) {
        for (int32_t px = 2 * rect.X; px < 2 * (rect.X + rect.Width); ++px) {
            for (int32_t py = 2 * rect.Y; py < 2 * (rect.Y + rect.Height); ++py) {
                const bool edge = px == 2 * rect.X || py == 2 * rect.Y || px == 2 * (rect.X + rect.Width) - 1 ||
                                  py == 2 * (rect.Y + rect.Height) - 1;
                m_Map->SetPixel(px, py,
                                edge ? Color32{uint8_t(color.R / 2), uint8_t(color.G / 2), uint8_t(color.B / 2), 255}
                                     : color);
            }
        }
    }
}

void CityView::BuildScene() {
    m_Scene = Engine::SceneObject::Create("City");
    const Vector3 centre{Width * CellSize / 2, 0, Depth * CellSize / 2};

    // Seen from the south, tilted down, so that the soldiers stand up from the ground.
    const auto eye = Engine::SceneObject::Create("CityCamera");
    eye->GetTransform()->SetParent(m_Scene->GetTransform().Get(), false);
    const auto camera = eye->AddComponent<Engine::Camera>();
    camera->Orthographic = true;
    camera->OrthographicSize = 22;
    camera->Depth = 5;
    camera->BackgroundColor = {0.06f, 0.07f, 0.1f, 1};
    const Engine::Quaternion tilt = Engine::Math::AngleAxis(52, Engine::Math::Right);
    eye->GetTransform()->SetRotation(tilt);
    eye->GetTransform()->SetPosition(centre - (tilt * Engine::Math::Forward) * 80.0f);

    // Low evening sun from the south west; the developer menu's shadow switch looks it up by this name.
    const auto sun = Engine::SceneObject::Create("Directional Light");
    sun->GetTransform()->SetParent(m_Scene->GetTransform().Get(), false);
    sun->GetTransform()->SetRotation(Engine::Math::AngleAxis(30, Engine::Math::Up) *
                                     Engine::Math::AngleAxis(50, Engine::Math::Right));
    const auto light = sun->AddComponent<Engine::Light>();
    light->LightColor = {1, 0.93f, 0.82f, 1};
    light->Intensity = 1.15f;

    const auto ground = Engine::SceneObject::Create("Ground");
    ground->GetTransform()->SetParent(m_Scene->GetTransform().Get(), false);
    ground->GetTransform()->SetRotation(Engine::Math::AngleAxis(90, Engine::Math::Right));
    ground->AddComponent<Engine::MeshFilter>()->SharedMesh =
        Engine::Mesh::CreateQuad({0, 0, Width * CellSize, Depth * CellSize});
    // A city built once the bundle is back reads the shader anew.
    const auto shader = KVN::ResourceMgr::TryLoadResource<Engine::Shader>(GroundShaderPath);
    if (!shader) {
        throw EntityException(std::string("The city's ground shader ") + GroundShaderPath + " did not load.");
    }
    const auto material = Engine::Material::Create(shader);
    material->SetMainTexture(m_Map);
    ground->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
    m_Ground = ground->AddComponent<KVN::World::CityGroundCtrl>();
    m_Ground->MaxTickTime = 3;
    for (int area = 0; area < Areas; ++area) {
        const int rows = AreaRows[area + 1] - AreaRows[area];
        m_Ground->CityAreas.push_back({0, AreaRows[area], MaskSize, rows});
        m_Ground->UVCenters.push_back({0.5f, (float(AreaRows[area]) + float(rows) / 2) / MaskSize});
    }
    m_Ground->Init(0);
}

template <class S>
S& CityView::AddSystem() {
    S& system = m_World.CreateSystem<S>();
    m_Systems.push_back(&system);
    return system;
}

std::vector<std::string> CityView::AssetPaths() {
    return {SoldierPath, GroundShaderPath};
}

int64_t CityView::Time() const {
    return int64_t(std::llround((m_World.Time().ElapsedTime - m_StartTime) * 1000));
}

void CityView::BuildTroop() {
    // The troop systems first, so that the animator plays what they asked for in the same frame.
    AddSystem<System::SystemTroopMove>();
    AddSystem<System::SystemUnitMove>();
    AddSystem<SystemTroopState>();
    using namespace EcsVertexAnimation;
    AddSystem<SystemAnimator>();
    AddSystem<SystemAnimatorEventHandle>();
    AddSystem<SystemAnimatorMaterialApply>();
    AddSystem<SystemCpuDrivenCustomBone>();
    AddSystem<LocalToWorldSystem>();
    AddSystem<SystemAttach>();
    AddSystem<SystemAttachObject>();
    AddSystem<SystemRenderActive>();
    auto& graphics = AddSystem<EntitiesGraphicsSystem>();
    graphics.AddOverride<DataMaterialAnimMapY>();
    graphics.AddOverride<DataMaterialBoundMin>();
    graphics.AddOverride<DataMaterialBoundMax>();
    if (m_Road.size() < 2) {
        return;
    }

    // The march's timetable: each road cell at the time the troop reaches it.
    m_Troop = m_World.CreateEntity<LocalTransform, DataTroopState, DataTroopMove, Buffer<DataTroopMovePathElement>>();
    auto& path = m_World.GetBuffer<DataTroopMovePathElement>(m_Troop);
    float millis = 0;
    for (size_t i = 0; i < m_Road.size(); ++i) {
        if (i > 0) {
            millis += glm::distance(WorldOf(m_Road[i]), WorldOf(m_Road[i - 1])) / MarchSpeed * 1000;
        }
        path.push_back({WorldOf(m_Road[i]), int32_t(std::lround(millis))});
    }
    const Vector3 start = WorldOf(m_Road[0]);
    const Engine::Quaternion facing = Engine::Math::LookRotation(WorldOf(m_Road[1]) - start);
    m_World.SetComponent(m_Troop, LocalTransform{start, 1, facing});
    m_World.SetComponent(m_Troop, DataTroopMove{0, MarchSpeed, 0, int32_t(m_Road.size()) - 1, false});

    // Two ranks of three, each soldier a baked, animated template instance from the bundle.
    for (int i = 0; i < Soldiers; ++i) {
        auto& soldier = *m_Soldiers.emplace_back(std::make_unique<VertexAnimationEntity>());
        soldier.Load(SoldierPath, m_World);
        if (!soldier.IsLoad()) {
            continue;
        }
        const Vector3 slot{1.4f * float(i % 3 - 1), 0, i < 3 ? 0.8f : -1.0f};
        soldier.SetScale(SoldierScale);
        soldier.SetRotation(facing);
        soldier.SetPosition(start + facing * slot);
        // The soldier's default state plays its walk.
        soldier.SetAnimation("idle", true);
        const Entity unit = soldier.entity;
        m_World.AddComponent(unit, DataUnit{i, 1, UnitStateSearch(), m_Troop, slot});
        m_World.AddComponent(unit, DataUnitModel{0.3f, 0.6f, 6});
        m_World.AddComponent(unit, DataUnitMove{MarchSpeed, false, false});
        m_World.AddComponent(unit, DataUnitNextAnimState{});
        m_Units.push_back(unit);
    }
}

void CityView::Update() {
    if (m_Troop.IsNull()) {
        return;
    }
    m_World.CompleteAllJobs();
    // The fog clears from each area the troop marches into.
    const int area = AreaOfZ(m_World.GetComponent<LocalTransform>(m_Troop).Position.z);
    while (m_OpenedArea < area) {
        m_Ground->OpenArea(++m_OpenedArea);
    }
    if (!m_Arrived && m_World.GetComponent<DataTroopMove>(m_Troop).isMoveEnd) {
        m_Arrived = true;
        for (const auto& soldier : m_Soldiers) {
            if (soldier->IsLoad()) {
                soldier->PauseAnimation();
            }
        }
    }
}

void CityView::GetEntityObstacles(std::vector<System::Obstacle>& /*res*/) {}

Engine::Rect CityView::MapViewport() const {
    return {0, 0, Width * CellSize, Depth * CellSize};
}

} // namespace Sample
